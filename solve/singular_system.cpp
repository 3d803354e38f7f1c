// The modified system of a structurally singular left-hand side.
#include "solve/internal/singular_system.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/files.h"
#include "textio/textio.h"

namespace yarv {
namespace {

constexpr int kDebugPrintStore = 166;
constexpr int kNameLength = 128;

// Part of ZGSING: a failure is traced once, by the routine itself.
void print_store(const Routine& routine, std::string_view title, std::span<const float> eqcoef,
                 std::span<const int> eqrow, std::span<const int> eqcol, int lhsnz) {
  Status& status = routine.status();
  qvto(title, status);
  if (routine.failed()) return;
  qvtoar('t', 0, eqcoef, 1, lhsnz, 1, status);
  if (routine.failed()) return;
  qvtoai('t', 0, eqrow, Stride{.start = 1, .count = lhsnz}, status);
  if (routine.failed()) return;
  qvtoai('t', 0, eqcol, Stride{.start = 1, .count = lhsnz}, status);
  routine.trace();
}

// The body of ZGSING.
void change_store(const Routine& routine, std::span<float> eqcoef, std::span<int> eqrow, std::span<int> eqcol,
                  int unit, int totrow, std::span<float> rhs, float rhsval, int& lhsnz, ConstTexts alteq,
                  ConstTexts altvar, std::span<const int> colptr, int nalt, std::span<const int> altrow,
                  std::span<const int> altcol, std::span<const bool> debg) {
  Status& status = routine.status();
  // The three arrays of the store need not be equally long (MMNZ is at most MMNZ1, and MMNZ2 has a length of
  // its own): the room is that of the shortest, so that no entry is put past the end of one of them.
  const std::int64_t mmnz = static_cast<std::int64_t>(std::min({eqcoef.size(), eqrow.size(), eqcol.size()}));
  const int count = std::max(nalt, 0);

  // Everything is checked before the store changes, so that a failure leaves it as it was. Mends corrupted
  // data: found after the removals, too little room would leave them done under the old count of entries.
  if (totrow < 1 || lhsnz < 0 || lhsnz > mmnz || rhs.size() < static_cast<std::size_t>(totrow) ||
      colptr.size() < static_cast<std::size_t>(totrow) || altcol.size() < static_cast<std::size_t>(totrow) ||
      altrow.size() < static_cast<std::size_t>(count) || alteq.size() < count || altvar.size() < count) {
    return routine.internal_error("E-Unexpected sizes of the modified equations");
  }
  // The pointers, the altered rows and their paired columns were made by this run, so any of the following
  // is a fault of the program. Pointers that do not start at 1 and rise to at most lhsnz + 1 would leave
  // entries of the store without their column, or number entries outside it; an altered row outside the rows
  // would mark and set past them; a paired column outside the columns would put an entry in no column.
  for (int j = 1; j <= totrow; ++j) {
    const int start = colptr[j - 1];
    const int end = j < totrow ? colptr[j] : lhsnz + 1;
    if (start < 1 || start > end || end > lhsnz + 1) return routine.internal_error("E-Unexpected COLPTR");
  }
  if (totrow >= 1 && colptr[0] != 1) return routine.internal_error("E-Unexpected COLPTR");
  std::vector<char> altered;
  if (!make_work_vector(routine, altered, std::int64_t{totrow} + 1, char{0})) return;
  // (As above: the altered rows and their paired columns.)
  for (int t = 0; t < count; ++t) {
    const int r = altrow[t];
    if (r < 1 || r > totrow) return routine.internal_error("E-Altered row out of range");
    const int c = altcol[r - 1];
    if (c < 1 || c > totrow) return routine.internal_error("E-Paired column out of range");
    altered[r] = 1;
  }
  std::int64_t removed = 0;
  for (int k = 0; k < lhsnz; ++k) {
    const int r = eqrow[k];
    if (r >= 1 && r <= totrow && altered[r]) ++removed;
  }

  putcv(unit, "STSE", alteq, 1, count, kNameLength, "Altered equations", status);
  if (routine.failed()) return;
  putcv(unit, "STSV", altvar, 1, count, kNameLength, "Altered variables", status);
  if (routine.failed()) return;

  // The column of each entry, as the pointers give it.
  const auto set_columns = [&](std::span<int> columns) {
    for (int j = 1; j <= totrow; ++j) {
      const int end = j < totrow ? colptr[j] : lhsnz + 1;
      for (int k = colptr[j - 1]; k < end; ++k) columns[k - 1] = j;
    }
  };
  const bool print = kDebugPrintStore <= static_cast<int>(debg.size()) && debg[kDebugPrintStore - 1];
  if (print) {
    // Listed before the room is known, from columns of its own, so that the store stays as it was when there
    // is too little room.
    std::vector<int> columns;
    if (!make_work_vector(routine, columns, lhsnz)) return;
    set_columns(columns);
    print_store(routine, "Original LHS:", eqcoef, eqrow, columns, lhsnz);
    if (status.failed()) return;
  }
  if (lhsnz - removed + count > mmnz) {
    return routine.fail("E-MMNZ not large enough to modify equations");
  }
  set_columns(eqcol);

  // One stable pass keeps the remaining entries in their order.
  int kept = 0;
  for (int k = 0; k < lhsnz; ++k) {
    const int r = eqrow[k];
    if (r >= 1 && r <= totrow && altered[r]) continue;
    eqcoef[kept] = eqcoef[k];
    eqrow[kept] = eqrow[k];
    eqcol[kept] = eqcol[k];
    ++kept;
  }
  for (int t = 0; t < count; ++t) {
    const int r = altrow[t];
    eqcoef[kept + t] = 1.0f;
    eqrow[kept + t] = r;
    eqcol[kept + t] = altcol[r - 1];
  }
  lhsnz = kept + count;
  for (int t = 0; t < count; ++t) rhs[altrow[t] - 1] = rhsval;

  if (print) {
    print_store(routine, "Modified LHS:", eqcoef, eqrow, eqcol, lhsnz);
  }
}

}  // namespace

// The messages of the headers and of the listing take a little memory of their own: a lack of it is the
// routine's allocation failure, reported and traced by it, as a lack of memory for its work arrays is.
void zgsing(std::span<float> eqcoef, std::span<int> eqrow, std::span<int> eqcol, int unit, int totrow,
            std::span<float> rhs, float rhsval, int& lhsnz, ConstTexts alteq, ConstTexts altvar,
            std::span<const int> colptr, int nalt, std::span<const int> altrow, std::span<const int> altcol,
            std::span<const bool> debg, Status& status) {
  const Routine routine("ZGSING", status);
  with_work_arrays(routine, [&] {
    change_store(routine, eqcoef, eqrow, eqcol, unit, totrow, rhs, rhsval, lhsnz, alteq, altvar, colptr, nalt,
                 altrow, altcol, debg);
  });
}

}  // namespace yarv
