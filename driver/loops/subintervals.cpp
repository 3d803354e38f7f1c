// The loop over subintervals and, within each, the loop over attempts.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/fqwens.h"
#include "frame/common/mslave.h"
#include "frame/common/orsng.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgsin1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

// Under automatic accuracy a subinterval that ends this close to 1 is the last.
constexpr double nearly_finished = 0.9999995f;

void set_equal_fractions(SubintervalFractions& fractions) {
  const double count = zgpf1.nsubint;
  fractions.done = (zgpf1.ksint - 1) / count;
  fractions.length = 1.0 / count;
  // Two descriptions of the loop disagree on the post-simulation job's turn, the only one with KSINT past
  // NSUBINT: one gives it the end fraction KSINT/NSUBINT, above 1; the other leaves the end fraction as the last
  // subinterval left it, exactly 1. We follow the second: the job works on the data at the end of the whole
  // simulation, and no fraction of the simulation is past its end.
  if (zgpf1.ksint <= zgpf1.nsubint) fractions.end = zgpf1.ksint / count;
}

void foresee_last_subinterval(SubintervalFractions& fractions) {
  const bool last = fractions.end >= nearly_finished;
  if (last) fractions.end = 1.0;
  zgpf1.nsubint = last ? zgpf1.ksint : zgpf1.ksint + 1;
}

void free_updated_value_copies() {
  dqinc7::ucmemud5.release();
  dqinc7::ucmemud6.release();
  dqinc7::ucmemud7.release();
  // Two descriptions disagree: the extrapolation of the updated values has the extrapolated values freed
  // at the start of every attempt, the main program's order not in the post-simulation job. The main
  // program's is followed: the complementarity summary of the whole simulation, made after that job, reads
  // the extrapolated values of the last subinterval, which the job's own attempt would otherwise free.
  if (!zgpostsim1.postsim) dqinc7::ucmemextrap.release();
}

bool updated_data_wanted(const Run& run) {
  if (run.plan.extrapolating) return run.actions.final_updates || zgpf1.ksint < zgpf1.nsubint;
  return run.actions.final_updates && zgpf1.nmstsl == 1 && !provisional_run();
}

void produce_updated_data(Run& run) {
  // Two descriptions of this call disagree: the extrapolation of the updated values puts it after the
  // calculations of every subinterval, the main program's order only where updated data are produced. The main
  // program's is followed. They part only where no updated data are written, and the accurate run, which judges
  // the states of the complementarities at the end of each subinterval, always writes them: it comes only after an
  // approximate run, and zgpop refuses "nud = yes" when that is wanted.
  if (dqcomp::numcp > 0) YARV_CALL(zgucmext(errmes));
  YARV_CALL(zgudex(run.data_files, run.options, run.context, update_extrapolation(), errmes));
  // An extrapolated value out of range is no success. Under automatic accuracy it leads to a shorter
  // subinterval instead.
  if (!run.context.range.in_range && !zgrcw1.automatic_accuracy) fail_on_updated_value(run);
  if (run.context.range.contsi && cplog4.automatic_accuracy && run.command_line.csifludexsi == zgpf1.ksint) {
    say(run, "[CONTSI,RTSIOK set false after ZGUDEX (command line).]");
    run.context.range = {.in_range = false, .contsi = false};
    run.command_line.csifludexsi.reset();
  }
}

void judge_accuracy(Run& run) {
  SubintervalFractions& fractions = run.step.fractions;
  if (simulating() && run.context.range.contsi) {
    YARV_CALL(zgface("endint", errmes));
    if (zgpf1.nmstsl == 3 && !mslave::isslave) YARV_CALL(zgcshs("endint", fractions, errmes));
  }
  if (zgrcw1.automatic_accuracy) {
    const bool usable = run.context.range.in_range && run.attempt.states_usable && !zgsin1.singular;
    // A subinterval of the method "path" is accepted when its results can be used.
    YARV_CALL(run.attempt.verdict = zgacok(run.context.kattmp, usable, usable, run.setup.accuracy,
                                           run.command_line.forced_rejections, fractions, errmes));
  } else if (!orsng.modified) {
    fractions.done = fractions.end;
  }
  if (several_subintervals()) {
    if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgarmv(true, errmes));
    YARV_CALL(zgcrmv(run.attempt.verdict, fractions, errmes));
    if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgwdmv(errmes));
  }
}

// The first step of the next attempt has the same left-hand side, so its factorisation can serve again.
void reuse_first_step(Run& run) {
  if (debg(74) || run.attempt.nonzeros > zgmnz::mmnz || run.approximate_run) return;
  run.step.reuse_first_step = true;
  run.step.ewk.strhs = false;
  run.step.ewk_written = run.attempt.ewk_wanted;
  if (zgmemwf::nzshm) YARV_CALL(zgmnz::allmnz2("d", zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2, errmes));
}

}  // namespace

