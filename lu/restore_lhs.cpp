// The left-hand side back in its usual form from the arrays of an MA48 analyse and factorise.
#include "lu/restore_lhs.h"

#include <algorithm>
#include <cstdint>

#include "lu/keep_layout.h"

namespace yarv {

void zgolhs(int nz, int n, std::span<int> eqrow_span, std::span<int> eqcol_span, std::span<int> keep_span,
            Status& status) {
  const Routine routine("ZGOLHS", status);
  // The sizes, and every index taken from KEEP or the store, are checked before they are used: one out of range
  // could only come from a fault of the program, and would otherwise read or write outside the arrays.
  if (nz < 0 || n < 0 || eqrow_span.size() < 2 * static_cast<std::size_t>(nz) ||
      eqcol_span.size() < static_cast<std::size_t>(nz) ||
      (n > 0 && keep_span.size() < 6 * static_cast<std::size_t>(n) + 2)) {
    return routine.internal_error("E-Unexpected sizes in ZGOLHS");
  }
  const lu::From1<int> eqrow(eqrow_span);
  const lu::From1<int> eqcol(eqcol_span);
  const lu::From1<int> keep(keep_span);
  for (int k = 1; k <= nz; ++k) {
    eqcol[k] = -1;
    eqrow[nz + k] = eqrow[k];
  }
  // KEEP(2N+p): the row at permuted position p.
  for (int i = 1; i <= n; ++i) {
    const int p = keep[i];
    if (p < 1 || p > n) return routine.internal_error("E-Row permutation out of range");
    keep[2 * n + p] = i;
  }
  // A matrix of order 0 may come with no KEEP at all, which has no sections to point into.
  const lu::From1<int> iptrd = n > 0 ? keep.from(4 * n + 1) : keep;
  const lu::From1<int> iptro = n > 0 ? keep.from(5 * n + 2) : keep;
  for (int j = 1; j <= n; ++j) {
    const int column = keep[n + j];
    // The permutation was left in KEEP by this run's analyse: one outside 1..N is a fault of the program.
    if (column < 1 || column > n) return routine.internal_error("E-Column permutation out of range");
    for (const auto& [first, end] : {std::pair{iptrd[j], iptrd[j + 1]}, std::pair{iptro[j], iptro[j + 1]}}) {
      // The pointers and rows were left in KEEP and the store by this run's factorisation: ones outside the
      // entries or the rows are a fault of the program, and would read past them.
      if (first < end && (first < 1 || end - 1 > nz))
        return routine.internal_error("E-Pointers out of range");
      for (int k = first; k < end; ++k) {
        const int p = eqrow[nz + k];
        if (p < 1 || p > n) return routine.internal_error("E-Row index out of range");
        eqcol[k] = column;
        eqrow[k] = keep[2 * n + p];
      }
    }
  }
  for (int k = 1; k <= nz; ++k) {
    if (eqcol[k] >= 1) continue;
    // The message and the notice of an uncovered entry are made on the heap: memory refused for them is this
    // routine's allocation failure, with its trace line once, not an exception out of it.
    with_work_arrays(routine, [&] {
      qvto1(" (EQCOL(%i) is not positive.)", "", k, status);
      if (routine.failed()) return;
      routine.internal_error("E-EQCOL problem");
    });
    return routine.trace();
  }
}

}  // namespace yarv
