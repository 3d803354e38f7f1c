// Debug reports of the diagonal blocks of the permuted left-hand side.
#include "solve/internal/block_reports.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugLuBlocks = 2;
constexpr int kDebugBlockEnds = 102;
constexpr int kDebugDiagonalEntries = 150;
constexpr int kDebugPivotNames = 110;

int keep(int k) { return dqinc5::ikeep1(k); }

// Before a pivot is named: its equation row lies in the rows of an equation of the system, and its variable
// column in the columns of a condensed variable that the variable table holds.
bool pivot_is_known(const Routine& routine, int equation_row, int variable_column) {
  std::int64_t rows = 0;
  for (int e = 1; e <= dqinc1::numeq; ++e) {
    if (dqinc1::eqstat(e) == 'c') rows += dqinc1::neq(e);
  }
  if (equation_row < 1 || equation_row > rows) {
    routine.internal_error("E-Unknown equation block");
    return false;
  }
  std::int64_t columns = 0;
  int variable = 0;
  for (int v = 1; v <= dqinc1::numcvc && variable == 0 && variable_column >= 1; ++v) {
    columns += dqinc1::endcmp(v);
    if (variable_column <= columns) variable = v;
  }
  if (variable == 0) {
    routine.internal_error("E-Unknown CVC variable");
    return false;
  }
  const int position = gicfd(dqinc1::cvcnam(variable).trimmed(), dqinc1::vcnam.slice(1, dqinc1::numvc), 1,
                             dqinc1::numvc, routine.status());
  if (routine.failed()) return false;
  if (position == 0) {
    routine.internal_error("E-Unknown variable");
    return false;
  }
  return true;
}

// The blocks with the sizes of their kinds, and the equation and variable component of every pivot.
void list_pivots(const Routine& routine, int n, int blocks, bool transposed) {
  int general = 0, general_size = 0, largest = 0, triangular_size = 0;
  for (int b = 1; b <= blocks; ++b) {
    const int size = keep(6 * n + 3 * b);
    if (keep(6 * n + 1 + 3 * b) < 0) {
      triangular_size += size;
    } else {
      ++general;
      general_size += size;
      largest = std::max(largest, size);
    }
  }
  routine.say(" Are %i diagonal blocks of which %i are non-triangular.", blocks, general);
  routine.say(" Total size of non-triangular is %i. Largest is of size %i.", general_size, largest);
  routine.say(" Total size of triangular blocks is %i.", triangular_size);
  // Taken from the heap: a lack of memory for it is the step's allocation failure.
  std::vector<int> row_of_position;
  if (routine.failed() || !make_work_vector(routine, row_of_position, std::int64_t{n} + 1)) return;
  for (int i = 1; i <= n; ++i) row_of_position[static_cast<std::size_t>(keep(i))] = i;
  int first = 1;
  for (int b = 1; b <= blocks && !routine.failed(); ++b) {
    const int size = keep(6 * n + 3 * b);
    routine.say("Block number %i, size %i.", b, size);
    routine.say("Block begin/end at rows %i and %i.", first, first + size - 1);
    const int packed = keep(6 * n + 1 + 3 * b);
    if (packed < 0) {
      routine.say("Block number %i. Block is triangular.", b);
    } else {
      routine.say("Block number %i. Non-triangular and has %i %t.", b, packed, "rows in packed storage");
    }
    for (int j = first; j < first + size && !routine.failed(); ++j) {
      const int row = row_of_position[static_cast<std::size_t>(j)];
      const int column = keep(n + j);
      if (!pivot_is_known(routine, transposed ? column : row, transposed ? row : column)) return;
      const std::string equation = qveqn0(transposed ? column : row, true, true, routine.status());
      if (routine.failed()) return;
      const std::string variable = eqdvlh(transposed ? row : column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                          dqinc5::endlst.slice(1, dqinc5::tndlst), true, routine.status());
      if (routine.failed()) return;
      routine.say("Block %i, pivot number %i. Eq: %t, Var: %t", b, j, equation, variable);
    }
    first += size;
  }
}

}  // namespace

