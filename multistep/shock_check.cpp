// The check that shocked components moved by their shocks and exogenous ones not at all, after each
// calculation, each extrapolated subinterval and the whole simulation; and the share of the shocks that falls
// into a stretch of the simulation.
#include <cmath>
#include <numeric>
#include <vector>

#include "closure/closure.h"
#include "frame/frame.h"
#include "frame/common/cplog1.h"
#include "frame/common/shsolcheck1.h"
#include "frame/common/shsolcheck2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/accuracy.h"
#include "multistep/internal/shock_check.h"
#include "multistep/internal/pointer_lists.h"
#include "statements/statements.h"

namespace yarv {
namespace multistep {

namespace {

std::vector<float> share_shocks(int unit, std::span<const int> shocked, std::span<const char> types,
                                double start, double length, const Routine& routine) {
  Status& status = routine.status();
  std::vector<float> values;
  if (!make_work_vector(routine, values, std::max(dqinc5::mmshk, 1))) return {};
  const int count = read_shock_values(unit, "SHOC", values, routine);
  if (status.failed()) return {};
  values.resize(static_cast<std::size_t>(count));
  int handled = 0;
  for (std::size_t v = 0; v < shocked.size(); ++v) {
    for (int k = 0; k < shocked[v]; ++k) {
      // More shocked components than values: the check after the walk is made here, before a value past the
      // last is taken, with the same numbers, all the components counted against all the values read.
      if (handled >= count) {
        tsteqi(std::accumulate(shocked.begin(), shocked.end(), std::int64_t{0}), count, "E 1 150", status);
        routine.trace();
        return {};
      }
      float& shock = values[static_cast<std::size_t>(handled++)];
      const double g = shock;
      switch (types[v]) {
        case 'p': {
          const double h = g * start + 100.0;
          if (h == 0.0) {
            routine.say(R"(\n Levels value is zero before this subinterval.\x\n Error partitioning shock.)");
            if (!routine.failed()) routine.fail("E-Partition shock error");
            return {};
          }
          shock = static_cast<float>(g * length * 100.0 / h);
          break;
        }
        case 'c':
          shock = static_cast<float>(g * length);
          break;
        case 'n':
          break;
        default:
          routine.fail("E-Cannot shock this type of variable");
          return {};
      }
    }
  }
  tsteqi(handled, count, "E 1 150", status);
  if (routine.failed()) return {};
  return values;
}

}  // namespace

std::vector<float> shocks_of_stretch(int unit, std::span<const int> shocked, std::span<const char> types,
                                     double start, double length, Status& status) {
  const Routine routine("ZGCPSI", status);
  // The positioning at the shocks and the message of a zero level are made on the heap: a lack of memory for
  // them is this routine's allocation failure.
  std::vector<float> values;
  with_work_arrays(routine, [&] { values = share_shocks(unit, shocked, types, start, length, routine); });
  if (status.failed()) return {};
  return values;
}

ShockTolerances shock_tolerances(bool tight) {
  if (tight) return {.upper = 1.0000001f, .lower = 0.99999988f, .difference = 2.0e-11f};
  return {};
}

}  // namespace multistep

namespace {

constexpr double kComplete = 0.9999949932098389;
constexpr std::size_t kLineWidth = 80;
constexpr int kDebugMultiStepResults = 123;  // lists the multi-step results as they come and go

struct Lists {
  std::vector<int> counts;
  std::vector<int> list;
  int entries = 0;
};

Lists read_list(int unit, std::string_view header, const Routine& routine) {
  const int numcvc = dqinc1::numcvc;
  Lists lists;
  if (!make_work_vector(routine, lists.counts, std::max(numcvc, 1)) ||
      !make_work_vector(routine, lists.list, std::max(dqinc5::mmlist, 1))) {
    return {};
  }
  rptrd(unit, header, "ha", numcvc, dqinc1::cvcncp.slice(1, numcvc), lists.counts, lists.entries, lists.list,
        "MMLIST", routine.status());
  return lists;
}

// 'y' for every condensed component in the list, 'n' for the others.
std::vector<char> marks(std::span<const int> counts, std::span<const int> list, const Routine& routine) {
  const int numcvc = dqinc1::numcvc;
  std::int64_t total = 0;
  for (int v = 1; v <= numcvc; ++v) total += dqinc1::cvcncp(v);
  std::vector<char> marked;
  if (!make_work_vector(routine, marked, std::max<std::int64_t>(total, 1), 'n')) return marked;
  const std::vector<int> none{0};
  ssltc('y', 'n', counts, list.empty() ? std::span<const int>(none) : list, dqinc1::cvcncp.slice(1, numcvc), total,
        numcvc, marked, 1, routine.status());
  return marked;
}

std::string line_of(std::string text) {
  text.resize(kLineWidth, ' ');
  return text;
}

struct Problem {
  std::string name;
  bool shocked = false;
  bool ratio = false;
  float error = 0.0f;
  float shval = 0.0f;
  float solval = 0.0f;
};

void record(const Problem& problem, std::string_view when, int kmstsl, int ksint, const Routine& routine) {
  const bool every = zgdebg::debg(197);
  if (shsolcheck1.found && !every) {
    ++shsolcheck1.count;
    return;
  }
  const bool calculation = when == "endmstsl";
  auto& lines = shsolcheck2.lines;
  lines[0] = line_of(" %%  There was a problem accumulating the results for");
  lines[1] = line_of(concat(" ", problem.name,
                            problem.shocked ? " (which is a shocked component)." : " which is exogenous and not shocked."));
  lines[2] = line_of(concat(" This happened in subinterval number ", qvaitc(ksint), calculation ? "" : "."));
  lines[3] = line_of(calculation ? concat("    at the end of multi-step solution number ", qvaitc(kmstsl), ".") : "");
  lines[4] = line_of(problem.ratio ? " [Error reported is a ratio.]" : " [Error reported is a difference.]");
  shsolcheck1.error = problem.error;
  ++shsolcheck1.count;
  shsolcheck1.found = true;
  if (!every) return;
  for (const std::string& line : lines) {
    if (!is_blank(line)) routine.say("%t", trimmed(line));
  }
  routine.say(" [Size of error is %r.]", problem.error);
  if (problem.shocked) {
    routine.say("SHVAL=%r, SOLVAL=%r", problem.shval, problem.solval);
  } else {
    routine.say("SOLVAL=%r", problem.solval);
  }
}

// The work of zgcshs, whose trace line is the routine's.
void check_against_shocks(std::string_view action, const SubintervalFractions& fractions,
                          const Routine& routine) {
  Status& status = routine.status();
  const multistep::ShockTolerances tolerance = multistep::shock_tolerances(zgdebg::debg(198));
  const bool calculation = action == "endmstsl";
  bool complete = false;
  if (action == "endint") {
    complete = fractions.done + fractions.length >= kComplete;
  } else if (action == "end") {
    complete = true;
  } else if (!calculation) {
    return routine.internal_error({"E-Unexpected WhenCalled:", action});
  }
  const int kmstsl = zgpf1.kmstsl;
  const int ksint = zgpf1.ksint;
  const int unit = zgun1.swkun;
  const int numcvc = dqinc1::numcvc;
  const bool accurate_run = calculation && cplog1.accurate_run;

  Lists exogenous;
  Lists shocked;
  {
    const multistep::HeaderEchoOff echo_off(status);
    exogenous = read_list(unit, "OREX", routine);
    if (routine.failed()) return;
    shocked = read_list(unit, "SHCK", routine);
    if (routine.failed()) return;
  }

  // The shocks that the results must match.
  std::vector<float> shocks;
  if (complete || accurate_run) {
    if (!make_work_vector(routine, shocks, std::max(dqinc5::mmshk, 1))) return;
    const int count = read_shock_values(unit, complete ? "SHOC" : "SHCI", shocks, routine);
    if (status.failed()) return;
    shocks.resize(static_cast<std::size_t>(count));
  } else {
    const double start = calculation ? fractions.done : 0.0;
    const double length = calculation ? fractions.length : fractions.done + fractions.length;
    shocks = multistep::shocks_of_stretch(unit, shocked.counts, dqinc1::cvctp.slice(1, numcvc), start, length,
                                          status);
    if (routine.failed()) return;
  }

  // The lists in use decide which shock value belongs to which component.
  std::span<const int> use_counts = shocked.counts;
  std::span<const int> use_list = std::span<const int>(shocked.list).first(static_cast<std::size_t>(shocked.entries));
  if (accurate_run) {
    use_counts = dqinc1::shcomp.slice(1, numcvc);
    use_list = dqinc5::shlst.slice(1, dqinc5::tshlst);
  }
  const std::vector<char> is_exogenous =
      marks(exogenous.counts, std::span<const int>(exogenous.list).first(static_cast<std::size_t>(exogenous.entries)),
            routine);
  if (routine.failed()) return;
  const std::vector<char> is_shocked =
      marks(shocked.counts, std::span<const int>(shocked.list).first(static_cast<std::size_t>(shocked.entries)),
            routine);
  if (routine.failed()) return;
  const std::vector<char> is_shocked_in_use = marks(use_counts, use_list, routine);
  if (routine.failed()) return;

  // The results of a calculation are brought back from their work file for the comparison, and handed back
  // to it afterwards; debug flag 123 lists them both times.
  const bool listing = zgdebg::debg(kDebugMultiStepResults);
  if (calculation) {
    dqinc5::zgarmstsol(true, dqinc5::tbcol, listing, status);
    if (routine.failed()) return;
  }
  const auto result = [&](int position) -> float& {
    return calculation ? dqinc5::mstsol(position, 1, kmstsl) : dqinc5::endsol(position);
  };

  const int found_before = shsolcheck1.count;
  float largest = 0.0f;
  int position = 0;         // in the results vector
  int condensed_place = 0;  // among the condensed components
  int shock_number = 0;     // shocked components of the list in use so far
  int cv = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    const char state = dqinc1::vcstat(v);
    if (state == 'b') {
      position += dqinc1::ncp(v);
      continue;
    }
    if (state != 'c') continue;
    ++cv;
    // The condensed variables are those of status 'c', so there are no more of them than the table has: one more
    // is the program's fault, reported in order rather than read past the table.
    if (cv > numcvc) return routine.internal_error("E-NUMCVC problem");
    const std::string_view name = dqinc1::cvcnam(cv).trimmed();
    const bool compared = exogenous.counts[static_cast<std::size_t>(cv - 1)] > 0 && dqinc1::excmp(cv) > 0;
    for (int component = 1; component <= dqinc1::cvcncp(cv); ++component) {
      ++position;
      const auto place = static_cast<std::size_t>(condensed_place++);
      const bool shock_here = is_shocked_in_use[place] == 'y';
      if (shock_here) ++shock_number;
      if (!compared) continue;
      // The position must end at TBCOL (tested after the walk); one past it is already that fault, refused
      // before the results are read past their end.
      if (position > dqinc5::tbcol) return routine.internal_error("E-SOLSKIP/TBCOL problem");
      float& solval = result(position);
      Problem problem;
      if (is_shocked[place] == 'y') {
        // The shock of a component is found by its place among the components shocked in the list in use. A
        // component of "SHCK" that the list in use does not shock has no place there: the count of those before
        // it would pick another component's shock, or one before the first, so it is refused as the walk's fault.
        if (!shock_here || shock_number > std::ssize(shocks)) {
          return routine.internal_error("E-SHKPOS/UseTShock problem");
        }
        const float shval = shocks[static_cast<std::size_t>(shock_number - 1)];
        if (zgdebg::debg(139)) {
          routine.say("%t. %t, component %i. SHVAL=%r, SOLVAL=%r", "ZGCSHS", name, component, shval, solval);
        }
        bool failed = false;
        // Compared without regard to case, as every variable name is: the run finds the Newton variable so.
        if (!icceq2(name, "$del_Newton")) {
          // Both tests are written so that a result or shock that is not a number fails them: it matches no
          // shock, and as every comparison with it is false, a test for lying outside the bounds or for
          // exceeding the tolerance would let it pass.
          if (std::fabs(shval) >= 0.0002f) {
            const float relative = std::fabs(1.0f - solval / shval);
            largest = std::max(largest, relative);
            const float low = shval > 0.0f ? tolerance.lower * shval : tolerance.upper * shval;
            const float high = shval > 0.0f ? tolerance.upper * shval : tolerance.lower * shval;
            failed = !(solval >= low && solval <= high);
            problem = {.shocked = true, .ratio = true, .error = relative, .shval = shval, .solval = solval};
          } else {
            const float difference = std::fabs(solval - shval);
            failed = !(difference <= tolerance.difference);
            problem = {.shocked = true, .ratio = false, .error = difference, .shval = shval, .solval = solval};
          }
        }
        if (failed) {
          problem.name = zgcvac(NameTable::condensed_variable, cv, component, false, status);
          if (routine.failed()) return;
          record(problem, action, kmstsl, ksint, routine);
          if (routine.failed()) return;
        }
        if (action == "end") {
          if (zgdebg::debg(199)) {
            const std::string text = zgcvac(NameTable::condensed_variable, cv, component, false, status);
            if (routine.failed()) return;
            routine.say(R"( [%t. Overwriting ENDSOL value=%r\x\n            with Shock value=%r.])", text, solval, shval);
          }
          solval = shval;
        }
      } else if (is_exogenous[place] == 'y' && solval != 0.0f) {
        problem = {.shocked = false, .ratio = false, .error = std::fabs(solval), .solval = solval};
        problem.name = zgcvac(NameTable::condensed_variable, cv, component, false, status);
        if (routine.failed()) return;
        record(problem, action, kmstsl, ksint, routine);
      }
      if (routine.failed()) return;
    }
  }
  if (shock_number != std::ssize(shocks)) return routine.internal_error("E-SHKPOS/UseTShock problem");
  if (position != dqinc5::tbcol) return routine.internal_error("E-SOLSKIP/TBCOL problem");
  // Every entry of the list in use belongs to a variable that is partly shocked. (The reader of the lists
  // "OREX" and "SHCK" has already refused a list whose entries the counts do not take.)
  if (pointer_list_offset(numcvc + 1, dqinc1::cvcncp.slice(1, numcvc), use_counts) != std::ssize(use_list)) {
    return routine.internal_error("E-UseShLstSkip/UseTShLst problem");
  }
  if (zgdebg::debg(192)) routine.say("[%t. Maximum error SOLVAL/SHVAL from 1 is %r.]", "ZGCSHS", largest);
  if (calculation) {
    dqinc5::zgwdmstsol(dqinc5::tbcol, listing, status);
    if (routine.failed()) return;
  }
  const int found = shsolcheck1.count - found_before;
  if (found > 0) {
    routine.say(R"( [Information only. Found %i new fatal errors in routine %t.\x   On this call, WhenCalled=%t, KMSTSL=%i.])",
                found, "ZGCSHS", action, kmstsl);
  }
  routine.trace();
}

}  // namespace

void zgcshs(std::string_view action, const SubintervalFractions& fractions, Status& status) {
  const Routine routine("ZGCSHS", status);
  // The lists, the marks, the shocks, the description of a problem and the messages are built in memory
  // of this routine: a lack of it is its own allocation failure.
  with_work_arrays(routine, [&] { check_against_shocks(action, fractions, routine); });
}

}  // namespace yarv
