// One array written as a header in either write type of a binary file: "ha" as a Header Array header with
// its long name, "4b" as a header record that holds only the name, followed by the array's data records.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

// False, with an internal error, for a write type that is neither.
bool known_write_type(std::string_view write_type, const Routine& routine);

// With an empty "4b" header the data records follow those of the array before (groups under one header).
void write_integers(int unit, std::string_view write_type, std::string_view ha_header,
                    std::string_view b4_header, std::span<const int> values, std::string_view long_name,
                    const Routine& routine);
// The first `count` values of an array; a count beyond it is refused by the writer of the data.
void write_first_integers(int unit, std::string_view write_type, std::string_view ha_header,
                          std::string_view b4_header, std::span<const int> values, int count,
                          std::string_view long_name, const Routine& routine);
void write_strings(int unit, std::string_view write_type, std::string_view ha_header,
                   std::string_view b4_header, std::span<const std::string> texts, int length,
                   std::string_view long_name, const Routine& routine);

}  // namespace yarv::closure_internal
