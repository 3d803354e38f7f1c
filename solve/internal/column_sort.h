// Sorting the entries of the left-hand-side store into column order (the work of MC20A).
#pragma once

#include "frame/frame.h"

namespace yarv {

// Entries 1..count of the store are grouped by column, keeping their order within a column; dqinc5::colptr
// (1..columns + 1) gets the start of each column and eqcol is written back from it. An entry whose column is
// outside 1..columns is an internal error.
void mc20a(int columns, int count, Status& status);

}  // namespace yarv
