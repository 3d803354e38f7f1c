// Integers and reals as text, and text as numbers. No reader accepts blanks before or inside a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace yarv {

// Decimal digits: of a value of 0 or more (qvpitc), with "-" when negative (qvaitc), always signed (qvistc).
// The digits come back in a text of their own length, so there is no text too short to refuse ("E-CHAR not long
// enough"), and the conversion itself cannot fail ("E-Intenal write error").
std::string qvpitc(std::int64_t value, Status& status);
std::string qvaitc(std::int64_t value);
std::string qvistc(std::int64_t value);

// A number from 0 to 9999 as a header name, with leading zeros.
std::string numbered_header(int number);

// The value right-justified in width - 1 characters, then a blank (a star for an exact zero).
std::string rtoch(float value, int decimals, int width, Status& status);

// The integer spelled by a text known to hold only digits.
int qvchti(std::string_view digits, Status& status);

struct UnsignedReading {
  bool valid = false;  // only digits
  bool too_large = false;
  int value = -1;
  std::string message;  // why the text was refused
};
UnsignedReading qvctip2(std::string_view text);

// An unsigned integer (qvctip), one with an optional "-" (qvctai), a finite real (qvchtr); nothing when the
// text spells none.
std::optional<int> qvctip(std::string_view text);
std::optional<int> qvctai(std::string_view text);
std::optional<float> qvchtr(std::string_view text);

// Unsigned integers separated by commas; the caller checks how many there are.
std::optional<std::vector<int>> qvpli(std::string_view text);

}  // namespace yarv
