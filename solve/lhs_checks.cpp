// The left-hand side of the endogenous columns, its structure check, and the reports of failed LU calls.
#include "solve/internal/lhs_checks.h"

#include <vector>

#include "frame/common/zgmnz.h"
#include "frame/common/zgsin1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv {

namespace {

// Per row or column: how many entries it has, and whether one of them is not exactly 0.0 (NaN counts as
// nonzero). A count and a flag for each row and each column, small beside the entries: with them the store is
// not sorted by rows and back again, and its entries keep their order within each column.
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
  // The lines without entries (`empty`) or with entries that are all zero.
  std::vector<int> lines(bool empty) const {
    std::vector<int> found;
    for (std::size_t line = 1; line < entries.size(); ++line) {
      const bool has_entries = entries[line] > 0;
      if (empty ? !has_entries : (has_entries && !nonzero[line])) found.push_back(static_cast<int>(line));
    }
    return found;
  }
};

void manual_references(const Routine& routine, std::string_view text) {
  if (!routine.failed()) qvmanref::manreftt("qvd3.15.1", text, routine.status());
  if (!routine.failed()) qvmanref::manreftt("qvd3.15.2", text, routine.status());
}

// The rows are named by their equations. Both checks run with the model's tables of sets, elements and
// equations loaded (the equation system is built from them), so every row is given its name: there is no list
// of bare row numbers, nor the advice to look them up in a map of the equations.
void report_rows(const std::vector<int>& found, bool empty, bool whole_system, const Routine& routine) {
  if (found.empty()) return;
  Status& status = routine.status();
  routine.say(R"(\n \%\% SERIOUS PROBLEM.)");
  if (empty && whole_system) {
    routine.say("  Each of the following equations has no coefficients shown:");
  } else if (empty) {
    routine.say(R"(  The %s part of each of the following equations has \n%s)", "endogenous",
                "   no coefficients shown:");
  } else if (whole_system) {
    routine.say("  In each of the following equations, the");
    routine.say("   only coefficients shown are zero.");
  } else {
    routine.say("  In the %s part of each of the following equations, the", "endogenous");
    routine.say("   only coefficients shown are zero.");
  }
  for (const int row : found) {
    if (routine.failed()) return;
    const std::string name = qveqn0(row, true, true, status);
    routine.say("   %t", name);
  }
  routine.say("  This makes it IMPOSSIBLE TO CARRY OUT A SIMULATION");
  routine.say(whole_system ? "   using this Equations file since any LHS Matrix will be"
                           : "   using this closure since the LHS Matrix is");
  routine.say(empty ? "   structurally singular."
                    : "   numerically singular and may be structurally singular.");
  manual_references(routine, "[see sections 15.1 and 15.2 of QVD-3]");
}

// The columns of the whole system are given by number, for information: their components may be made
// exogenous. Those of a left-hand side are named by their variable components.
void report_columns(const std::vector<int>& found, bool empty, bool whole_system, const Routine& routine) {
  if (found.empty()) return;
  Status& status = routine.status();
  // Two descriptions of this check disagree on how the empty columns of a left-hand side are headed: for
  // information only, or as a serious problem. They are headed as a serious problem, as empty rows are: an empty
  // column makes the LHS matrix structurally singular, and the step stops over it.
  routine.say(whole_system ? R"(\n FOR INFORMATION ONLY)" : R"(\n \%\% SERIOUS PROBLEM.)");
  if (empty && whole_system) {
    routine.say("  Each of the following columns has no coefficients shown.");
  } else if (empty) {
    routine.say(R"(  Each of the following columns in the LHS Matrix has no \n%s)", "   coefficients shown.");
  } else {
    routine.say(whole_system ? R"(  In each of the following columns,\n%s)"
                             : R"(  In each of the following columns on the LHS,\n%s)",
                "   the only coefficients shown are zero.");
  }
  if (whole_system) {
    // Written in lines of the terminal's 79 columns rather than the 80 that the list's line could hold:
    // with its leading blank a line of 80 would be broken again by the formatter, leaving its last number
    // alone.
    RangeList list;
    for (const int column : found) {
      if (routine.failed()) return;
      qvlstc(list, true, column, status);
    }
    if (routine.failed()) return;
    qvlstc(list, false, 0, status);
    routine.say(
        R"(  In a simulation, the corresponding components of the\x\n   relevant variables must be made EXOGENOUS.)");
    routine.say(
        R"(\n  Look at a map of the variables (use the program Quelm\x\n   to produce such a map) to see which components of\x)"
        R"(\n   which variables these numbers correspond to.)");
    return;
  }
  // The columns are the endogenous components, in the order of the variables; one past them lies in no
  // variable, a fault of the program that the naming reports.
  for (const int column : found) {
    if (routine.failed()) return;
    const std::string name = eqdvlh(column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                    dqinc5::endlst.slice(1, dqinc5::tndlst), true, status);
    routine.say("   %t", name);
  }
  if (empty) {
    routine.say("  This means the LHS Matrix is structurally singular.");
    manual_references(routine, "[See sections 15.1 and 15.2 of QVD-3]");
  } else {
    routine.say("  This means the LHS Matrix is numerically singular, and may be structurally singular.");
    manual_references(routine, "[see sections 15.1 and 15.2 of QVD-3]");
  }
}

}  // namespace

