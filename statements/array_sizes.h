#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/model_arrays.h"

namespace yarv {

// The product of `sizes`; an error, naming the array, when it exceeds the largest integer.
int zgtarsz(std::span<const int> sizes, std::string_view name, Status& status);

// The number of values of a coefficient or variable. A variable outside the condensed model has no
// array, so it may be too large without an error; its size is then given as the largest integer.
int zgcvsiz(ArrayKind kind, int number, Status& status);

// Numbers of values that the coefficients hold.
struct CoefficientTotals {
  double reals = 0.0;
  double integers = 0.0;
  double postsim_reals = 0.0;
  double postsim_integers = 0.0;
};

// Records the dimensions and memory positions of the ordinary coefficients (preliminary pass) or of
// the post-simulation ones (any other pass), sets their two totals, and sizes the mapping values.
void zgapr1(CoefficientTotals& totals, Status& status);

// Position, from 1, of an element of a column-major array of at most ten dimensions. The number of dimensions
// is that of `indices`; `sizes` needs all but the last. zbvccl, the entry of the generic submatrices, returns
// the position too; it has no argument that it would not read.
std::int64_t zbdfor(std::span<const int> indices, std::span<const int> sizes, Status& status);
std::int64_t zbvccl(std::span<const int> indices, std::span<const int> sizes, Status& status);

}  // namespace yarv
