// How well a solution satisfies the assembled (unfactorised) left-hand side of the step.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "frame/common/zgmnz.h"
#include "frame/frame.h"
#include "solve/internal/lu_controls.h"

namespace yarv {

struct ResidualRatios {
  double sum = 0.0;
  double largest = 0.0;
};

// r = b - A y over the entries that the MA48 factorisation left in the store (found through KEEP), and the
// residual ratios of the rows. With reporting, badly satisfied equations are warned about under the column's
// name and the largest ratios of the simulation are recorded; with echo, a summary is written.
// Calls visit(value, row, position jj) for every assembled entry of the factorised system: the entries of the
// diagonal and off-diagonal parts of each position jj (column KEEP(n+jj)), their rows those of the permuted matrix.
// The positions of a part are checked against the store once, where the part starts, rather than at every
// entry: the visits are those of the loops over all entries, in the same order.
template <class Visit>
void for_each_assembled_entry(int n, std::span<const int> keep, Visit visit) {
  const auto k = [&](std::int64_t position) { return keep[static_cast<std::size_t>(position - 1)]; };
  const auto visit_part = [&](int first, int end, int jj) {
    if (end <= first) return;
    // Checks positions first and end - 1 as the store's own accesses would.
    float* values = &zgmnz::eqcoef(first) - first;
    const int* rows = &zgmnz::eqrow(first) - first;
    static_cast<void>(zgmnz::eqcoef(end - 1));
    static_cast<void>(zgmnz::eqrow(end - 1));
    for (int e = first; e < end; ++e) visit(values[e], rows[e], jj);
  };
  for (int jj = 1; jj <= n; ++jj) {
    visit_part(k(4 * n + jj), k(4 * n + jj + 1), jj);
    visit_part(k(5 * n + 1 + jj), k(5 * n + 2 + jj), jj);
  }
}

// Calls visit(value, equation, column) for every assembled entry of the step's left-hand side: with MA48 the
// entries that the factorisation left in the store, with MA28 its kept copy.
// The MA28 copy is only ever read from memory: the step solver keeps it at the top of the LU arrays whenever
// refinement or the accuracy warnings need it, and never writes it to the SWK work file, so there is no copy
// on that file (under its header "LIW ") to rewind, position and read back here.
// `equation` gives the equation of each row of the factorised store (equation_of_store_rows); MA28 needs
// none.
template <class Visit>
void for_each_equation_entry(int n, std::span<const int> keep, const std::vector<int>& equation,
                             Visit visit) {
  if (!zgsim_state::using48) {
    const int values = zgsim_state::copy_coef_start - 1, rows = zgsim_state::copy_row_start - 1;
    for (int k = 1; k <= zgsim_state::copy_count; ++k) {
      visit(zgmnz::eqcoef(values + k), zgmnz::eqrow(rows + k), zgmnz::eqcol(values + k));
    }
    return;
  }
  for_each_assembled_entry(n, keep, [&](float& a, int row, int jj) {
    visit(a, equation[static_cast<std::size_t>(row)], keep[static_cast<std::size_t>(n + jj - 1)]);
  });
}

// The factorised store numbers its entries' rows as those of the permuted matrix: row KEEP(i) is equation i.
inline void fill_equations_of_store_rows(int n, std::span<const int> keep, std::vector<int>& equation) {
  for (int i = 1; i <= n; ++i) equation[static_cast<std::size_t>(keep[static_cast<std::size_t>(i - 1)])] = i;
}

// The equation of each row of the factorised store, in a work vector of the routine: a lack of memory for it
// is that routine's allocation failure. With MA28 the vector stays empty.
inline bool equation_of_store_rows(const Routine& routine, int n, std::span<const int> keep,
                                   std::vector<int>& equation) {
  if (!zgsim_state::using48) return true;
  if (!make_work_vector(routine, equation, std::int64_t{n} + 1)) return false;
  fill_equations_of_store_rows(n, keep, equation);
  return true;
}

template <class Visit>
void for_each_equation_entry(int n, std::span<const int> keep, Visit visit) {
  std::vector<int> equation;
  if (zgsim_state::using48) {
    equation.assign(static_cast<std::size_t>(n) + 1, 0);
    fill_equations_of_store_rows(n, keep, equation);
  }
  for_each_equation_entry(n, keep, equation, visit);
}

ResidualRatios fqrsid(int n, bool reporting, std::string_view column_name, std::span<const float> b,
                      std::span<const float> y, std::span<float> r, std::span<const int> keep, bool transposed,
                      bool echo, Status& status);

// The reported check of fqrsid on the unscaled problem, after a solve of the scaled one: the entries of the
// store lose their scale factors (dqinc5::rscal by equation, dqinc5::cscal by column) for the check and get them
// back after it; b, the scaled right-hand side on entry, is left unscaled. y is the solution already unscaled.
void fqrsos(int n, std::span<float> b, std::span<const float> y, std::span<float> r, std::span<const int> keep,
            bool transposed, bool echo, Status& status);

}  // namespace yarv
