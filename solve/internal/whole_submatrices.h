// Adding the whole submatrices of the new entries of a step to the pivot structure, so that later steps whose
// submatrices fill in more positions find them there already.
#pragma once

#include <span>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// A submatrix: a condensed variable in an equation.
struct SubmatrixPair {
  int variable = 0;
  int equation = 0;
  bool operator==(const SubmatrixPair&) const = default;
};

// The most distinct submatrices one comparison remembers.
inline constexpr int kMaxNewSubmatrices = 600;

// The submatrix of the entry in (row, column) of the left-hand side, its rows and columns exchanged when the
// left-hand side is transposed; false after an internal error when the row or column belongs to none.
bool submatrix_of_entry(int row, int column, bool transposed, SubmatrixPair& pair, Status& status);

// Appends, with value 0, every position of the given submatrices that the store's lhsnz entries (in column
// order with dqinc5::colptr) lack, as far as the three arrays have room (else stored_ok is cleared), then sorts
// the store into column order again. limit is the position limit reported in the messages.
void zgsim3sm(std::span<const SubmatrixPair> pairs, bool transposed, int& lhsnz, int limit, bool& stored_ok,
              Status& status);

}  // namespace yarv
