// Sizes of the left-hand-side store worked out in single precision, with a check against the integer range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The operation '+', '-', '*' or '^' on the real and the integer, done in single precision and truncated.
// A result outside the integer range gives 1 and raises qvbas1::intarithproblem; while that flag is up
// the result is 1 at once. The caller clears the flag before and tests it after.
int qvrintop(char operation, float real, std::int64_t integer, Status& status);

}  // namespace yarv
