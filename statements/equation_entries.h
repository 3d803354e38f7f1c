#pragma once

#include <span>

#include "frame/frame.h"
#include "statements/model_arrays.h"

// How the blocks of the linearised equations reach the left-hand-side store (`zgmnz`) and the
// right-hand sides (`dqinc5::cumcol`, `dqinc5::mstsol`).
namespace yarv {

// The work file that also receives each entry of a shocked column, when `strhs` is set.
struct ShockEntryFile {
  bool strhs = false;
  int unit = 0;
  int records = 0;
};

// Where the block of one variable in one equation lies in the system.
struct BlockOffsets {
  int rowbf = 0;  // rows before the equation
  int colbf = 0;  // columns before the variable
};

// Entries of one block so far.
struct BlockCounts {
  int lhs = 0;
  int shocks = 0;
};

// One row of a block; both kinds of number count from 1 within the block.
struct BlockRow {
  int component = 0;
  std::span<const float> values;
  std::span<const int> columns;
};

// Places the entries of one row. The row is a view of the caller's buffers, whose count of entries is the
// caller's own: the caller empties the row after the call, so this routine has no count to set to 0.
// It takes no disk-entries switch: that switch is always off where equations are built (see zgcsm2), so the
// refusals of a set one ("E-STRHS/NDEWK problem", "E-Expect NDEWK false") cannot arise.
// Nor does it take the Newton-term switch, with which a row of one entry also gives its row's Newton error
// (dqinc5::newterr): the equation drivers would turn it off before every block, and this model has no Newton
// variable ("$del_Newton") whose rows carry such errors, so no row gives one here.
void zganz2(const BlockRow& row, const BlockOffsets& offsets, BlockCounts& counts, ShockEntryFile& shock_file,
            Status& status);

enum class NonzeroCount { equations_matrix, lhs };

// Reports that a count of nonzeros has passed the largest integer.
void zgnztl(NonzeroCount count, Status& status);

// Echo the counts of a finished block, without and with `dqinc1::fmrhsc`.
void zbecnz(int count, Status& status);
void zgenz2(int lhs_count, int shock_count, Status& status);

// A block that is a signed constant or a signed coefficient, described by the next records. Rows
// are numbered with the equation's first argument fastest, so the records must list the equation's sets
// from its last argument to its first.
struct GenericBlock {
  int axsun = 0;
  bool compute = true;  // false, or a pass flag of 'n': only consume the records
  char pass_flag = 'y';
  BlockOffsets offsets;
  // Not used by a constant block, which leaves it empty: the drivers pass no placeholder array (`zgext`) in
  // its place, since nothing reads it.
  ModelArray coefficient;
};

void zgcsm2(const GenericBlock& block, ShockEntryFile& shock_file, Status& status);

}  // namespace yarv
