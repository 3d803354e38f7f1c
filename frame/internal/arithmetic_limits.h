// What the arithmetic reports share with the closing summary.
#pragma once

namespace yarv {

// Problems that are only warnings are counted, but no longer shown, after this many.
constexpr int most_arithmetic_problems_shown = 20;

}  // namespace yarv
