// The variables and equations of a structurally singular left-hand side.
#include "solve/internal/singular_lhs.h"

#include <vector>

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

// The deficient columns stand at the end of the column order of KEEP, the deficient rows at the end of its
// row order. Nothing is named when KEEP does not describe a permutation.
bool deficient_lines(int n, int rank, std::vector<int>& columns, std::vector<int>& rows) {
  const auto keep = [](int position) { return dqinc5::ikeep1(position); };
  for (int p = 1; p <= 2 * n; ++p) {
    if (keep(p) < 1 || keep(p) > n) return false;
  }
  for (int j = rank + 1; j <= n; ++j) columns.push_back(keep(n + j));
  for (int i = 1; i <= n; ++i) {
    if (keep(i) > rank) rows.push_back(i);
  }
  return true;
}

}  // namespace

void report_structural_singularity(int n, bool first_step_of_run, bool transposed, Status& status) {
  const Routine routine("ZGSIM", status);
  const int rank = zgsim_state::info[9];
  const int deficiency = n - rank;
  Status own;
  tell(R"(\n Structural rank is %i. Hence rank deficiency is %i.)", rank, deficiency);
  qvmanref::manreftt("qvd3.15.1", "See section 15.1 of QVD-3.", own);
  reference_15_2();

  std::vector<int> columns, rows;
  if (deficiency > 0 && deficient_lines(n, rank, columns, rows)) {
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
