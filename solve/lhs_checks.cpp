// The left-hand side of the endogenous columns, its structure check, and the reports of failed LU calls.
#include "solve/internal/lhs_checks.h"

#include <vector>

#include "frame/common/zgmnz.h"
#include "frame/common/zgsin1.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// Names the lines in a list cut after ten, with the count of the others.
void name_lines(const Routine& routine, std::string_view heading, const std::vector<int>& lines,
                const std::function<std::string(int)>& name) {
  if (lines.empty()) return;
  routine.say(R"(\n  %t)", heading);
  const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
  for (std::size_t k = 0; k < shown; ++k) {
    const std::string text = name(lines[k]);
    if (routine.failed()) return;
    routine.say("    %i  %t", lines[k], text);
  }
  if (lines.size() > shown) routine.say("    (and %i more)", static_cast<int>(lines.size() - shown));
}

}  // namespace

// The condensed variable and its component of an endogenous column.
std::string endogenous_column_name(int column, Status& status) {
  int position = 0;
  int list = 0;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const int components = dqinc1::cvcncp(v);
    const int endogenous = dqinc1::endcmp(v);
    if (column > position + endogenous) {
      position += endogenous;
      if (endogenous < components) list += endogenous;
      continue;
    }
    const int rank = column - position;
    const int component = endogenous == components ? rank : dqinc5::endlst(list + rank);
    return zgcvac(NameTable::condensed_variable, v, component, true, status);
  }
  return "column " + qvaitc(column);
}


EmptyLines eqrcz2(int rows, int columns, std::string_view kind, Status& status) {
  const Routine routine("EQRCZ2", status);
  std::vector<bool> row_used(static_cast<std::size_t>(rows) + 1, false);
  std::vector<int> empty_columns;
  for (int column = 1; column <= columns; ++column) {
    const int first = dqinc5::colptr(column);
    const int end = dqinc5::colptr(column + 1);
    if (first == end) empty_columns.push_back(column);
    for (int k = first; k < end; ++k) {
      const int row = zgmnz::eqrow(k);
      if (row < 1 || row > rows) {
        routine.internal_error("E-Row outside the " + std::string(kind) + " matrix");
        return {};
      }
      row_used[static_cast<std::size_t>(row)] = true;
    }
  }
  std::vector<int> empty_rows;
  for (int row = 1; row <= rows; ++row) {
    if (!row_used[static_cast<std::size_t>(row)]) empty_rows.push_back(row);
  }
  name_lines(routine, "These rows (equations) have no entries; a simulation is impossible:", empty_rows,
             [&](int row) { return qveqn0(row, true, true, status); });
  name_lines(routine, "These columns (endogenous variables) have no entries:", empty_columns,
             [&](int column) { return endogenous_column_name(column, status); });
  routine.trace();
  return {static_cast<int>(empty_rows.size()), static_cast<int>(empty_columns.size())};
}

void fqflhm(std::string_view caller, int& lhsnz, Status& status) {
  const Routine routine("FQFLHM", status);
  if (caller != "zg" && caller != "fq") return routine.internal_error("E-Unexpected CALLER");

  // ---- keep the endogenous columns, moving their entries down ----
  int kept = 0;
  int new_column = 0;
  int offset = 0;
  int list_position = 0;
  std::vector<int> ranks;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const int components = dqinc1::cvcncp(v);
    const int endogenous = dqinc1::endcmp(v);
    if (endogenous > 0) {
      ranks.assign(static_cast<std::size_t>(components), 0);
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
  tstlei(new_column, dqinc5::mmnrow - 1, "E 3 250", status);
  if (routine.failed()) return;
  dqinc5::colptr(new_column + 1) = kept + 1;
  lhsnz = kept;
  for (int column = 1; column <= new_column; ++column) {
    for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) zgmnz::eqcol(k) = column;
  }

  // ---- structure ----
  const EmptyLines empty = eqrcz2(dqinc1::totrow, new_column, "lhs", status);
  if (routine.failed()) return;
  routine.say(R"(\n  (Total number of endogenous variables is %i.))", new_column);
  routine.say(R"(  (Total number of nonzero entries \x\n   in the left hand side matrix is %i.))", lhsnz);
  if (routine.failed()) return;
  if (empty.rows == 0 && empty.columns == 0) {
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
}

}  // namespace yarv
