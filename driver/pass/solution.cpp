// Having the equation system of a step solved, and what a failed solve leads to.
#include <algorithm>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cplog2.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/nwnz.h"
#include "frame/common/orsng.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

void give_up_coefficient_memory(Run& run) {
  if (zgmemwf::csshm && simulating()) {
    YARV_CALL(zgrwcv('w', 'u', zgun1.uwun, run.setup.names.uwk, errmes));
    YARV_CALL(yarv_c6::ssdaac());
  } else if (zgmemwf::nzshm && run.actions.equations_without_simulation) {
    // Two routines' descriptions disagree on when the coefficients go without their values being kept: one
    // says in a run that saves an Equations file, the other in a run that builds its equations without
    // solving them. We follow the second: a run that solves the step reads the coefficients again in its
    // backsolves and updates, and nothing here would give them back.
    YARV_CALL(yarv_c6::ssdaac());
  }
}

void take_memory_back(Run& run, const LhsSizes& before_solve) {
  if (zgmemwf::nzshm) {
    zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
    zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
    YARV_CALL(zgmnz::allmnz("d", before_solve.mmnz, before_solve.mmnz1, errmes));
  }
  if (zgmemwf::csshm) {
    YARV_CALL(yarv_c0::ssalac(true, errmes));
    YARV_CALL(zgrwcv('r', 'u', zgun1.uwun, run.setup.names.uwk, errmes));
  }
}

// Equations modified to get past a structural singularity are solved in one step, for diagnosis only.
void reduce_to_one_step(Run& run) {
  // The pass count of the messages and of the update's test for the last step goes to 1 as well: the one
  // step is the calculation's last, and its update writes the final version of the updated data (2), not the
  // version (3) of a step with others after it.
  run.context.npass = zgpf1.npass = 1;
  dqinc5::mstsl(2) = dqinc5::mstsl(3) = 0;
  run.plan.ncalc = 2;
  run.plan.extrapolating = false;
  run.step.fractions.done = 1.0;
  // The step bookkeeping of the approximate run and the corrections of the Newton run go with those runs: the
  // bookkeeping left on would add passes to the one step until its part of the approximate run was done.
  run.approximate_run = run.options.newton = cplog2.variable_steps = false;
  run.step.newton.corrections = 0;
  cplog1 = {};
}

// Returns only when a shorter subinterval may avoid the failure.
Phase after_failed_solve(Run& run) {
  if (!zgsin1.singular) pass_error_on(run);
  if (!zgrcw1.automatic_accuracy || zgpf1.kpass <= 1) {
    if (cplog1.approx_run) report_states_after_failure(run);
    pass_error_on(run);
  }
  errmes.clear();
  say(run, R"(\n (Will redo this subinterval to try to avoid %t.)\n)", "this singularity");
  run.context.range.contsi = false;
  return Phase::end_step;
}

}  // namespace

Phase solve_step(Run& run) {
  run.timers.solve = Timer::started();
  if (combining_pass()) {
    return !simulating() || zgpf1.stop_after_closure ? Phase::final_reports : Phase::backsolve;
  }

  const LhsSizes before_solve = current_lhs_sizes();
  if (!zgpostsim1.postsim) give_up_coefficient_memory(run);
  // A first step of the approximate run that is being redone has written the top already; zgssim takes a
  // second call in that run for an internal error.
  if (simulating() && first_pass_of_run(run) && nwnz.allocations == 1 && !cplog2.redo_step) {
    // The sets follow later when the post-simulation job may add to them.
    const std::string_view part = psimmod1::dopostsim ? "notstss" : "all";
    YARV_CALL(zgssim(part, run.options.ssl, run.context, run.setup, errmes));
    if (zgpf1.stop_after_closure || method_is("path")) return Phase::final_reports;
  }

  // In memory while the step is factorised and solved: the right-hand sides of the later calculations are in
  // the multi-step results, where the solve of the first step leaves their solutions, and the first step of a
  // later calculation takes its solution from there.
  fetch_results(run);
  run.step.report_memory = [&run](const StoreSizes& current, const StoreSizes& largest, Status& status) {
    const MemoryQuestion question{.equations_without_simulation = run.actions.equations_without_simulation,
                                  .use_ma48 = run.options.use_ma48,
                                  .current = {current.mmnz, current.mmnz1, current.mmnz2},
                                  .largest = {largest.mmnz, largest.mmnz1, largest.mmnz2}};
    zgtmem(question, status);
  };
  run.step.write_equations_file = zgoreq;
  run.step.read_equations_file = rdeq4;
  YARV_TRY(zgeqb(run.context, run.step, run.options, run.setup, errmes));
  if (orsng.modified && run.context.fstpas) reduce_to_one_step(run);
  if (errmes.failed()) {
    const Phase redo = after_failed_solve(run);
    take_memory_back(run, before_solve);  // the next attempt needs the coefficients again
    return redo;
  }
  if (newtrptlog.final_report_pass) {
    return psimmod1::dopostsimpass2 ? Phase::test_for_another_pass : Phase::end_postsim_job;
  }
  park_results(run);
  if (nwnz.redo) internal_error(run, "E-NWALNZ should never be set now");
  if (!simulating() || zgpf1.stop_after_closure) return Phase::final_reports;
  report_times(run, "simulation", run.timers.solve);
  take_memory_back(run, before_solve);
  return Phase::share_first_step;
}

}  // namespace yarv::driver
