// Every right-hand-side column of a step solved with the one factorisation of the step.
#include <span>

#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/residuals.h"
#include "solve/internal/solutions.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugEcho = 10;

float& element(int row, int k, int calculation) {
  return calculation == 1 ? dqinc5::cumcol(row, k) : dqinc5::mstsol(row, k, calculation);
}

// Rows 1 to N of column k, which stand one after the other: the solve works in the column itself.
std::span<float> column_rows(int k, int calculation) {
  const int n = dqinc1::totrow;
  if (n == 0) return {};
  return {&element(1, k, calculation), &element(n, k, calculation) + 1};
}

std::string column_name(int k, Status& status) {
  return k == 1 ? std::string("Cumulative solution") : concat("Subtotal number ", qvpitc(k - 1, status));
}

// The scale factors of the factorised matrix, which scaling gives its rows (rscal) and its columns (cscal).
// When the transpose is factorised its rows are the variables and its columns the equations, and the
// transposed solve of (R A' C)' x = C A R x = C b gives the solution R x: the right-hand side then takes the
// column factors and the solution the row factors, the other way round from the untransposed case (taking the
// row factors for the right-hand side there scales each equation by a variable's factor and gives a wrong
// solution).
Array<float>& equation_scales(bool transposed) { return transposed ? dqinc5::cscal : dqinc5::rscal; }
Array<float>& solution_scales(bool transposed) { return transposed ? dqinc5::rscal : dqinc5::cscal; }

void scale_rows(int calculation, bool transposed) {
  const Array<float>& scales = equation_scales(transposed);
  for (int k = 1; k <= dqinc5::nsubto + 1; ++k) {
    for (int i = 1; i <= dqinc1::totrow; ++i) element(i, k, calculation) *= scales(i);
  }
}

void solve_columns(const Routine& routine, int calculation, bool transposed, bool scaled) {
  Status& status = routine.status();
  const int n = dqinc1::totrow;
  const bool subtotals = dqinc5::nsubto > 0;
  float start = qvcpu();
  for (int k = 1; k <= dqinc5::nsubto + 1; ++k) {
    const std::string name = column_name(k, status);
    if (routine.failed()) return;
    qvaprw(concat("before calculating ", name), "", status);
    if (routine.failed()) return;
    for (int i = 1; i <= n; ++i) {
      element(i, k, calculation) = -element(i, k, calculation);
      dqinc5::rhs(i) = element(i, k, calculation);
    }
    const std::span<float> solution = column_rows(k, calculation);
    m4828i(name, dqinc5::rhs, solution, transposed, status);
    if (routine.failed()) return;
    if (zgsim_state::using48 && zgsim_state::info[0] != 0) {
      // The last solve's flag, as the solve with refinement left it.
      fqiflg("zg", {.routine = "ma48c", .info = zgsim_state::info}, status);
      if (routine.failed()) return;
    }
    float now = qvcpu();
    if (zgpf1.report_cpu && !subtotals) routine.say(" [CPU time for MA48C/MA28I is %r seconds.]", now - start);
    if (routine.failed()) return;
    if (zgpf1.warn_equations) {
      if (!subtotals) start = qvcpu();
      fqrsid(n, true, name, dqinc5::rhs, solution, dqinc5::itrefr, dqinc5::ikeep1, transposed,
             zgdebg::debg(kDebugEcho), status);
      if (routine.failed()) return;
      now = qvcpu();
      if (zgpf1.report_cpu && !subtotals) {
        routine.say(" [CPU time for solution accuracy check is %r seconds.]", now - start);
        if (routine.failed()) return;
      }
    }
    if (scaled) {
      const Array<float>& scales = solution_scales(transposed);
      for (int i = 1; i <= n; ++i) element(i, k, calculation) *= scales(i);
      if (zgpf1.warn_equations && zgdebg::debg(kDebugEcho)) {
        fqrsos(n, dqinc5::rhs, solution, dqinc5::itrefr, dqinc5::ikeep1, transposed, true, status);
        if (routine.failed()) return;
      }
    }
    qvaprw(concat("while calculating ", name), "", status);
    if (routine.failed()) return;
  }
  if (zgpf1.report_cpu && subtotals) {
    routine.say(" [CPU time for solving all RH sides is %r seconds.]", qvcpu() - start);
  }
}

void zgs1c(int calculation, bool transposed, bool scaled, Status& status) {
  const Routine routine("ZGS1C", status);
  // The names of the columns, the context texts and the time reports are made on the heap: memory refused for
  // any of them is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] { solve_columns(routine, calculation, transposed, scaled); });
  routine.trace();
}

void solve_column_sets(const Routine& routine, int pass, bool transposed, bool scaled) {
  Status& status = routine.status();
  if (scaled) scale_rows(1, transposed);
  zgs1c(1, transposed, scaled, status);
  if (routine.failed()) return;
  routine.say(" (Cumulative solution obtained.)");
  if (routine.failed() || pass != 1 || zgpf1.kmstsl != 1) return;
  for (int c = 2; c <= zgpf1.nmstsl && !routine.failed(); ++c) {
    if (scaled) scale_rows(c, transposed);
    zgs1c(c, transposed, scaled, status);
    if (routine.failed()) return;
    routine.say(c == 2 ? " (Second cumulative solution obtained.)" : " (Third cumulative solution obtained.)");
  }
}

}  // namespace

void zgs3c(int pass, bool transposed, bool scaled, Status& status) {
  const Routine routine("ZGS3C", status);
  // Its lines are made on the heap: memory refused for one of them is this routine's allocation failure.
  with_work_arrays(routine, [&] { solve_column_sets(routine, pass, transposed, scaled); });
  routine.trace();
}

}  // namespace yarv
