// Debug reports of the diagonal blocks of the permuted left-hand side.
#include "solve/internal/block_reports.h"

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
constexpr int kCompactWidth = 70;

int keep(int k) { return dqinc5::ikeep1(k); }

}  // namespace

void report_analysis_blocks(int n, Status& status) {
  const Routine routine("ZGSIM5", status);
  const bool ends = zgdebg::debg(kDebugBlockEnds);
  const bool diagonal = zgdebg::debg(kDebugDiagonalEntries);
  if (!ends && !diagonal) return;
  const int blocks = keep(6 * n + 5);
  if (blocks < 1 || blocks > n) return routine.internal_error("E-NunDiagBlocks problem");
  std::vector<int> last_rows;
  int current_end = 0;
  for (int b = 1; b <= blocks; ++b) {
    current_end += keep(6 * n + 3 * b);
    last_rows.push_back(current_end);
  }
  if (ends) {
    routine.say(R"( \n There are %i diagonal blocks.)", blocks);
    if (routine.failed()) return;
    if (current_end != dqinc1::totrow) return routine.internal_error("E-CUREND,TOTROW problem");
    routine.say(" Diagonal blocks end at rows: ");
    if (routine.failed()) return;
    prcmp(0, last_rows, blocks, 0, kCompactWidth, status);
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
      for (int j = first; j <= last && j <= n; ++j) {
        bool found = false;
        for (int p = keep(4 * n + j); p < keep(4 * n + j + 1) && !found; ++p) found = zgmnz::eqrow(p) == j;
        if (!found) routine.say("Diagonal entry not found in row/col %i", j);
      }
      first = last + 1;
    }
    routine.say("Ended check on diag entries");
  }
  routine.trace();
}

void report_lu_blocks(bool new_analysis, Status& status) {
  if (!zgdebg::debg(kDebugLuBlocks)) return;
  const Routine routine("ZGSIM5", status);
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
