#include "solve/internal/integer_sizes.h"

#include <cmath>
#include <optional>
#include <string>

namespace yarv {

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
    default: routine.internal_error({"E-Unexpected OpType: ", std::string_view(&operation, 1)}); return 0;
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
