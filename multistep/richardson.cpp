// Richardson extrapolation of two or three multi-step solutions to an infinite number of steps.
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"
#include "statements/statements.h"

namespace yarv {
namespace {

std::array<double, 3> effective_steps(std::span<const int> steps, int count) {
  std::array<double, 3> s{};
  const bool euler = dqinc1::method == "euler";
  for (int k = 0; k < count; ++k) s[k] = euler ? double(steps[k]) : double(steps[k]) * double(steps[k]);
  return s;
}

}  // namespace

void check_step_numbers(int nmstsl, std::span<const int> steps, Status& status, std::string_view trace_name) {
  const Routine routine(trace_name, status);
  // Every caller passes the three numbers of steps of the set-up; fewer than the calculations could not be
  // extrapolated either, as the steps of the missing ones would be read past the list.
  if (nmstsl < 2 || nmstsl > 3 || steps.size() < static_cast<std::size_t>(nmstsl)) {
    return routine.fail("E-not implemented");
  }
  // The set-up takes only calculations of at least one step whose steps grow, so other steps are a fault of the
  // program: the formulas divide by the differences of the steps, and the judgement of convergence takes the
  // solutions in the order of growing steps.
  for (int k = 0; k < nmstsl; ++k) {
    if (steps[k] < 1 || (k > 0 && steps[k] <= steps[k - 1])) {
      return routine.internal_error("E-Step numbers not in increasing order");
    }
  }
}

void zgrex1(int nmstsl, std::span<const int> steps, double x1, double x2, double x3, double& x, Status& status) {
  const Routine routine("ZGREX1", status);
  if (nmstsl != 2 && nmstsl != 3) return;
  const auto s = effective_steps(steps, nmstsl);
  if (nmstsl == 2) {
    x = s[1] / (s[1] - s[0]) * x2 - s[0] / (s[1] - s[0]) * x1;
    return;
  }
  const double h = (s[2] - s[0]) * (s[1] - s[0]) * (s[2] - s[1]);
  x = s[2] * s[2] * (s[1] - s[0]) / h * x3 + s[0] * s[0] * (s[2] - s[1]) / h * x1 -
      s[1] * s[1] * (s[2] - s[0]) / h * x2;
  const ConvergenceJudgement judged =
      zgtds(3, steps, static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3),
            dqinc1::method.view(), dqinc1::machf, dqinc1::reqf, ' ', status);
  if (routine.failed()) return;
  if (zgdebg::debg(194)) return;
  switch (judged.code) {
    case 9:
    case 10:
    case 14:
    case 15:
      x = (x1 + x2 + x3) / 3.0;
      break;
    case 12:
    case 13:
    case 17:
    case 18:
      if (!zgdebg::debg(195)) x = x3;
      break;
    case 11:
    case 16:
      if (!zgdebg::debg(196)) x = x3;
      break;
    default:
      break;
  }
}

namespace {

void extrapolate_column(int column, std::span<float> work, const Routine& routine) {
  Status& status = routine.status();
  if (dqinc5::nsubto == 1) {
    qvto(R"(\n (Extrapolating.))", status);
  } else if (column == 1) {
    qvto(R"(\n (Extrapolating - Cumulative results.))", status);
  } else {
    qvto1(R"(\n (Extrapolating - Subtotal %i.))", " ", column - 1, status);
  }
  if (routine.failed()) return;
  qvaprw("before calling subroutine ZGREXT", " ", status);
  if (routine.failed()) return;
  // MSTSOL has a total column and one per subtotal; another column would be read outside it.
  if (column < 1 || column > dqinc5::mmsbt + 1) return routine.internal_error("E-Unexpected results column");
  const std::int64_t total = inttot(dqinc1::numbvc, dqinc1::bvcncp, status);
  if (routine.failed()) return;
  if (total != dqinc5::tbcol) return routine.internal_error("E-TBCOL,BVCNCP problem");
  const int nmstsl = zgpf1.nmstsl;
  const std::span<const int> steps = dqinc5::mstsl.slice(1, 3);
  check_step_numbers(nmstsl, steps, status);
  if (status.failed()) return;
  // The results are written to work(1..tbcol); a shorter array would be written outside it.
  if (work.size() < static_cast<std::size_t>(dqinc5::tbcol)) return routine.internal_error("E-MBNCOL problem");
  bool problem = false;
  int i = 0;
  for (int bvcno = 1; bvcno <= dqinc1::numbvc; ++bvcno) {
    for (int component = 1; component <= dqinc1::bvcncp(bvcno); ++component) {
      ++i;
      const double x1 = dqinc5::mstsol(i, column, 1);
      const double x2 = dqinc5::mstsol(i, column, 2);
      const double x3 = nmstsl == 3 ? double{dqinc5::mstsol(i, column, 3)} : 0.0;
      double x = 0.0;
      zgrex1(nmstsl, steps, x1, x2, x3, x, status);
      if (routine.failed()) return;
      work[static_cast<std::size_t>(i - 1)] = static_cast<float>(x);
      const auto name = [=](Status& s) { return zgcvac(NameTable::backsolved_variable, bvcno, component, false, s); };
      if (qvapsc(false, name, "while extrapolating multistep solutions", "  for", status)) problem = true;
      if (routine.failed()) return;
    }
  }
  if (problem) return routine.fail("E-Arithmetic problem encountered during routine ZGREXT");
  qvaprw("while extrapolating in subroutine ZGREXT", " ", status);
  routine.trace();
}

}  // namespace

// The results, the numbers of steps, the method and the tables that name a component in a report of a problem
// are read from the modules where the main program keeps them; only the column and the room for its results are
// passed.
void zgrext(int column, std::span<float> work, Status& status) {
  const Routine routine("ZGREXT", status);
  // The texts of the progress message and of the problem reports are made on the heap: memory refused for them
  // ends the extrapolation as an allocation failure of this routine, reported with its trace.
  with_work_arrays(routine, [&] { extrapolate_column(column, work, routine); });
}

}  // namespace yarv
