// What a failed allocation's or deallocation's status value means, by the compiler code of the build.
#pragma once

#include <optional>
#include <string_view>

namespace yarv {

// The value that means the array was already allocated (allocation) or was not allocated (deallocation) in a
// build with this compiler code; none when no value has that meaning there.
std::optional<int> already_allocated_value(std::string_view compiler_code);
std::optional<int> not_allocated_value(std::string_view compiler_code);

}  // namespace yarv
