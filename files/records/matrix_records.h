// An integer or real matrix as a run of tagged records, each holding a rectangular block of it.
//
// As with the vector records, the writers take no record limit and no tag, and the readers no tag buffer:
// every caller writes with the run's own limits (machine::mmrli and mmrlr) and the blank tag, and nothing reads
// a record's tag once the call is over, so each record's tag is read into the read's own buffer and checked to
// be blank, and there is no tag and buffer whose lengths could differ.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

struct MatrixSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const MatrixSize&) const = default;
};

// Where a matrix lies within a column-major array of the declared size. Rows and columns count from 1.
struct MatrixPlace {
  MatrixSize declared;
  int first_row = 1;
  int first_column = 1;
};

// Write a matrix that lies column by column in a vector from position first (xw1), or in an array (xw2).
void xw1r2b(int unit, std::span<const float> values, int first, MatrixSize size, Status& status);
void xw1i2b(int unit, std::span<const int> values, int first, MatrixSize size, Status& status);
void xw2r2b(int unit, std::span<const float> values, const MatrixPlace& place, MatrixSize size,
            Status& status);
void xw2i2b(int unit, std::span<const int> values, const MatrixPlace& place, MatrixSize size, Status& status);

// Read a matrix into a vector (1b) or an array (2b) and return its size.
MatrixSize xr2r1b(int unit, std::span<float> values, int first, Status& status);
MatrixSize xr2i1b(int unit, std::span<int> values, int first, Status& status);
MatrixSize xr2r2b(int unit, std::span<float> values, const MatrixPlace& place, Status& status);
MatrixSize xr2i2b(int unit, std::span<int> values, const MatrixPlace& place, Status& status);

}  // namespace yarv
