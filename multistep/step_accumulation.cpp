// Adding the solution of one step into the running result of the current multi-step calculation.
#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <numeric>

#include "frame/common/cplog2.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr std::string_view kContextBefore = "before calling subroutine ZGCBSL";
constexpr std::string_view kContextAfter = "while combining solutions in subroutine ZGCBSL";

bool method_is(std::string_view word) { return dqinc1::method.str().substr(0, 5) == word.substr(0, 5); }

// The name of a component of a condensed or backsolved variable, for the reports of arithmetic problems.
auto component_namer(int bvcno, int component) {
  return [=](Status& status) { return zgcvac(NameTable::backsolved_variable, bvcno, component, false, status); };
}

// The argument sets of backsolved variable `bvcno`, which follow those of the variables before it in one list.
std::span<const int> backsolved_sets(int bvcno) {
  const std::span<const int> earlier = dqinc1::bvcnin.slice(1, bvcno - 1);
  return dqinc1::bvcstn.slice(std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1}),
                              dqinc1::bvcnin(bvcno));
}

// Whether zgwnch warns about a percentage-change result: its step compounds with its level so strongly.
bool zgwnch_warns(double base, double step) {
  const double both = std::abs(base) + std::abs(step);
  return both >= 100.0 && std::abs(step * base) / 100.0 >= 100.0 * both;
}

// The later passes of zgcbsl: each component of column `column` combined with its step, checked, and for a
// percentage change weighed by zgwnch.
void combine_later_pass(int column, int kmstsl, int kpass, bool euler, bool redo, const Routine& routine) {
  Status& status = routine.status();
  auto& mstsol = dqinc5::mstsol;
  auto& lstsol = dqinc5::lstsol;
  const auto& fulsol = dqinc5::fulsol;
  const bool leapfrog = kpass <= zgpf1.nsteps;  // the Gragg method averages on its extra pass
  bool problem = false;
  // The new result of component i of a variable of type 'p' or 'c', with the level and the step that the
  // warning of zgwnch weighs.
  const auto combine = [&](int i, char type, double& base, double& step) {
    const float s = fulsol(i);
    const float cur = mstsol(i, column, kmstsl);
    step = s;
    base = 0.0;
    if (type == 'p') {
      base = euler ? (redo ? dqinc5::cpmsol(i) : mstsol(i, 1, kmstsl)) : mstsol(i, 1, kmstsl);
      if (euler) {
        mstsol(i, column, kmstsl) = static_cast<float>((double{cur} + step) + step * base / 100.0);
      } else {
        const double prev = lstsol(i, column);
        const double value = leapfrog ? (prev + 2.0 * step) + 2.0 * step * base / 100.0
                                      : 0.5 * (((double{cur} + prev) + step) + step * base / 100.0);
        lstsol(i, column) = cur;
        mstsol(i, column, kmstsl) = static_cast<float>(value);
      }
    } else if (euler) {
      mstsol(i, column, kmstsl) = cur + s;
    } else {
      const double prev = lstsol(i, column);
      const double value = leapfrog ? 2.0 * step + prev : 0.5 * ((double{cur} + prev) + step);
      lstsol(i, column) = cur;
      mstsol(i, column, kmstsl) = static_cast<float>(value);
    }
  };
  const auto remember_reached = [&](int i) {
    const float reached = euler ? mstsol(i, column, kmstsl) : mstsol(i, 1, kmstsl);
    if (reached <= -100.0f && dqinc1::scpvoc == 0) dqinc1::scpvoc = 1;
  };
  // What follows the combination of a component: the check of the arithmetic, naming the component when a
  // problem was raised, and for a percentage change the warning of zgwnch; false when the routine must stop.
  const auto check_component = [&](int bvcno, int component, int i, char type, double base, double step,
                                   int& warned) {
    // What is remembered is qvapsc's fatal-found: a problem that the run keeps as a warning has been reported
    // and left its "W-" status, and does not fail the combination at its end, or warnings would end the run
    // as if they were fatal.
    if (qvapsc(false, component_namer(bvcno, component), "while combining multistep solutions", "  for",
               status)) {
      problem = true;
    }
    if (routine.failed()) return false;
    if (type != 'p') return true;
    if (column == 1 && warned == 0) {
      zgwnch(dqinc1::bvcnam(bvcno).str(), base, step, warned, bvcno, component, status);
      if (routine.failed()) return false;
    }
    remember_reached(i);
    return true;
  };
  // The checks of the arithmetic are slow beside the combination itself, and find nothing in a sound run. So
  // the components go in runs of up to kRun without them, stopping at a component that zgwnch warns about:
  // the flags are sticky, so when none is raised at the end of a run, none was after any of its components,
  // and each check would have found nothing. When one is raised, the run's results, the flags and the
  // remembered state are put back as they were at its start, and its components are done again one by one
  // with their checks, which then see and report just what they would have. An integer overflow of an earlier
  // formula counts as raised: its flag stays up, with problems as warnings, and zgwnch reports it each time
  // it weighs a component.
  constexpr int kRun = 256;
  std::array<float, kRun> kept_results{}, kept_last{};
  int i = 0;
  for (int bvcno = 1; bvcno <= dqinc1::numbvc; ++bvcno) {
    const char type = dqinc1::bvctp(bvcno);
    const int components = dqinc1::bvcncp(bvcno);
    int warned = 0;  // at most one warning per variable and pass
    if (type == 'n') {
      for (int component = 1; component <= components; ++component) {
        ++i;
        mstsol(i, column, kmstsl) = fulsol(i);
      }
      continue;
    }
    if (type != 'p' && type != 'c') {
      if (components < 1) continue;
      ++i;
      // The component's step and running values are read before its type is looked at, as for every other
      // component, so that a position outside the results stops the run here as it would there.
      static_cast<void>(fulsol(i));
      static_cast<void>(mstsol(i, column, kmstsl));
      qvto1(R"(\n Combining solutions for variables of\n%s)", "  unspecified type is not yet implemented.", 0,
            status);
      if (routine.failed()) return;
      return routine.fail("E-Not implemented");
    }
    for (int first = 1; first <= components;) {
      const int last = std::min(components, first + kRun - 1);
      const int first_i = i + 1;
      for (int k = 0; k <= last - first; ++k) {
        kept_results[static_cast<std::size_t>(k)] = mstsol(first_i + k, column, kmstsl);
        if (!euler) kept_last[static_cast<std::size_t>(k)] = lstsol(first_i + k, column);
      }
      std::fexcept_t kept_flags;
      std::fegetexceptflag(&kept_flags, FE_ALL_EXCEPT);
      const int kept_scpvoc = dqinc1::scpvoc;
      int component = first;
      bool warns = false;
      double base = 0.0, step = 0.0;
      for (; component <= last; ++component) {
        combine(++i, type, base, step);
        if (type != 'p') continue;
        if (column == 1 && warned == 0 && zgwnch_warns(base, step)) {
          warns = true;
          break;
        }
        remember_reached(i);
      }
      const int end = warns ? component : last;  // the last component combined
      if (qvaprb(false).empty() && !qvbas1::intarithproblem) {
        // The component that zgwnch warns about gets its check, which finds nothing, and its warning.
        if (warns && !check_component(bvcno, component, i, type, base, step, warned)) return;
        first = end + 1;
        continue;
      }
      for (int k = 0; k <= end - first; ++k) {
        mstsol(first_i + k, column, kmstsl) = kept_results[static_cast<std::size_t>(k)];
        if (!euler) lstsol(first_i + k, column) = kept_last[static_cast<std::size_t>(k)];
      }
      std::fesetexceptflag(&kept_flags, FE_ALL_EXCEPT);
      dqinc1::scpvoc = kept_scpvoc;
      i = first_i - 1;
      for (component = first; component <= end; ++component) {
        combine(++i, type, base, step);
        if (!check_component(bvcno, component, i, type, base, step, warned)) return;
      }
      first = end + 1;
    }
  }
  if (problem) return routine.fail("E-Arithmetic problem encountered during routine ZGCBSL");
}

}  // namespace

