// Finishing a step and deciding how the simulation goes on.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog2.h"
#include "frame/common/mslave.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

void fire_redo_hook(Run& run) {
  auto& hook = run.command_line.csiflud;
  if (!hook || !cplog4.automatic_accuracy || !last_pass_of_calculation(run)) return;
  if (hook->ksint != zgpf1.ksint || hook->kmstsl != zgpf1.kmstsl) return;
  say(run, "[CONTSI,RTSIOK set false after this KMSTSL (command line).]");
  run.context.range = {.in_range = false, .contsi = false};
  hook.reset();
}

// An SLC file that the user did not want has served once the last calculation has read its base values.
void drop_unwanted_slc_file(Run& run) {
  const bool served = run.actions.equations && !cplog1.approx_run && zgpf1.ksint == 1 &&
                      run.context.kpass == 1 && zgpf1.kmstsl == zgpf1.nmstsl && !mslave::ismaster &&
                      !zgrcw1.automatic_accuracy;
  // Two descriptions of zgslc2 disagree: the end of a step reads it as "an SLC file is produced", every other
  // one as "the user asked for no SLC file". We follow the others: read the first way, the end of the first
  // step would delete the SLC file that the user asked for.
  if (!served || !zgslc1.open || !zgslc2.unwanted) return;
  if (debg(zgdebg::keep_work_files)) {
    YARV_CALL(clseq(zgslc1.unit, "keep", errmes));
  } else {
    YARV_CALL(qviefn(0, zgslc1.unit, " Deleted new SLC file", errmes));
    YARV_CALL(clseq(zgslc1.unit, "delete", errmes));
  }
  zgslc1.open = run.setup.slc.produced = false;
}

// A debugging check for runs whose first subtotal takes in all shocks. Without subtotals there is no column
// to compare with. Like the listing, it brings back the results that wait on their work file when memory is
// shared.
void compare_total_with_first_subtotal(Run& run) {
  if (dqinc5::nsubto == 0) return;
  fetch_results(run);
  bool same = true;
  for (int row = 1; row <= dqinc5::tbcol; ++row) {
    if (dqinc5::mstsol(row, 1, 1) == dqinc5::mstsol(row, 2, 1)) continue;
    say(run, "Cum and subtotal 1 differ in position %i.", row);
    same = false;
  }
  if (!same) fail(run, "E-cum and subtotal 1 different");
  park_results(run);
}

// True when the step has to be done again with another length.
bool check_states_after_step(Run& run) {
  if (debg(131)) list_cumulative_solution(run, "this step");
  if (debg(133)) compare_total_with_first_subtotal(run);
  process_complementarities(run, "end-step");
  if (!cplog2.variable_steps) return false;
  YARV_CALL(zgcprs(run.options.complementarity, run.step.ewk, run.context.files, errmes));
  return cplog2.redo_step;
}

void report_step_times(Run& run) {
  const float now = qvcpu();
  if (!zgpf1.report_cpu) return;
  const Timers& timers = run.timers;
  say(run, R"( [CPU for update is %r seconds.]\x\n [CPU for step %i is %r seconds.])",
      now - timers.update.cpu, run.context.kpass, now - timers.pass.cpu);
  report_elapsed(run, " Elapsed time for update is:", timers.update);
  const std::string pass = qvpitc(run.context.kpass, errmes);
  check(run);
  report_elapsed(run, concat(" Elapsed time for step ", pass, " is:"), timers.pass);
}

Phase abandon_attempt(Run& run) {
  if (mslave::isslave) {
    YARV_CALL(zgcmsf("outrange", errmes));
    return Phase::finish;
  }
  if (cplog1.approx_run) {
    zgrcw1.automatic_accuracy = cplog4.automatic_accuracy;
    cplog1.approx_run = false;
  }
  return Phase::end_attempt;
}

bool approximate_run_finished() {
  return cplog2.variable_steps ? cpdbl2.done_before == 1.0 : zgpf1.kpass == zgpf1.npass;
}

// A correction is a pass of its own, within the same Euler step.
bool start_newton_correction(Run& run) {
  NewtonPass& newton = run.step.newton;
  if (newton.mode == 'n') {
    if (newton.corrections < 1) internal_error(run, "E-Expect NEWTCA > 0");
    --newton.corrections;
  }
  if (newton.corrections == 0) return false;
  newton.mode = 'n';
  // The pass of corrections needs no count of its own set back to 0: zgnewt, which settles the corrections
  // of a step, is not asked again until this step's corrections are all made (settle_newton_correction).
  newton.euler_step = false;
  say(run, R"(\n  ---> Beginning %t %i after %i Euler steps.)", "Newton correction step number",
      run.step.newton_corrections_made + 1, zgpf1.kpass);
  ++run.context.kpass;
  return true;
}

}  // namespace

Phase end_step(Run& run) {
  const RangeFlags& range = run.context.range;
  if (range.contsi) fire_redo_hook(run);
  if (range.contsi) {
    // Two descriptions of when the Data Work file is written disagree: the writer's own names the method,
    // the simulation and a pass that is not the last; the end of a step asks as well that the simulation
    // goes on. We follow the end of a step: a subinterval to be redone has no next pass to keep values for.
    if (is_two_point_method(dqinc1::method) && simulating() && run.context.kpass < run.context.npass) {
      YARV_CALL(zgwdwk(run.setup, errmes));
    }
    drop_unwanted_slc_file(run);
    if (cplog1.approx_run && check_states_after_step(run)) return Phase::begin_pass;
  }
  if (dqcomp::numcp > 0 && last_pass_of_calculation(run) && !provisional_run()) {
    YARV_CALL(zgucm567(zgpf1.kmstsl, errmes));
  }
  if (zgmemwf::vcshm) YARV_CALL(yarv_v4::ssdavc());
  if (mslave::ismaster && cplog4.automatic_accuracy && !range.contsi) stop_servants_for_redo(run);
  YARV_CALL(zgcdf('u', run.data_files, run.context.files, run.attempt.verdict.accepted, errmes));
  report_step_times(run);

  if (!range.contsi) return abandon_attempt(run);
  if (provisional_run() && approximate_run_finished()) return Phase::end_subinterval;
  // The Newton corrections of the step come before an updated value out of range ends the run.
  if (!mslave::isslave && start_newton_correction(run)) return Phase::begin_pass;
  if (!range.in_range) fail_on_updated_value(run);
  return Phase::test_for_another_pass;
}

void fail_on_updated_value(Run& run) {
  // Two routines' descriptions disagree on the order of these two texts: the end of a step's own writes the
  // pointer to the earlier "test that updated value" messages first and the verdict after it, in one call of the
  // writer of two texts; the range checks' own puts the verdict first, as the endings for initial and for
  // extrapolated values, written elsewhere, do. We follow the end of a step's, which gives the call itself: a
  // LOG searched for this pair finds it unchanged.
  qvto2(R"(\n (See the earlier message(s) referring to %s.))",
        R"(\n Updated values of at least one coefficient are \n%s.)", R"("test that updated value")",
        "  not in the required range", 0, 0, errmes);
  check(run);
  fail(run, "E-Updated value out of range");
}

}  // namespace yarv::driver
