// The loop over the calculations of an attempt.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpdbl3.h"
#include "frame/common/cplog2.h"
#include "frame/common/mslave.h"
#include "frame/common/orsng.h"

namespace yarv::driver {
namespace {

void count_passes(const Run& run) {
  const bool solving = run.actions.equations && simulating();
  dqinc1::isextp = solving && run.plan.extrapolating && zgpf1.kmstsl == run.plan.ncalc && !zgpostsim1.postsim;
  zgpf1.npass = 1;
  // Without extrapolation the one calculation past NMSTSL is the closing pass (NMSTSL = 1, KMSTSL = 2):
  // begin_calculation makes none after it.
  if (!solving || combining_pass()) return;
  zgpf1.nsteps = dqinc5::mstsl(zgpf1.kmstsl);
  zgpf1.npass = method_is("gragg") ? zgpf1.nsteps + 1 : zgpf1.nsteps;
}

void report_calculation_times(Run& run) {
  // Two descriptions disagree on whether this line needs the report of processor times: the end of a
  // calculation's own edge cases print no elapsed time without it, its order of work only asks for
  // repmastservelapsed. We follow the order of work, as the line of the time up to the first solve and the
  // start of this clock do: both are tied to repmastservelapsed alone, and the two times show what servants
  // would save, which "CPU = no ;" does not ask to hide.
  if (simulating() && !dqinc1::isextp && !mslave::isslave && run.repmastservelapsed) {
    // Two pieces of the caption, so two lines: the part of the work, then the calculation and the time.
    const std::string part =
        concat("Elapsed time ", mslave::ismaster ? "for master " : "", "to do after-first-LU-decomp part");
    const std::string calculation = concat(" of this ", qvaitc(zgpf1.npass), "-pass calculation is:");
    qvrelaps({part, calculation}, run.timers.after_first_lu.clock, errmes);
    check(run);
  }
  const float now = qvcpu();
  if (dqinc1::isextp || !zgpf1.report_cpu) return;
  const Timer& timer = run.timers.calculation;
  say(run, "[CPU for all of this %i-step calculation is %r seconds.]", zgpf1.nsteps, now - timer.cpu);
  report_elapsed(run, concat("Elapsed time for all this ", qvaitc(zgpf1.nsteps), "-step calculation is:"),
                 timer);
}

}  // namespace

Phase begin_calculation(Run& run) {
  // Modified equations have cut the attempt short.
  if (orsng.modified && zgpf1.kmstsl > run.plan.ncalc) return Phase::next_calculation;
  // No calculation follows the closing pass. An approximate complementarity run that is the whole simulation
  // keeps the number of calculations asked for, but it is one Euler calculation and its closing pass: a later
  // calculation would take its steps from one that the approximate run does not make (or from past the
  // third), and would write the cumulative solution again.
  if (zgpf1.kmstsl > zgpf1.nmstsl + 1) return Phase::next_calculation;
  run.timers.calculation = Timer::started();
  count_passes(run);
  run.context.npass = zgpf1.npass;
  // Cleared once a calculation, not at each pass that the test for another pass starts: no ordinary pass
  // follows the extra pass of debug switch 161, and were one to follow, the flag still set keeps the
  // calculation to one extra pass.
  run.extra_pass = false;

  const bool preliminary = zgpf1.kmstsl == 1 && first_attempt(run) && zgprei.dopre && !cplog1.accurate_run;
  if (cplog2.variable_steps) {
    cpdbl3.step_length = cpdbl2.cpslen = 1.0 / zgpf1.nsteps;
    // Only the run's first approximate calculation has a preliminary pass, but each needs its first step's
    // end: the update takes the step that reaches 1 for the last one, and without this the first step of a
    // later approximate run could never be its last.
    if (cplog1.approx_run && zgpf1.kmstsl == 1 && cpdbl2.done_after == 0.0) cpdbl2.done_after = cpdbl2.cpslen;
  }
  zgpf1.kpass = run.context.kpass = preliminary ? -1 : 0;
  return Phase::next_pass;
}

Phase end_calculation(Run& run) {
  if (simulating() && !dqinc1::isextp && !zgpostsim1.postsim) {
    YARV_CALL(zgcshs("endmstsl", run.step.fractions, errmes));
  }
  report_calculation_times(run);
  if (!mslave::isslave || zgpf1.kmstsl != mslave::thisslavekmstsl) return Phase::next_calculation;
  YARV_CALL(zgwslo(errmes));
  run.step.fractions.done = run.step.fractions.end = 1.0;
  return Phase::final_reports;
}

Phase next_calculation(Run& run) {
  return zgpf1.kmstsl++ == run.attempt.calculations ? Phase::end_attempt : Phase::begin_calculation;
}

}  // namespace yarv::driver
