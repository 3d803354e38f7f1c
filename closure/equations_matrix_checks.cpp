// The structure check of the whole equation system before it goes to the Equations file.
#include "closure/equations_file.h"
#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"

namespace yarv {

EquationsMatrixFindings eqrcz2_equations(int rows, int columns, Status& status) {
  const Routine routine("EQRCZ2", status);
  EquationsMatrixFindings found;
  tstlei(std::int64_t{columns} + 1, dqinc5::colptr.size(), "E 1 120", status);
  if (routine.failed()) return found;
  const int count = zgmnz::eqnz;
  for (int k = 1; k <= count; ++k) {
    const int row = zgmnz::eqrow(k);
    // The rows were placed by this run's equation blocks: one outside the system is a fault of the program,
    // and would be counted outside the tables of rows.
    if (row < 1 || row > rows) {
      routine.internal_error("E-Row outside the equation system");
      return found;
    }
  }
  // The stable counting sort of the step solver: linear in the entries, order kept within each column. The
  // rows are checked on the same entries, whatever their order. It is not done in place: while it runs it holds
  // a copy of the entries' values and rows, the price of keeping each column's entries in the order in which
  // they were added, which an in-place sort does not keep.
  mc20a(columns, count, status);
  if (routine.failed()) return found;
  const MatrixStructure structure = eqrcz2(rows, columns, "eqs", status);
  if (status.failed()) return found;  // the check itself has written the trace line of its name
  found.row_without_entries = structure.empty_rows > 0;
  found.row_all_zero = structure.zero_rows > 0;
  found.column_without_entries = structure.empty_columns > 0;
  found.column_all_zero = structure.zero_columns > 0;
  routine.trace();
  return found;
}

}  // namespace yarv
