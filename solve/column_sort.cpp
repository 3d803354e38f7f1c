#include "solve/internal/column_sort.h"

#include <algorithm>
#include <vector>

#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

void mc20a(int columns, int count, Status& status) {
  const Routine routine("MC20A", status);
  // COLPTR is written for each column and one more: a shorter one would be written past.
  if (columns + 1 > dqinc5::colptr.size()) return routine.internal_error("E-COLPTR too short for the columns");
  // The sort keeps the order of the entries within each column, through work vectors of the entries and of the
  // columns: a lack of memory for them is this routine's allocation failure, reported before anything moves.
  std::vector<int> starts;
  std::vector<float> values;
  std::vector<int> rows;
  std::vector<int> next;
  if (!make_work_vector(routine, starts, std::int64_t{columns} + 2) || !make_work_vector(routine, values, count) ||
      !make_work_vector(routine, rows, count) || !make_work_vector(routine, next, std::int64_t{columns} + 2)) {
    return;
  }
  for (int k = 1; k <= count; ++k) {
    const int column = zgmnz::eqcol(k);
    // The columns were placed by this run's equation blocks: one outside the left-hand side is a fault of
    // the program, and would be counted outside COLPTR.
    if (column < 1 || column > columns) return routine.internal_error("E-Column outside the left-hand side");
    ++starts[static_cast<std::size_t>(column) + 1];
  }
  starts[1] = 1;
  for (int column = 1; column <= columns; ++column) {
    starts[static_cast<std::size_t>(column) + 1] += starts[static_cast<std::size_t>(column)];
  }
  std::ranges::copy(starts, next.begin());
  for (int k = 1; k <= count; ++k) {
    const int place = next[static_cast<std::size_t>(zgmnz::eqcol(k))]++;
    values[static_cast<std::size_t>(place - 1)] = zgmnz::eqcoef(k);
    rows[static_cast<std::size_t>(place - 1)] = zgmnz::eqrow(k);
  }
  for (int column = 1; column <= columns + 1; ++column) dqinc5::colptr(column) = starts[static_cast<std::size_t>(column)];
  for (int column = 1; column <= columns; ++column) {
    for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) {
      zgmnz::eqcoef(k) = values[static_cast<std::size_t>(k - 1)];
      zgmnz::eqrow(k) = rows[static_cast<std::size_t>(k - 1)];
      zgmnz::eqcol(k) = column;
    }
  }
}

}  // namespace yarv
