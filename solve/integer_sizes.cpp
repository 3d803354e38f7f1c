#include "solve/internal/integer_sizes.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>


namespace yarv {
namespace {

std::optional<std::int64_t> integer_of(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> machine_integer(std::string_view key, Status& status) {
  return integer_of(qvbnfc(key, status));
}

int qvrintop(char operation, float real, std::int64_t integer, Status& status) {
  const Routine routine("QVRINTOP", status);
  if (qvbas1::intarithproblem) return 1;
  const float value = static_cast<float>(integer);
  float result = 0.0f;
  switch (operation) {
    case '+': result = real + value; break;
    case '-': result = real - value; break;
    case '*': result = value * real; break;
    case '^': result = std::pow(real, static_cast<float>(integer)); break;
    default:
      routine.internal_error("E-Unexpected OpType: " + std::string(1, operation));
      return 0;
  }
  // NaN and values beyond any 64-bit integer are out of range as well.
  if (!(std::fabs(result) < 9.0e18f)) {
    qvbas1::intarithproblem = true;
    return 1;
  }
  const auto truncated = static_cast<std::int64_t>(result);
  // The limits come as texts from the table of machine constants, as everywhere else: the largest is all
  // digits, the smallest has its sign.
  const std::string largest_text = qvbnfc("max int", status);
  if (routine.failed()) return 0;
  const std::int64_t largest = qvchti(largest_text, status);
  if (routine.failed()) return 0;
  const std::string smallest_text = qvbnfc("min int", status);
  if (routine.failed()) return 0;
  const std::optional<int> smallest = qvctai(smallest_text);
  if (!smallest) {
    routine.internal_error("E-Min Int / integer problem");
    return 0;
  }
  if (truncated < *smallest || truncated > largest) {
    qvbas1::intarithproblem = true;
    return 1;
  }
  return static_cast<int>(truncated);
}

}  // namespace yarv
