// How fast each result moves from one subinterval to the next: the rates of movement kept after each step, the
// check after each subinterval and the warnings at the end of the run.
#include <cmath>

#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/accuracy.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// A subinterval whose largest rate exceeds this many times the earlier average is a convergence problem.
constexpr float kProblemRatio = 20.0f;

// The name of the component at position `i` of the results vector.
std::string component_at(int i, const Routine& routine) {
  int before = 0;
  for (int b = 1; b <= dqinc1::numbvc; ++b) {
    const int components = dqinc1::bvcncp(b);
    if (i <= before + components) {
      return zgcvac(NameTable::backsolved_variable, b, i - before, false, routine.status());
    }
    before += components;
  }
  routine.internal_error("E-I,BVC problem");
  return {};
}

}  // namespace

void zgsmv(const PassContext&, const SubintervalFractions& fractions, Status&) {
  const int steps = zgpf1.nsteps;
  const int step = zgpf1.kpass;
  // Neither a calculation without steps, which has no step to divide the subinterval into, nor a pass that is
  // none of its steps (the preliminary pass is pass 0) has the movement of a step to record. A rate needs a step
  // of some length: the tests of h keep a division by zero from putting an infinity or NaN into the rates and
  // into their average, which a step of no length after others of no length would otherwise make 0 / 0.
  if (steps < 1 || step < 1) return;
  const auto h = static_cast<float>(fractions.length / steps);
  const bool first = zgpf1.kmstsl == 1 && step == 1;
  const float bracket = static_cast<float>(zgpf1.kmstsl - 1) + static_cast<float>(step - 1) / static_cast<float>(steps);
  const auto covered = static_cast<float>(fractions.length * static_cast<double>(bracket));
  for (int i = 1; i <= dqinc5::tbcol; ++i) {
    const float rate = h > 0.0f ? std::fabs(dqinc5::fulsol(i) / h) : 0.0f;
    if (first) {
      dqinc5::mvmaxc(i) = rate;
      dqinc5::mvmeac(i) = rate;
      dqinc5::mvxtpc(i) = ' ';
      if (zgpf1.ksint == 1) dqinc5::mvsint(i) = 0;
      continue;
    }
    dqinc5::mvmaxc(i) = std::max(dqinc5::mvmaxc(i), rate);
    if (h > 0.0f) dqinc5::mvmeac(i) = (h * rate + dqinc5::mvmeac(i) * covered) / (h + covered);
  }
}

namespace {

void check_movements(const AccuracyVerdict& verdict, const SubintervalFractions& fractions,
                     const Routine& routine) {
  const bool automatic = zgrcw1.automatic_accuracy;
  if (zgpf1.ksint == 1) {
    for (int i = 1; i <= dqinc5::tbcol; ++i) dqinc5::mvmeap(i) = dqinc5::mvmeac(i);
  } else {
    // A rejected subinterval will be redone: it leaves nothing behind.
    if (automatic && !verdict.accepted && !verdict.must_stop) return;
    for (int i = 1; i <= dqinc5::tbcol; ++i) {
      if (dqinc5::mvxtpc(i) == 'b' && dqinc5::mvmaxc(i) > kProblemRatio * dqinc5::mvmeap(i)) {
        const std::string name = component_at(i, routine);
        if (routine.failed()) return;
        routine.say(R"( \%\%Convergence problem with %t.)", name);
        routine.say("  [This subinterval moved by %r. Previous average is %r.]", dqinc5::mvmaxc(i),
                    dqinc5::mvmeap(i));
        if (routine.failed()) return;
        dqinc5::mvsint(i) = zgpf1.ksint;
      }
      const double covered = fractions.done + fractions.length;
      // Nothing covered yet would divide by zero; the average then stays as it is.
      if (covered > 0.0) {
        dqinc5::mvmeap(i) = static_cast<float>((static_cast<double>(dqinc5::mvmeap(i)) * fractions.done +
                                                static_cast<double>(dqinc5::mvmeac(i)) * fractions.length) /
                                               covered);
      }
    }
  }
  if (automatic && verdict.must_stop) routine.fail("E-Insufficient accuracy");
}

void warn_of_movements(const Routine& routine) {
  Status& status = routine.status();
  bool listed = false;
  for (int i = 1; i <= dqinc5::tbcol; ++i) {
    if (dqinc5::mvsint(i) <= 0) continue;
    if (!listed) {
      routine.say(
          R"(\%\%WARNING. One or more convergence problems have %s;\x\n search for '\%\%Convergence problem' in your log %s.)",
          "been reported", "file to see them");
      if (routine.failed()) return;
      listed = true;
    }
    const std::string name = component_at(i, routine);
    if (routine.failed()) return;
    routine.say(R"( \%\% %t in subinterval number %i.)", name, dqinc5::mvsint(i));
    if (routine.failed()) return;
  }
  if (listed) status = "W-Convergence problems";
}

}  // namespace

// The names of the components and the lines about them are made on the heap: memory refused for them ends
// either routine as its own allocation failure, reported with its trace.
void zgcrmv(const AccuracyVerdict& verdict, const SubintervalFractions& fractions, Status& status) {
  const Routine routine("ZGCRMV", status);
  with_work_arrays(routine, [&] { check_movements(verdict, fractions, routine); });
}

void zgwmve(Status& status) {
  const Routine routine("ZGWMVE", status);
  with_work_arrays(routine, [&] { warn_of_movements(routine); });
}

}  // namespace yarv
