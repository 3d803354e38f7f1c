// Sizes and subscripts of arrays as they appear in messages and comments.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

// The first ndim sizes as in "3x4x5"; "1" when there are none. For qvcxsz2 a negative ndim stands for the
// last dimension whose size is not 1, and ndim receives the number of sizes written.
std::string qvcxsz(int ndim, const Dimensions7& sizes, Status& status);
std::string qvcxsz2(int& ndim, const Dimensions7& sizes);

// The subscripts of a submatrix, as in "(1-3, %1, 4)". A negative first index marks a free dimension.
std::string qvcpsz(int ndim, const Dimensions7& firsts, const Dimensions7& sizes, Status& status);

}  // namespace yarv
