// Changing the model's data by the results of a step.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog2.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "generated/backsolve_update/backsolve_update.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

// While step lengths vary the number of passes is only a forecast; the last step is the one that reaches 1.
// With the steps of the approximate run kept fixed (DEBG(182)) the part completed is not kept up to date, and
// waiting for it to reach 1 would leave the updated data unwritten: the last pass is then the last step.
bool last_step(const Run& run) {
  return cplog2.variable_steps ? cpdbl2.done_after == 1.0 : last_pass_of_calculation(run);
}

// The steps of a calculation write versions 3 and 4 in turn, so that each can read what the one before wrote.
int version_to_write(const Run& run) {
  if (!last_step(run)) return run.context.kpass % 2 == 1 ? 3 : 4;
  return run.plan.extrapolating ? zgpf1.kmstsl + 4 : 2;
}

void announce_update(Run& run) {
  say(run, R"(\n (Beginning the update after pass %i of this %i-pass calculation.))", run.context.kpass,
      run.context.npass);
  stamp_time(run, "UPDATE");
  if (zgpf1.nsubint > 1) say(run, " (Subinterval %i.)", zgpf1.ksint);
  pause_for_debugging(run, "Beginning update.");
}

}  // namespace

Phase update(Run& run) {
  PassContext& context = run.context;
  run.timers.update = Timer::started();
  if (!run.actions.final_updates && zgpf1.nmstsl == 1 && last_pass_of_calculation(run)) {
    return Phase::test_for_another_pass;
  }
  if (context.fstpas) YARV_CALL(zgrlut(errmes));
  if (const auto jump = role_checks_before_update(run)) return *jump;
  announce_update(run);
  qvsefo(dqinc1::echo1);
  set_header_echo(run, dqinc1::echo1);
  context.files.wrfsno = version_to_write(run);
  // The method "path" updates only at the end of the simulation, and there only when updates are made after
  // the last step. The simulation set-up keeps no switch of its own for this, so the final-updates switch,
  // which says whether the last step updates, decides. No pass of that method reaches this test now: its run
  // ends once the first pass has written the top of the Solution file (solve_step).
  if (method_is("path") && zgrcw1.automatic_accuracy &&
      (!run.actions.final_updates || run.step.fractions.end < 1.0)) {
    return Phase::end_attempt;
  }

  YARV_CALL(zgocuf(run.data_files, context.files, errmes));
  if (zgmemwf::udcshm && run.actions.updates) YARV_CALL(yarv_u3::ssaluc(errmes));
  YARV_CALL(posfil(zgun1.axsun, "BUPD", errmes));
  // What the update groups' writes need: the updated values are written at the last step only, and not
  // while a provisional approximate run goes on. That run is the only one whose writes test WTALLS, and it
  // writes no updated values here, so the switch is off.
  context.wtupd = last_step(run) && !provisional_run();
  context.wtalls = false;
  context.range.contsi = true;
  YARV_CALL(m00029(context, errmes));
  if (context.range.contsi) YARV_CALL(m00030(context, errmes));
  return Phase::end_step;
}

}  // namespace yarv::driver
