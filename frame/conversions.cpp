#include "frame/conversions.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "frame/allocation.h"
#include "frame/machine.h"
#include "frame/number_edits.h"
#include "frame/routine.h"

namespace yarv {
namespace {

std::size_t skip_digits(std::string_view& text) {
  const auto count =
      static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), qvisdg) - text.begin());
  text.remove_prefix(count);
  return count;
}

bool skip_one_of(std::string_view& text, std::string_view characters) {
  const bool found = !text.empty() && characters.find(text.front()) != std::string_view::npos;
  if (found) text.remove_prefix(1);
  return found;
}

// A text without a digit before its exponent letter, or after it (".", "e5", "1e+"), spells no number: read as
// zero it would turn a typing slip into a value, and as a conversion error it would blame the program.
// The text has no fixed work buffer, so a long one is read like any other.
bool spells_a_real(std::string_view text) {
  skip_one_of(text, "+-");
  std::size_t digits = skip_digits(text);
  if (skip_one_of(text, ".")) digits += skip_digits(text);
  if (digits == 0) return false;
  if (skip_one_of(text, "DEde")) {
    skip_one_of(text, "+-");
    if (skip_digits(text) == 0) return false;
  }
  return text.empty();
}

}  // namespace

std::string qvpitc(std::int64_t value, Status& status) {
  const Routine routine("QVPITC", status);
  if (value < 0) {
    routine.internal_error("E-Negative integer not allowed here");
    return {};
  }
  // The digits are a text made in memory: when that is refused, it is this routine's allocation failure.
  try {
    return std::to_string(value);
  } catch (const std::bad_alloc&) {
    fail_allocation(routine);
  }
  return {};
}

// Both take the value as a 64-bit integer, so every 32-bit value has its digits, -2147483648 included, and no
// caller has a failure to handle.
std::string qvaitc(std::int64_t value) { return std::to_string(value); }
std::string qvistc(std::int64_t value) { return concat(value < 0 ? "" : "+", std::to_string(value)); }

std::string numbered_header(int number) {
  std::string header = edit_i(number, 4);
  std::replace(header.begin(), header.end(), ' ', '0');
  return header;
}

std::string rtoch(float value, int decimals, int width, Status& status) {
  const Routine routine("RTOCH", status);
  // The text is made in memory: when that is refused, it is this routine's allocation failure, and the text
  // is empty.
  try {
    if (decimals + 2 >= width || decimals < 0) {
      routine.fail(decimals + 2 >= width ? "E-NDEC too large" : "E-NDEC too small");
      return padded("", std::max(width, 0));
    }
    // The edits fill a field that is too narrow with "*" and never fail, so no text of a failed edit is
    // written.
    if (value == 0.0f) return concat(edit_f(0.0, width - 1, decimals), "*");
    const double limit = 0.95 * std::pow(10.0, width - decimals - (std::signbit(value) ? 3 : 2));
    const bool fixed = std::isless(std::fabs(value), limit);
    return concat(fixed ? edit_f(value, width - 1, decimals) : edit_e(value, width - 1, decimals, 1), " ");
  } catch (const std::bad_alloc&) {
    if (!status.failed()) fail_allocation(routine);
  }
  return {};
}

int qvchti(std::string_view digits, Status& status) {
  std::uint32_t value = 0;
  for (const char digit : digits) {
    if (!qvisdg(digit)) {
      Routine("QVCHTI", status).internal_error("E-Character is not a digit");
      return 0;
    }
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return static_cast<int>(value);
}

UnsignedReading qvctip2(std::string_view text) {
  // Texts come without their blank padding, so an empty one is a blank answer or an empty item of a list:
  // it is refused like a blank text, not read as 0.
  text = is_blank(text) ? " " : trimmed(text);
  std::string_view rest = text;
  skip_digits(rest);
  if (!rest.empty()) return {.message = concat("found ", rest.substr(0, 1), " which is not a digit")};
  UnsignedReading reading{.valid = true};
  // The reader itself says when the digits pass the largest integer: neither the text nor that of the largest
  // integer is converted to a real to compare them, so there is no such conversion to fail ("E-Error
  // converting MaxInt to real"), nor a work copy too short for the text: one of more than 64 digits, leading
  // zeros and all, is read whole like any other, not refused as a fault of the program ("E-LocalCh not long
  // enough").
  // Two routines' descriptions disagree on the value of digits past the largest integer: one leaves what a
  // wrapped conversion gives (a negative number), the other -1. We give -1, as for every text refused: the
  // reader leaves the value alone when the digits are out of range.
  reading.too_large =
      std::from_chars(text.data(), text.data() + text.size(), reading.value).ec != std::errc{};
  if (reading.too_large)
    reading.message = concat("largest integer allowed is ", std::to_string(machine::max_int));
  return reading;
}

std::optional<int> qvctip(std::string_view text) {
  const UnsignedReading reading = qvctip2(text);
  if (!reading.valid || reading.too_large) return std::nullopt;
  return reading.value;
}

std::optional<int> qvctai(std::string_view text) {
  const bool negative = skip_one_of(text, "-");
  const std::optional<int> value = qvctip(text);
  return value && negative ? -*value : value;
}

std::optional<float> qvchtr(std::string_view text) {
  std::string number(trimmed(text));
  if (!spells_a_real(number)) return std::nullopt;
  std::replace_if(number.begin(), number.end(), qvislt, 'e');

  // A number too large for a real is bad input, not an arithmetic problem of the run.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  const float value = std::strtof(number.c_str(), nullptr);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Without a fixed work copy or a capacity: a long text is read whole, and each caller checks the count of the
// values against the number it expects, with its own message. A list that fails gives no values and no count
// of the items read before it failed: no caller goes on with a part of a list.
std::optional<std::vector<int>> qvpli(std::string_view text) {
  std::vector<int> values;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::optional<int> value = qvctip(text.substr(0, comma));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) return values;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace yarv
