// A real number as left-justified text in one of the standard edits.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "datafiles/memory_estimates.h"

namespace yarv {
namespace {

// Wide enough for every edit of a single-precision real that a caller's width could hold.
constexpr int ample_width = 99;

std::string bare(std::string_view field) { return std::string(stripped(field)); }

// The exponent is a multiple of three.
std::string engineering(float value, int decimals) {
  if (!std::isfinite(value)) return bare(edit_f(value, ample_width, decimals));
  int exponent =
      value == 0.0f ? 0 : 3 * static_cast<int>(std::floor(std::log10(std::abs(double{value})) / 3));
  const auto mantissa = [&] { return bare(edit_f(value / std::pow(10.0, exponent), ample_width, decimals)); };
  if (mantissa().find("1000.") != std::string::npos) exponent += 3;  // rounding has carried
  return concat(mantissa(), exponent < 0 ? "E-" : "E+", std::abs(exponent) < 10 ? "0" : "",
                qvaitc(std::abs(exponent)));
}

std::optional<std::string> edited(float value, std::string_view type, int width, int decimals) {
  if (type == "F") return bare(edit_f(value, width, decimals));
  if (type == "G") return bare(edit_g(value, width, decimals));
  if (type == "EN") return engineering(value, decimals);
  if (type != "E" && type != "D" && type != "ES") return {};
  std::string text = bare(edit_e(value, width, decimals, type == "ES" ? 1 : 0));
  if (type == "D") qvrcst(text, 'E', 'D');
  return text;
}

// False when the exponent needs more digits.
bool set_exponent_digits(std::string& text, std::size_t digits) {
  const std::size_t letter = text.find_last_of("ED");
  if (letter == std::string::npos) return true;
  const std::size_t first = letter + 2;
  const std::string exponent = qvaitc(qvctip(text.substr(first)).value_or(0));
  if (exponent.size() > digits) return false;
  text.replace(first, std::string::npos, std::string(digits - exponent.size(), '0') + exponent);
  return true;
}

}  // namespace

std::string zgr2dnc(float value, std::string_view type, int width, int decimals, int exponent_digits,
                    Status& status) {
  const Routine routine("ZGR2DNC", status);
  if (width <= decimals + exponent_digits + 2) {
    routine.internal_error("E-ndecimal+nexponents too big");
    return {};
  }
  std::string result;
  // An edit wider than a short text is made on the heap: a lack of memory for it is this routine's
  // allocation failure, and the text is then empty.
  with_work_arrays(routine, [&] {
    // The edits write into a text of their own, which cannot fail: there is no write error to report.
    std::optional<std::string> text = edited(value, trimmed(type), width, decimals);
    if (!text) return routine.internal_error("E-illegal formattype");
    const bool exponent_fits = exponent_digits <= 0 || set_exponent_digits(*text, exponent_digits);
    // A figure that does not fit its field comes out as the field's overflow text, as the edit itself writes
    // it, rather than as the internal error "E-charstring too long": an edit of the width never writes more
    // than the width, so that error could only follow from the engineering edit, which is made wider here.
    // The caller's text has no fixed length, so the check that it holds the width has nothing to test.
    result = exponent_fits && std::ssize(*text) <= width ? std::move(*text) : std::string(width, '*');
  });
  return result;
}

}  // namespace yarv
