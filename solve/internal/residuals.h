// How well a solution satisfies the assembled (unfactorised) left-hand side of the step.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct ResidualRatios {
  double sum = 0.0;
  double largest = 0.0;
};

// r = b - A y over the entries that the MA48 factorisation left in the store (found through KEEP), and the
// residual ratios of the rows. With reporting, badly satisfied equations are warned about under the column's
// name and the largest ratios of the simulation are recorded; with echo, a summary is written.
ResidualRatios fqrsid(int n, bool reporting, std::string_view column_name, std::span<const float> b,
                      std::span<const float> y, std::span<float> r, std::span<const int> keep, bool transposed,
                      bool echo, Status& status);

}  // namespace yarv
