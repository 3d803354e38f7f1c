// The structure check of the whole equation system before it goes to the Equations file.
#include <vector>

#include "closure/equations_file.h"
#include "frame/common/zgmnz.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// Per line: how many entries it has, and whether one of them is not exactly 0.0 (NaN counts as nonzero).
struct LineUse {
  std::vector<int> entries;
  std::vector<bool> nonzero;
  explicit LineUse(int lines)
      : entries(static_cast<std::size_t>(lines) + 1, 0),
        nonzero(static_cast<std::size_t>(lines) + 1, false) {}
  void add(int line, float value) {
    ++entries[static_cast<std::size_t>(line)];
    if (!(value == 0.0f)) nonzero[static_cast<std::size_t>(line)] = true;
  }
};

void manual_references(const Routine& routine, std::string_view text) {
  qvmanref::manreftt("qvd3.15.1", text, routine.status());
  if (!routine.status().failed()) qvmanref::manreftt("qvd3.15.2", text, routine.status());
}

// Rows with no entry (`empty`) or with only zero entries, named by their equations.
bool report_rows(const LineUse& use, int rows, bool empty, const Routine& routine) {
  Status& status = routine.status();
  bool any = false;
  for (int row = 1; row <= rows && !status.failed(); ++row) {
    const bool has_entries = use.entries[static_cast<std::size_t>(row)] > 0;
    if (empty ? has_entries : (!has_entries || use.nonzero[static_cast<std::size_t>(row)])) continue;
    if (!any) {
      routine.say(R"(\n \%\% SERIOUS PROBLEM.)");
      if (empty) {
        routine.say("  Each of the following equations has no coefficients shown:");
      } else {
        routine.say("  In each of the following equations, the");
        routine.say("   only coefficients shown are zero.");
      }
    }
    any = true;
    const std::string name = qveqn0(row, true, true, status);
    routine.say("   %t", name);
  }
  if (!any || status.failed()) return any;
  routine.say("  This makes it IMPOSSIBLE TO CARRY OUT A SIMULATION");
  routine.say("   using this Equations file since any LHS Matrix will be");
  routine.say(empty ? "   structurally singular."
                    : "   numerically singular and may be structurally singular.");
  if (!status.failed()) manual_references(routine, "[see sections 15.1 and 15.2 of QVD-3]");
  return any;
}

// Columns with no entry or with only zero entries, by number: for information, since the components may be
// made exogenous.
bool report_columns(const LineUse& use, int columns, bool empty, const Routine& routine) {
  Status& status = routine.status();
  RangeList list;
  bool any = false;
  for (int column = 1; column <= columns && !status.failed(); ++column) {
    const bool has_entries = use.entries[static_cast<std::size_t>(column)] > 0;
    if (empty ? has_entries : (!has_entries || use.nonzero[static_cast<std::size_t>(column)])) continue;
    if (!any) {
      routine.say(R"(\n FOR INFORMATION ONLY)");
      if (empty) {
        routine.say("  Each of the following columns has no coefficients shown.");
      } else {
        routine.say(R"(  In each of the following columns,\n%s)", "   the only coefficients shown are zero.");
      }
    }
    any = true;
    qvlstc(list, true, column, status);
  }
  if (!any || status.failed()) return any;
  qvlstc(list, false, 0, status);
  routine.say(
      R"(  In a simulation, the corresponding components of the\x\n   relevant variables must be made EXOGENOUS.)");
  routine.say(
      R"(\n  Look at a map of the variables (use the program Quelm\x\n   to produce such a map) to see which components of\x)"
      R"(\n   which variables these numbers correspond to.)");
  return any;
}

}  // namespace

EquationsMatrixFindings eqrcz2_equations(int rows, int columns, Status& status) {
  const Routine routine("EQRCZ2", status);
  EquationsMatrixFindings found;
  tstlei(std::int64_t{columns} + 1, dqinc5::colptr.size(), "E 1 120", status);
  if (routine.failed()) return found;
  const int count = zgmnz::eqnz;
  LineUse row_use(rows);
  for (int k = 1; k <= count; ++k) {
    const int row = zgmnz::eqrow(k);
    if (row < 1 || row > rows) {
      routine.internal_error("E-Row outside the equation system");
      return found;
    }
    row_use.add(row, zgmnz::eqcoef(k));
  }
  found.row_without_entries = report_rows(row_use, rows, true, routine);
  if (routine.failed()) return found;
  found.row_all_zero = report_rows(row_use, rows, false, routine);
  if (routine.failed()) return found;
  // The stable counting sort of the step solver: linear in the entries, order kept within each column.
  mc20a(columns, count, status);
  if (routine.failed()) return found;
  LineUse column_use(columns);
  for (int column = 1; column <= columns; ++column) {
    for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k)
      column_use.add(column, zgmnz::eqcoef(k));
  }
  found.column_without_entries = report_columns(column_use, columns, true, routine);
  if (routine.failed()) return found;
  found.column_all_zero = report_columns(column_use, columns, false, routine);
  routine.trace();
  return found;
}

}  // namespace yarv
