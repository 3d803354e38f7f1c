// The memory limits of the process (ulimit -v and ulimit -d), named for the messages of a run that they stop.
#pragma once

#include <cstdint>
#include <string>

namespace yarv {

// The limit that refuses a further need bytes now, with its value ("the address-space limit (ulimit -v) of
// 98 MiB"); empty when neither would.
std::string memory_limit_refusing(std::int64_t need);

// The limits in force, named in the same way and joined by "and"; empty when there are none.
std::string memory_limits_in_force();

// The address space that the process uses now, in bytes (VmSize); 0 when it cannot be read.
std::int64_t address_space_in_use();

// Bytes in whole MiB, rounded up: "161 MiB".
std::string in_mib(std::int64_t bytes);

// The line that follows a failed allocation: how much was refused, when that is known, and under which limits.
// Empty when no limit is in force.
std::string memory_refusal_line(std::int64_t refused);

}  // namespace yarv
