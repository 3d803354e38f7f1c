// The structure check of the whole equation system before it goes to the Equations file.
#include "closure/equations_file.h"
#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"

namespace yarv {

EquationsMatrixFindings eqrcz2_equations(int rows, int columns, Status& status) {
  const Routine routine("EQRCZ2", status);
  EquationsMatrixFindings found;
  // Checked before the sort, which writes a pointer for each column and one more, so that pointers too few
  // for the columns are told in the check's own terms. A row outside the system is told by the check itself,
  // which walks every entry once they are sorted.
  tstlei(std::int64_t{columns} + 1, dqinc5::colptr.size(), "E 1 120", status);
  if (routine.failed()) return found;
  const int count = zgmnz::eqnz;
  // The stable counting sort of the step solver: linear in the entries, order kept within each column. The
  // rows are checked on the same entries, whatever their order. It is not done in place: while it runs it
  // holds a copy of the entries' values and rows, the price of keeping each column's entries in the order in
  // which they were added, which an in-place sort does not keep. No memory for that copy is this check's
  // allocation failure.
  with_work_arrays(routine, [&] { mc20a(columns, count, status); });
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
