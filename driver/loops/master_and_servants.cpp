// The points of the loops at which a master and its servants divide the work and watch each other.
#include <cmath>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/mslave.h"

namespace yarv::driver {
namespace {

// How a servant's window is shown, on systems that give it one.
constexpr int window_minimised = 7;
constexpr int window_maximised = 3;

bool told_to_stop(Run& run) {
  bool stop = false;
  YARV_CALL(stop = zgslst(errmes));
  return stop;
}

void wait_for_servants(Run& run) {
  YARV_CALL(zgmwsf(run.repmastservelapsed, run.master_jump, run.context.range, errmes));
}

// True when a servant has stopped, so that the master must abandon its step.
bool servant_gave_up(Run& run, bool results_needed) {
  MasterJump& jump = run.master_jump;
  YARV_CALL(zgmsse(jump, run.context.range, errmes));
  if (jump.wanted || results_needed) wait_for_servants(run);
  if (!jump.wanted) return false;
  // The word is 10 characters: the label it sends the master to, at its start. Two routines' descriptions
  // disagree on the word that a look before an update accepts: "8260" blank-filled, against a word that
  // begins with "8260" before a pass. We follow the look before a pass in both places, which share this test:
  // the only word that a servant's stop request gives is "8260", which both accept.
  if (!jump.masterjumpsto.starts_with(jump_to_end_of_step)) {
    internal_error(run, concat("E-Unexpected MasterJumpsTo:", padded(jump.masterjumpsto, 10)));
  }
  jump.wanted = false;
  return true;
}

std::optional<Phase> servant_checks_before_pass(Run& run) {
  if (zgprei.prelim) return {};
  if (zgpf1.ksint != mslave::thisslaveksint) {
    say(run,
        R"(Is a servant, only doing subinterval number %i.\x\n So are skipping rest of subinterval number %i.)",
        mslave::thisslaveksint, zgpf1.ksint);
    return Phase::begin_subinterval;
  }
  if (zgpf1.kmstsl < mslave::thisslavekmstsl) return Phase::next_calculation;
  if (zgpf1.kmstsl > mslave::thisslavekmstsl)
    internal_error(run, "E-Should not get here with servant program");
  pause_for_debugging(run, concat("Is servant doing KMSTSL=", qvaitc(zgpf1.kmstsl), "."));
  // Two routines disagree here: the protocol of master and servants has a servant look for the master's stop
  // at the start of every pass, the pass loop only after the pause of debug switch 142. We follow the pass
  // loop, which makes the call: without the switch the look before each update (role_checks_before_update)
  // finds the master's word before any result of the pass is kept.
  if (debg(142) && told_to_stop(run)) return Phase::final_reports;
  return {};
}

std::optional<Phase> master_checks_before_pass(Run& run) {
  pause_for_debugging(run, "Is master.");
  const bool combining = zgpf1.kmstsl == run.plan.ncalc;
  if (servant_gave_up(run, combining)) return Phase::end_step;
  // The servants have no part in an approximate complementarity run or in the post-simulation job: the master
  // neither skips those passes nor reads results that no servant has made.
  if (cplog1.approx_run || zgpostsim1.postsim) return {};
  if (combining) {
    for (int k = 1; k <= zgpf1.nmstsl; ++k) {
      if (mslave::dokmstslbyslave[k]) YARV_CALL(zgrslo(k, errmes));
    }
    return {};
  }
  // The first step of calculation 1 is solved for all calculations at once, so the master always does it.
  const bool first_step = zgpf1.kmstsl == 1 && run.context.kpass <= 1;
  if (mslave::dokmstslbyslave.at(zgpf1.kmstsl) && !first_step) return Phase::next_calculation;
  return {};
}

void start_servants(Run& run) {
  for (int k = 1; k <= max_calculations; ++k) {
    if (mslave::dokmstslbyslave[k]) YARV_CALL(qvdfld(mslave::slaveworkdir[k]));
  }
  YARV_CALL(zgwfsl(run.context, run.step, run.options, run.setup, errmes));
  // Besides the master's "-aa" and "-tr", its "-nrp": a servant reuses the pivots that its master writes, and
  // a master told not to reuse them writes none.
  const ServantLaunch launch{.window_state = debg(179) ? window_maximised : window_minimised,
                             .automatic_accuracy = run.command_line.overrides.automatic_accuracy,
                             .transpose = run.command_line.transpose,
                             .no_pivot_reuse = run.command_line.no_pivot_reuse};
  for (int k = 1; k <= max_calculations; ++k) {
    if (!mslave::dokmstslbyslave[k]) continue;
    YARV_CALL(zgstsl(k, launch, errmes));
    mslave::doingkmstslbyslave[k] = true;
  }
}

void take_over_job(Run& run) {
  YARV_CALL(zgrjsl("rest", run.servant_job, errmes));
  // The servant solves with the routines of its master, which may have been chosen on the master's command line
  // ("-m28"), which a servant is not given: the pivots that it reuses are those that the master left.
  run.options.use_ma48 = run.servant_job.use48;
  run.step.fractions = run.servant_job.fractions;
  run.context.subinterval.silen = run.step.fractions.length;
  YARV_CALL(zgpshk(run.context, run.step, errmes));
  double checksum = 0.0;
  for (const float value : dqinc5::cumcol.slice(1, dqinc1::totrow)) checksum += std::abs(value);
  run.step.prev_sum_abs = static_cast<float>(checksum);
}

}  // namespace

void pause_for_debugging(Run& run, std::string_view prompt) {
  if (!debg(142) || !(mslave::ismaster || mslave::isslave)) return;
  say(run, "%t C/R to continue", prompt);
  YARV_CALL(qvincs(errmes));
}

std::optional<Phase> servant_checks_before_attempt(Run& run) {
  if (!mslave::isslave) return {};
  if (zgpf1.ksint == 1) {
    YARV_CALL(zgrjsl("ksint", run.servant_job, errmes));
    run.step.fractions = run.servant_job.fractions;
  }
  if (zgpf1.ksint == mslave::thisslaveksint) return {};
  // A servant ends after its own subinterval; one past it would skip subintervals for ever.
  if (zgpf1.ksint > mslave::thisslaveksint) internal_error(run, "E-Should not get here with servant program");
  if (zgpf1.ksint == 1) {
    say(run, R"(Is a servant but will do preliminary pass\n%t.)",
        "   and then skip rest of subinterval number 1.");
    return {};
  }
  say(run, R"(Is a servant, only doing subinterval number %i.\x\n So are skipping subinterval number %i.)",
      mslave::thisslaveksint, zgpf1.ksint);
  return Phase::begin_subinterval;
}

std::optional<Phase> role_checks_before_pass(Run& run) {
  if (mslave::isslave) return servant_checks_before_pass(run);
  if (mslave::ismaster) return master_checks_before_pass(run);
  return {};
}

std::optional<Phase> role_checks_before_update(Run& run) {
  if (mslave::ismaster) {
    pause_for_debugging(run, "Is master. Check the servants before update.");
    if (servant_gave_up(run, false)) return Phase::end_step;
  }
  if (mslave::isslave && told_to_stop(run)) return Phase::final_reports;
  return {};
}

Phase take_first_step_from_master(Run& run) {
  if (zgpf1.kmstsl != mslave::thisslavekmstsl) internal_error(run, "E-Expect KMSTSL=ThisSlaveKMSTSL");
  YARV_CALL(zgpreq(errmes));
  YARV_CALL(zgcvc('c', errmes));
  YARV_CALL(zgbvc1(errmes));
  YARV_CALL(zgresl(errmes));
  // With read-back, though nothing has been written yet at a servant's first step: the multi-step results
  // have a work file only when memory is shared, and a run that shares memory starts no servants, so here
  // the restore does no more than list them under debug switch 123.
  fetch_results(run);
  YARV_CALL(zgprs(run.context, run.step, errmes));
  park_results(run);
  dqinc1::echo1 = run.actions.echo_all || first_attempt(run);
  // The servant does no reads or formulas on this pass, and the routines of the step read DOCBC to know it.
  dqinc1::docbc = false;
  return Phase::share_first_step;
}

Phase share_first_step(Run& run) {
  if (mslave::isslave) {
    if (run.context.kpass == 1 && zgpf1.kmstsl == mslave::thisslavekmstsl) take_over_job(run);
    return Phase::backsolve;
  }
  // Only the first pass of calculation 1 is shared with the servants. A master at a later pass of calculation 1
  // does that calculation itself: it leaves a calculation given to a servant after the first pass, except in an
  // approximate complementarity run and in the post-simulation job, which it does whole. No servant runs an
  // approximate complementarity run, so the master does calculation 1 of that run too.
  if (!first_pass_of_attempt(run) || cplog1.approx_run) return Phase::backsolve;
  if (mslave::ismaster) start_servants(run);
  if (run.repmastservelapsed) {
    report_elapsed(run, "Elapsed time to do up to first solve (this subinterval) is", run.timers.subinterval);
    run.timers.subinterval.clock = qvielaps();
  }
  if (!mslave::ismaster || !mslave::dokmstslbyslave[1]) return Phase::backsolve;
  say(run, " [Skipping rest of first multi-step calc since will be %t.]", "done by a servant");
  return Phase::next_calculation;
}

void stop_servants_for_redo(Run& run) {
  say(run, " [Master about to redo subint. Waiting for servants to finish.]");
  for (int k = 1; k <= max_calculations; ++k) {
    if (!mslave::doingkmstslbyslave[k]) continue;
    say(run, " [Master telling servant doing multi-step calculation %i %t.]", k, "to stop ASAP");
    YARV_CALL(zgcssf(k, errmes));
  }
  wait_for_servants(run);
  run.master_jump.wanted = false;  // the redo that a stopped servant asks for is under way
}

}  // namespace yarv::driver
