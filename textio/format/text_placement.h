// Placing a text in a field of a table.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The text in a field of at least 3 columns: 'l' left, 'c' centred, 'r' right. One that is too long is
// shortened with "..": at its end (cut 'r'), or before the part from its first "." on (cut 'd'; the field
// stays blank when there is no such part of four characters or more).
std::string qvptcs2(char position, std::string_view text, int width, char cut, Status& status);

// The same with the cut 'r'.
std::string qvptcs(char position, std::string_view text, int width, Status& status);

}  // namespace yarv