void report_analysis_blocks(const Routine& routine, int n, bool transposed) {
  Status& status = routine.status();
  const bool ends = zgdebg::debg(kDebugBlockEnds);
  const bool diagonal = zgdebg::debg(kDebugDiagonalEntries);
  const bool names = zgdebg::debg(kDebugPivotNames);
  if (!ends && !diagonal && !names) return;
  const int blocks = keep(6 * n + 5);
  // The block count indexes the block table of KEEP: a count outside 1..n from the analysis would read past it,
  // so it is refused as a fault of the program before any block is reported.
  if (blocks < 1 || blocks > n) return routine.internal_error("E-NumDiagBlocks problem");
  // Taken from the heap: a lack of memory for it is the step's allocation failure.
  std::vector<int> last_rows;
  if (!make_work_vector(routine, last_rows, std::int64_t{blocks})) return;
  int current_end = 0;
  for (int b = 1; b <= blocks; ++b) {
    current_end += keep(6 * n + 3 * b);
    last_rows[static_cast<std::size_t>(b - 1)] = current_end;
  }
  if (ends) {
    routine.say(R"( \n There are %i diagonal blocks.)", blocks);
    if (routine.failed()) return;
    if (current_end != dqinc1::totrow) return routine.internal_error("E-CUREND,TOTROW problem");
    routine.say(" Diagonal blocks end at rows: ");
    if (routine.failed()) return;
    prcmp(0, last_rows, blocks, 0, kCompactListWidth, status);
    if (routine.failed()) return;
  }
  if (diagonal) {
    routine.say("Beginning check on diag entries");
    int first = 1;
    for (int b = 1; b <= blocks && !routine.failed(); ++b) {
      const int size = keep(6 * n + 3 * b);
      const int last = first + size - 1;
      routine.say("Block number %i, size %i.", b, size);
      routine.say("Block begin/end at rows %i and %i", first, last);
      const int packed = keep(6 * n + 1 + 3 * b);
      if (packed < 0) {
        routine.say("Block number %i. Block is triangular", b);
      } else {
        routine.say("Block number %i. Has %i rows in packed storage", b, packed);
      }
      // Without switch 102 nothing has checked that the blocks end at row n; rows past it have no column
      // pointers to look in.
      for (int j = first; j <= last && j <= n; ++j) {
        bool found = false;
        for (int p = keep(4 * n + j); p < keep(4 * n + j + 1) && !found; ++p) found = zgmnz::eqrow(p) == j;
        if (!found) routine.say("Diagonal entry not found in row/col %i", j);
      }
      first = last + 1;
    }
    routine.say("Ended check on diag entries");
    if (routine.failed()) return;
  }
  if (names) list_pivots(routine, n, blocks, transposed);
  routine.trace();
}

void report_lu_blocks(const Routine& routine, bool new_analysis) {
  if (!zgdebg::debg(kDebugLuBlocks)) return;
  const auto& info = zgsim_state::info;
  routine.say("[Information about diagonal and off-diagonal blocks.] ----");
  if (new_analysis) {
    routine.say(R"( (Largest non-triangular diag block is of order %i.)\x\n (Sum of orders of all non-triangular diag blocks is %i.))",
                info[6], info[7]);
  }
  routine.say(" (Largest number of nonzeros in %t block before LU is %i.)", "non-triang",
              zgma48a1.largest_block_entries);
  routine.say("   [This is diagonal block number %i. It has %i rows.]", zgma48a1.largest_block,
              zgma48a1.largest_block_rows);
  if (new_analysis) {
    routine.say(" (Total number of %t in all non-triang diag blocks is %i.)", "entries before LU", info[8]);
  }
  routine.say(R"( (Largest number of nonzeros in %t block after LU is %i.)\x\n   [This is diagonal block number %i.])",
              "non-triang", zgma48b1.largest_block_entries, zgma48b1.largest_block);
  routine.say(R"(    [This block had %i nonzeros before LU decomp.]\x\n (Total number of nonzeros in LU decomp of all %t is %i.))",
              zgma48b1.largest_block_input, "non-triang diag blocks", zgma48b1.total_factor_entries);
  routine.say(R"( (Are %i nonzeros in triangular digaonal blocks and\x\n   %i nonzeros in the off-diagonal blocks.))",
              zgma48a2.triangular_entries, zgma48a2.off_diagonal_entries);
  routine.say("[End of info about diagonal and off-diagonal blocks.] ----");
  routine.trace();
}

}  // namespace yarv