void zgwnch(std::string_view name, double base, double step, int& warned, int bvcno, int component,
            Status& status) {
  const Routine routine("ZGWNCH", status);
  if (warned == 0 && zgwnch_warns(base, step)) {
    warned = 1;
    // The texts of the warning are made on the heap: no memory for them is this routine's allocation failure.
    with_work_arrays(routine, [&] {
      const std::string trimmed_name{trimmed(name)};
      qvto2(R"( \%\%WARNING. Should "%t" be %s?)", R"(\x)", trimmed_name,
            "a \"Variable (Change)\" in the Zuvel file", 0, 0, status);
      if (routine.failed()) return;
      // The component is named by the name given, with its element names in quotes.
      const std::string text = qvcta2(name, backsolved_sets(bvcno), component, ",", true, status);
      if (routine.failed()) return;
      qvto1("  [Warning generated from results for %t.]", text, 0, status);
      if (routine.failed()) return;
      count_warning();
      status = concat("W-Should ", FixedText<15>(name).view(), " be a Change variable?");
    });
    if (routine.failed()) return;
  }
  qvaprw("while checking solutions in subroutine ZGWNCH", " ", status);
  routine.trace();
}

void zgcbsl(int column, const PassContext& context, Status& status) {
  const Routine routine("ZGCBSL", status);
  qvaprw(kContextBefore, " ", status);
  if (routine.failed()) return;
  const bool redo = cplog2.redo_step;
  const bool euler = method_is("euler");
  if (redo && !euler) return routine.internal_error("E-Expect CPRDOS false except for Euler");
  // A column outside 1 to nsubto + 1 would be read and written outside the running results: it can only come
  // from a fault of the program, so it is refused at once, by name, before any result is changed.
  if (column < 1 || column > dqinc5::nsubto + 1) return routine.internal_error("E-Unexpected results column");
  const int kmstsl = zgpf1.kmstsl;
  // The pass shown, not zgpf1.kpass, which stays the same in the Newton correction passes after an Euler
  // step: a correction after the first step adds to that step's result, where the copy of a first pass would
  // put the correction in its place. Newton's method comes only with the Euler method, so the test of the
  // Gragg extra pass below sees the same number as zgpf1.kpass.
  const int kpass = context.kpass;
  auto& mstsol = dqinc5::mstsol;
  auto& lstsol = dqinc5::lstsol;
  const auto& fulsol = dqinc5::fulsol;

  if (kpass == 1) {
    if (kmstsl == 1) {
      dqinc5::tbcol = static_cast<int>(inttot(dqinc1::numbvc, dqinc1::bvcncp, status));
      if (routine.failed()) return;
    }
    for (int i = 1; i <= dqinc5::tbcol; ++i) mstsol(i, column, kmstsl) = fulsol(i);
    if (method_is("gragg") || method_is("midpt")) {
      for (int i = 1; i <= dqinc5::tbcol; ++i) lstsol(i, column) = 0.0f;
    }
  } else {
    // The reports of the combination make their texts on the heap (the name of a component whose combination
    // raised a problem, the warning of zgwnch): no memory for them is this routine's allocation failure.
    with_work_arrays(routine, [&] { combine_later_pass(column, kmstsl, kpass, euler, redo, routine); });
    if (routine.failed()) return;
  }
  qvaprw(kContextAfter, " ", status);
  routine.trace();
}

}  // namespace yarv
