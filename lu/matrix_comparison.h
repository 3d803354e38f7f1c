// Comparing two sparse matrices held by columns, as a consistency check of the left-hand side.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

// ZGCSP: checks that every nonzero entry of matrix 1 (nz1 entries val1, row1, column starts colptr1(1..n))
// is an entry of matrix 2 in the same row and column with the same value. Up to 20 differences are reported,
// then "E-Matrices not equal" as an internal error; nz1 < nz2 is "E-NZ problem".
// The sizes of the store that a caller has beside each matrix (after N and after colptr1) are not taken: nothing
// in the comparison reads them, and the spans carry the arrays' own lengths.
void zgcsp(int n, int nz1, std::span<const float> val1, std::span<const int> row1,
           std::span<const int> colptr1, int nz2, std::span<const float> val2, std::span<const int> row2,
           std::span<const int> colptr2, Status& status);

}  // namespace yarv