Phase begin_subinterval(Run& run) {
  ++zgpf1.ksint;
  const bool automatic = zgrcw1.automatic_accuracy;
  const bool skipped = mslave::isslave && mslave::thisslaveksint != zgpf1.ksint;
  if ((automatic || zgpf1.nsubint > 1) && !cplog1.approx_run && !zgpostsim1.postsim && !skipped) {
    say(run, R"(\n +++>  Beginning subinterval number %i.)", zgpf1.ksint);
  }
  if (!automatic) set_equal_fractions(run.step.fractions);
  run.step.reuse_first_step = run.step.ewk_written = false;
  run.step.ewk.strhs = run.attempt.ewk_wanted =
      automatic && !debg(74) && !(zgpf1.ksint == 1 && run.actions.equations_without_simulation);
  run.attempt.nonzeros = 0;
  return Phase::begin_attempt;
}

Phase begin_attempt(Run& run) {
  ++run.context.kattmp;
  run.attempt.warnings_at_start = fqwens.count;
  free_updated_value_copies();
  if (const auto jump = servant_checks_before_attempt(run)) return *jump;
  if (zgrcw1.automatic_accuracy) foresee_last_subinterval(run.step.fractions);
  run.context.subinterval.silen = run.step.fractions.length;
  run.context.range = {};
  run.attempt.states_usable = true;
  if (!zgpostsim1.postsim) choose_complementarity_run(run);
  run.timers.subinterval = Timer::started();
  if (zgmemwf::udcshm) YARV_CALL(yarv_u4::ssdauc());
  if (zgpostsim1.postsim) zgpf1.nmstsl = 1;
  run.attempt.calculations = run.plan.ncalc;
  zgpf1.kmstsl = 1;
  return run.attempt.calculations < 1 ? Phase::end_attempt : Phase::begin_calculation;
}

Phase end_attempt(Run& run) {
  // An attempt that was given up part-way has left nothing to extrapolate.
  const bool abandoned = !run.context.range.contsi;
  if (!abandoned) {
    if (updated_data_wanted(run)) {
      produce_updated_data(run);
    } else {
      // No updated data, so no accuracy of them: what the update of an earlier subinterval counted would be
      // reported and judged as this one's.
      updated_data_accuracy::all = {};
    }
  }
  // Also without updated data, an abandoned attempt has no end-of-subinterval states to summarise: it stopped
  // part-way, before all its calculations had left their values, and it is redone (or the run stops below).
  if (cplog1.accurate_run && run.context.range.contsi) {
    YARV_CALL(zgfnlv("post", true, errmes));
    process_complementarities(run, "end-subint");
  }
  judge_accuracy(run);
  const bool automatic = zgrcw1.automatic_accuracy;
  const bool accepted = !automatic || run.attempt.verdict.accepted;
  // At the minimum length zgacok may accept an inaccurate subinterval, but this one has no results at all.
  if (abandoned && accepted) fail(run, "E-Unable to complete subinterval of minimum length");
  // After the extrapolation of a rejected attempt, zgcdf deletes (in the last subinterval: cuts back) the updated
  // data that zgudex wrote. An abandoned attempt was not extrapolated and has written none, and the end of its
  // last step has closed the files that it read and wrote: there is nothing to settle. Such an attempt ends at
  // its extrapolation pass when a master finds there that a servant has given up.
  if (!abandoned && dqinc1::isextp && (automatic || zgpf1.ksint > 1)) {
    YARV_CALL(zgcdf('e', run.data_files, run.context.files, accepted, errmes));
  }
  if (several_subintervals()) {
    report_times(run, concat("subinterval number ", qvaitc(zgpf1.ksint)), run.timers.subinterval);
  }
  if (accepted) {
    if (automatic) run.nwensalloksubint += fqwens.count - run.attempt.warnings_at_start;
    return Phase::end_subinterval;
  }
  say(run, R"(\n +++>  Redoing subinterval number %i.)", zgpf1.ksint);
  reuse_first_step(run);
  return Phase::begin_attempt;
}

Phase end_subinterval(Run& run) {
  if (run.approximate_run && cplog1.approx_run) {
    if (cplog7.no_accurate_run) return Phase::end_simulation;
    hand_over_to_accurate_run(run);
    --zgpf1.ksint;
    --run.context.kattmp;
    return Phase::begin_subinterval;
  }
  return run.step.fractions.done < 1.0 ? Phase::begin_subinterval : Phase::end_simulation;
}

Phase end_simulation(Run& run) {
  // With a fixed number of subintervals the last combining pass has written the solution already.
  if (cplog4.automatic_accuracy || method_is("path")) write_cumulative_solution(run);
  if (simulating()) YARV_CALL(wrvctp(errmes));
  return Phase::begin_postsim_job;
}

}  // namespace yarv::driver