MatrixStructure eqrcz2(int rows, int columns, std::string_view kind, Status& status) {
  const Routine routine("EQRCZ2", status);
  // The columns are named from the tables of the condensed variables themselves, not from arrays handed over
  // with a declared length of their own, so there is no length to compare with their count
  // ("E-MMNVR2 problem").
  if (kind != "eqs" && kind != "lhs") {
    routine.internal_error("E-Unexpected type");
    return {};
  }
  // The entries are walked through the column pointers, so these must hold one start more than the columns.
  // The rows are counted in work lists of their own, not through row pointers, so there is no row-pointer
  // room to check ("E 1 110").
  tstlei(std::int64_t{columns} + 1, dqinc5::colptr.size(), "E 1 120", status);
  if (routine.failed()) return {};
  MatrixStructure found;
  // The counts of the rows and columns, and the lists of those found empty or all zero, are taken from the heap:
  // a lack of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    const bool whole_system = kind == "eqs";
    LineUse row_use(rows);
    LineUse column_use(columns);
    for (int column = 1; column <= columns; ++column) {
      for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) {
        const int row = zgmnz::eqrow(k);
        // The rows were placed by this run's equation blocks: one outside the system is a fault of the program,
        // and would be counted outside the tables of rows.
        if (row < 1 || row > rows) {
          routine.internal_error(whole_system ? std::string("E-Row outside the equation system")
                                              : "E-Row outside the " + std::string(kind) + " matrix");
          return;
        }
        row_use.add(row, zgmnz::eqcoef(k));
        column_use.add(column, zgmnz::eqcoef(k));
      }
    }
    const std::vector<int> empty_rows = row_use.lines(true);
    const std::vector<int> zero_rows = row_use.lines(false);
    const std::vector<int> empty_columns = column_use.lines(true);
    const std::vector<int> zero_columns = column_use.lines(false);
    found.empty_rows = static_cast<int>(empty_rows.size());
    found.zero_rows = static_cast<int>(zero_rows.size());
    found.empty_columns = static_cast<int>(empty_columns.size());
    found.zero_columns = static_cast<int>(zero_columns.size());
    report_rows(empty_rows, true, whole_system, routine);
    report_rows(zero_rows, false, whole_system, routine);
    report_columns(empty_columns, true, whole_system, routine);
    report_columns(zero_columns, false, whole_system, routine);
  });
  routine.trace();
  return found;
}

void fqflhm(std::string_view caller, int& lhsnz, std::span<int> work, Status& status) {
  const Routine routine("FQFLHM", status);
  if (caller != "zg" && caller != "fq") return routine.internal_error("E-Unexpected CALLER");
  // The lines of the counts and of the reasons to stop, and the reports of empty rows and columns, are made
  // on the heap: memory refused for one of them is this routine's allocation failure, traced once, and not an
  // exception past it.
  with_work_arrays(routine, [&] {
    // ---- keep the endogenous columns, moving their entries down ----
    int kept = 0;
    int new_column = 0;
    int offset = 0;
    int list_position = 0;
    for (int v = 1; v <= dqinc1::numcvc; ++v) {
      const int components = dqinc1::cvcncp(v);
      const int endogenous = dqinc1::endcmp(v);
      if (endogenous > 0) {
        // The work vector holds the components of the largest variable (MMCOMP), so every variable's fit.
        const std::span<int> ranks = work.first(static_cast<std::size_t>(components));
        cntpos(components, endogenous, std::span<const int>(dqinc5::endlst), list_position, ranks);
        for (int i = 1; i <= components; ++i) {
          if (ranks[static_cast<std::size_t>(i - 1)] == 0) continue;
          const int old_column = offset + i;
          const int first = dqinc5::colptr(old_column);
          const int end = dqinc5::colptr(old_column + 1);
          ++new_column;
          dqinc5::colptr(new_column) = kept + 1;
          for (int k = first; k < end; ++k) {
            ++kept;
            zgmnz::eqcoef(kept) = zgmnz::eqcoef(k);
            zgmnz::eqrow(kept) = zgmnz::eqrow(k);
          }
        }
      }
      offset += components;
    }
    dqinc5::colptr(new_column + 1) = kept + 1;
    tstlei(new_column, dqinc5::mmnrow - 1, "E 3 250", status);
    if (routine.failed()) return;
    lhsnz = kept;
    for (int column = 1; column <= new_column; ++column) {
      for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) zgmnz::eqcol(k) = column;
    }

    // ---- structure ----
    const MatrixStructure empty = eqrcz2(dqinc1::totrow, new_column, "lhs", status);
    if (routine.failed()) return;
    routine.say(R"(\n  (Total number of endogenous variables is %i.))", new_column);
    routine.say(R"(  (Total number of nonzero entries \x\n   in the left hand side matrix is %i.))", lhsnz);
    if (routine.failed()) return;
    if (empty.empty_rows == 0 && empty.empty_columns == 0) {
      if (dqinc1::totrow == new_column) return;
      routine.say(" **STOP since NENDOG is not equal to the %s", "number of equations.");
      routine.say(" DO NOT do LU decomposition.");
      if (!routine.failed()) routine.fail("E-NENDOG does not equal NEQUAT");
      return;
    }
    routine.say(R"(\n  LHS matrix must be structurally singular, because )");
    routine.say("   at least one row or column contains no entries.");
    routine.say(R"(  See above for detailed information about which row(s)\x and/or column(s).)");
    zgsin1.singular = true;
    if (!routine.failed()) routine.fail("E-One row or column of LHS matrix has no entries");
  });
}

}  // namespace yarv
