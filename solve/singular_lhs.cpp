// The variables and equations of a structurally singular left-hand side.
#include "solve/internal/singular_lhs.h"

#include <vector>

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/orsng.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lu_controls.h"
#include "statements/statements.h"

namespace yarv {
namespace {

void reference_15_2() {
  Status own;
  qvmanref::manreftt("qvd3.15.2", "See section 15.2 of QVD-3.", own);
}

// The prepared left-hand side, as it was kept on the E2K file before the analysis, by columns.
// The status holds the singularity already, so the file is read with a status of its own.
bool kept_columns(int n, int lhsnz, std::vector<std::vector<int>>& rows_of) {
  if (!e2wk.used || !e2wk.open) return false;
  rows_of.assign(static_cast<std::size_t>(n) + 1, {});
  Status own;
  qvrew(e2wk.unit, own);
  if (own.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    InputRecord record(e2wk.unit);
    record.real();
    const int row = record.integer();
    const int column = record.integer();
    if (!record.ok() || row < 1 || row > n || column < 1 || column > n) return false;
    rows_of[static_cast<std::size_t>(column)].push_back(row);
  }
  return true;
}

// A maximum matching of columns to rows (augmenting paths, searched without recursion). The columns and
// rows left unmatched are those that the structural rank leaves out.
void unmatched_lines(int n, const std::vector<std::vector<int>>& rows_of, std::vector<int>& columns,
                     std::vector<int>& rows) {
  std::vector<int> row_match(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> column_match(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> visited(static_cast<std::size_t>(n) + 1, 0);
  for (int start = 1; start <= n; ++start) {
    // Each frame is a column and the next of its rows to try.
    std::vector<std::pair<int, std::size_t>> path{{start, 0}};
    visited[static_cast<std::size_t>(start)] = start;
    while (!path.empty()) {
      auto& [column, next] = path.back();
      const std::vector<int>& candidates = rows_of[static_cast<std::size_t>(column)];
      if (next == candidates.size()) {
        path.pop_back();
        continue;
      }
      const int row = candidates[next++];
      const int owner = row_match[static_cast<std::size_t>(row)];
      if (owner == 0) {
        // Augment along the path: each column takes the row that its frame tried last.
        for (auto frame = path.rbegin(); frame != path.rend(); ++frame) {
          const int tried = rows_of[static_cast<std::size_t>(frame->first)][frame->second - 1];
          row_match[static_cast<std::size_t>(tried)] = frame->first;
          column_match[static_cast<std::size_t>(frame->first)] = tried;
        }
        break;
      }
      if (visited[static_cast<std::size_t>(owner)] != start) {
        visited[static_cast<std::size_t>(owner)] = start;
        path.emplace_back(owner, 0);
      }
    }
  }
  for (int j = 1; j <= n; ++j) {
    if (column_match[static_cast<std::size_t>(j)] == 0) columns.push_back(j);
    if (row_match[static_cast<std::size_t>(j)] == 0) rows.push_back(j);
  }
}

}  // namespace

void report_structural_singularity(int n, int lhsnz, bool first_step_of_run, bool transposed, Status& status) {
  const Routine routine("ZGSIM", status);
  const int rank = zgsim_state::info[9];
  const int deficiency = n - rank;
  Status own;
  tell(R"(\n Structural rank is %i. Hence rank deficiency is %i.)", rank, deficiency);
  qvmanref::manreftt("qvd3.15.1", "See section 15.1 of QVD-3.", own);
  reference_15_2();

  std::vector<int> columns, rows;
  std::vector<std::vector<int>> rows_of;
  if (deficiency > 0 && kept_columns(n, lhsnz, rows_of)) unmatched_lines(n, rows_of, columns, rows);
  if (deficiency > 0 && !columns.empty()) {
    if (transposed) std::swap(columns, rows);
    const auto variable = [&](int column) { return endogenous_column_name(column, own); };
    const auto equation = [&](int row) { return qveqn0(row, true, true, own); };
    if (deficiency > 1) {
      tell(R"( If the equations were used to solve for the other\x\n  %i endogenous variables, then it would not be possible\x\n  to solve for the following %i variables.)",
           rank, deficiency);
      reference_15_2();
      for (const int column : columns) tell("   %t", variable(column));
      tell(R"(\n The following %i equations would not be used.)", deficiency);
      for (const int row : rows) tell("  %t", equation(row));
    } else if (!columns.empty() && !rows.empty()) {
      tell(R"(\n If the equations were used to solve for the other\x\n  %i endogenous variables, then it would not be possible\x\n  to solve for variable "%t".\n%t\n)",
           rank, variable(columns.front()), "");
      reference_15_2();
      tell(R"( Equation "%t" would not be used.\n)", equation(rows.front()));
    }
  }
  if (!first_step_of_run) return;
  if (orsng.modified) {
    status.clear();
    return routine.internal_error("E-Structurally singular again");
  }
  if (!orsng.allowed) {
    tell(R"(\n \%\% LHS Matrix is structurally singular. If you would\x\n  like this program to attempt to solve modified\x\n  equations, put the statement\n%t\n%t.)",
         R"(   "structurally singular solve modified equations = yes ;")", "  into your Command file and run again");
    reference_15_2();
    return;
  }
  status.clear();
  not_built("zgsing", status);
}

}  // namespace yarv
