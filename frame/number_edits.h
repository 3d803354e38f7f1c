// The fixed-width number edits of the text formats, and free-format reading of numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarv {

// Each result has exactly the width asked for, right-justified; a value that does not fit gives stars.
std::string edit_i(std::int64_t value, int width);                            // Iw
std::string edit_f(double value, int width, int decimals);                    // Fw.d
std::string edit_e(double value, int width, int decimals, int scale = 0);     // Ew.d, or 1PEw.d with scale 1
std::string edit_g(double value, int width, int significant, int scale = 0);  // Gw.d, or 1PGw.d with scale 1

// A real as printed arrays and text data files have it (1PG15.8E2): 15 columns, 8 or 9 significant digits. A
// zero is written 0.0000000 whatever its sign: a negative zero that a computation leaves (the negation of an
// empty sum, a shock of -0) is no negative value, and only those have a minus sign.
std::string edit_array_real(float value);

// An integer field: optionally signed, blanks ignored, all blank is 0.
std::optional<int> read_integer_field(std::string_view field);

// One list-directed read from a text unit: count values separated by blanks, commas or line ends, with
// repeat*value items. The rest of the last line is skipped. Returns a status value; a missing value
// (two commas, "/" or "3*") is an error.
int read_list(int unit, std::int64_t count, std::vector<int>& values);
int read_list(int unit, std::int64_t count, std::vector<float>& values);

}  // namespace yarv
