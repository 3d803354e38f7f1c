/*
 * Turns numbers into fixed-width text, and reads an integer field back. The digits come from
 * snprintf, and fitted then pads them on the left or replaces them with stars. edit_g rounds the
 * value first to learn its size, then hands it to edit_f or edit_e. Infinities and NaN leave the
 * real edits early through non_finite.
 */
#include "frame/number_edits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/conversions.h"
#include "frame/text.h"

namespace yarv {
namespace {

constexpr int exponent_width = 4;

std::string printed(const char* format, int precision, double value) {
  // The first call only measures; the second also writes a terminating zero, which lands on the
  // string's own terminator.
  std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, precision, value)), ' ');
  std::snprintf(text.data(), text.size() + 1, format, precision, value);
  return text;
}

// The zero before the point is the one character that may be dropped to make a number fit.
std::string fitted(std::string text, int width) {
  if (std::ssize(text) > width && (text.starts_with("0.") || text.starts_with("-0.")))
    text.erase(text.find('0'), 1);
  // edit_g may pass a negative width, which counts as 0 here.
  const auto size = static_cast<std::size_t>(std::max(width, 0));
  return text.size() > size ? std::string(size, '*') : right_aligned(text, size);
}

std::string non_finite(double value, int width) {
  if (std::isnan(value)) return fitted("NaN", width);
  const std::string text = concat(std::signbit(value) ? "-" : "", "Infinity");
  // Dropping five characters leaves "Inf" or "-Inf".
  return fitted(std::ssize(text) <= width ? text : text.substr(0, text.size() - 5), width);
}

// The magnitude rounded to some significant digits, as 0.digits times ten to the exponent.
struct Rounded {
  std::string digits;
  int exponent;
};

Rounded rounded(double value, int significant) {
  // The # flag keeps the point even for one digit, so the erase below always removes a point. With
  // 3 digits, 1234 prints as 1.23e+03 and gives "123" and exponent 4.
  std::string text = printed("%#.*e", significant - 1, std::fabs(value));
  const std::size_t letter = text.find('e');
  const int exponent = std::atoi(text.c_str() + letter + 1) + 1;
  return {text.erase(letter).erase(1, 1), exponent};
}

std::string exponent_text(int exponent) {
  const std::string digits = std::to_string(std::abs(exponent));
  // Four characters up to 999: 5 gives "E+05", 123 gives "+123".
  return concat(digits.size() > 2 ? "" : "E", exponent < 0 ? "-" : "+", digits.size() < 2 ? "0" : "", digits);
}

}  // namespace

std::string edit_i(std::int64_t value, int width) { return fitted(std::to_string(value), width); }

std::string edit_f(double value, int width, int decimals) {
  return std::isfinite(value) ? fitted(printed("%#.*f", decimals, value), width) : non_finite(value, width);
}

std::string edit_e(double value, int width, int decimals, int scale) {
  if (!std::isfinite(value)) return non_finite(value, width);
  // Scale 1 needs one digit more: with 2 decimals, 1234 gives 0.12E+04, or 1.23E+03 with scale 1.
  const Rounded number = rounded(value, decimals + scale);
  const std::string_view digits = number.digits;
  return fitted(
      concat(std::signbit(value) ? "-" : "", scale == 0 ? "0" : digits.substr(0, 1), ".",
             digits.substr(scale == 0 ? 0 : 1), exponent_text(value == 0 ? 0 : number.exponent - scale)),
      width);
}

std::string edit_g(double value, int width, int significant, int scale) {
  if (!std::isfinite(value)) return non_finite(value, width);
  // Rounding can carry: 9.996 to 3 digits has two whole digits and prints as 10.0.
  const int whole_digits = rounded(value, significant).exponent;
  if (whole_digits < 0 || whole_digits > significant) return edit_e(value, width, significant, scale);
  const std::string fixed = edit_f(value, width - exponent_width, significant - whole_digits);
  return concat(fixed, std::string(exponent_width, fixed.starts_with('*') ? '*' : ' '));
}

std::string edit_array_real(float value) { return edit_g(value == 0.0f ? 0.0f : value, 15, 8, 1); }

std::optional<int> read_integer_field(std::string_view field) {
  std::string text(field);
  // Inner blanks go too, so "1 2" becomes "12".
  std::erase(text, ' ');
  if (text.empty()) return 0;
  return text.starts_with('+') ? qvctip(text.substr(1)) : qvctai(text);
}

}  // namespace yarv
