// Debug reports of the block triangular form that the MA48 analysis found and of the factors of its blocks.
#pragma once

#include "frame/frame.h"

namespace yarv {

// After a new analysis: the blocks' ends (debug switch 102), a check that every diagonal entry of the
// permuted matrix is among its entries (150) and the blocks with the equation and variable of every pivot (110;
// with a transposed left-hand side, rows are variables and columns equations). n rows and columns.
// Both are steps of the step solver's routine, whose trace line they write.
void report_analysis_blocks(const Routine& routine, int n, bool transposed);

// After the factorisation of a step (debug switch 2): the diagonal and off-diagonal blocks; the lines from the
// INFO of an analysis only when new_analysis.
void report_lu_blocks(const Routine& routine, bool new_analysis);

}  // namespace yarv
