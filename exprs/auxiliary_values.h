// Checks of what is read from the Auxiliary files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Fails with a status that says what does not fit, after a message that blames the files and names them.
void refuse_damaged_files(const Routine& routine, std::string_view reason);

// The same for what a record just read from the file of the unit holds: the message names that file and where
// it stands.
void refuse_damaged_record(const Routine& routine, int unit, std::string_view reason);

// The same for an Auxiliary file (its `title`, "Statement" or "Table") that is not as its writer left it: `where`
// says where, as found by the check of its checksums. The status is "E-Damaged Auxiliary file".
void refuse_damaged_auxiliary_file(const Routine& routine, int unit, std::string_view title,
                                   std::span<const std::string> where);

// True when the value lies within the bounds. Otherwise the routine fails with
// "E-Bad value on Auxiliary file", after a message in which `what` names the value.
[[nodiscard]] bool auxiliary_value_ok(const Routine& routine, std::string_view what, std::int64_t value,
                                      std::int64_t low, std::int64_t high);

// The same, with `what` in two parts, such as a text and a set's name, joined only for the message: a value
// within its bounds is checked without asking for memory.
[[nodiscard]] bool auxiliary_value_ok(const Routine& routine, std::string_view what, std::string_view name,
                                      std::int64_t value, std::int64_t low, std::int64_t high);

// The same for all the values of a header.
[[nodiscard]] bool auxiliary_values_ok(const Routine& routine, std::string_view header,
                                       std::span<const int> values, std::int64_t low, std::int64_t high);

}  // namespace yarv
