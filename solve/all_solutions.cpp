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

void scale_rows(int calculation) {
  for (int k = 1; k <= dqinc5::nsubto + 1; ++k) {
    for (int i = 1; i <= dqinc1::totrow; ++i) element(i, k, calculation) *= dqinc5::rscal(i);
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
      for (int i = 1; i <= n; ++i) element(i, k, calculation) *= dqinc5::cscal(i);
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

// The names of the columns, the texts of the arithmetic checks and the lines of the reports are made on the
// heap: memory refused for one of them is this routine's allocation failure, with its trace line, and not an
// exception past it.
void zgs1c(int calculation, bool transposed, bool scaled, Status& status) {
  const Routine routine("ZGS1C", status);
  with_work_arrays(routine, [&] { solve_columns(routine, calculation, transposed, scaled); });
  routine.trace();
}

}  // namespace

void zgs3c(int pass, bool transposed, bool scaled, Status& status) {
  const Routine routine("ZGS3C", status);
  // Its reports of the solutions obtained are lines made on the heap, as in zgs1c.
  with_work_arrays(routine, [&] {
    if (scaled) scale_rows(1);
    zgs1c(1, transposed, scaled, status);
    if (routine.failed()) return;
    routine.say(" (Cumulative solution obtained.)");
    if (routine.failed() || pass != 1 || zgpf1.kmstsl != 1) return;
    for (int c = 2; c <= zgpf1.nmstsl && !routine.failed(); ++c) {
      if (scaled) scale_rows(c);
      zgs1c(c, transposed, scaled, status);
      if (routine.failed()) return;
      routine.say(c == 2 ? " (Second cumulative solution obtained.)"
                         : " (Third cumulative solution obtained.)");
    }
  });
}

}  // namespace yarv
