// The loop over the passes of a calculation, and the flags that tell every routine what kind of pass it is.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog9.h"
#include "frame/common/delnewti.h"
#include "frame/common/delnewtl.h"
#include "frame/common/mslave.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/nwnz.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

void count_postsim_passes(Run& run) {
  if (!psimmod1::dopostsimpass1 && !psimmod1::dopostsimpass3)
    internal_error(run, "E-Unexpected DoPostsim values");
  run.context.npass = zgpf1.npass = psimmod1::dopostsimpass3 ? 3 : 1;
}

// The memories start with one entry and grow as the sets become known.
void prepare_preliminary_pass(Run& run) {
  if (!zgpf1.useeqf) YARV_CALL(zgbpre());
  YARV_CALL(dqinc4::allrcm("p", 1, errmes));
  YARV_CALL(dqinc4::allicm("p", 1, errmes));
  YARV_CALL(psimmod2::allrcmps("p", 1, errmes));
  YARV_CALL(psimmod2::allicmps("p", 1, errmes));
  YARV_CALL(dqinc7::allucm("p", 1, errmes));
  YARV_CALL(dqinc8::allcow("p", 1, errmes));
  YARV_CALL(dqinc6::allssm("p", 1, errmes));
}

// Only the first step of an attempt writes the EWK file.
void prepare_ewk_file(Run& run) {
  ShockEntryFile& ewk = run.step.ewk;
  if (!zgprei.prelim && !first_pass_of_attempt(run)) ewk.strhs = false;
  if (!ewk.strhs) return;
  YARV_CALL(qvrew(ewk.unit, errmes));
  ewk.records = 0;
}

void announce_pass(Run& run) {
  const PassContext& context = run.context;
  if (zgprei.prelim) {
    say(run, R"(\n --->  Beginning the preliminary %s)", "pass (aimed at sets and subsets).");
    stamp_time(run, concat("PRELIMINARY PASS of ", qvaitc(context.npass), "-pass calculation."));
  } else if (!simulating()) {
    say(run, R"(\n --->  Beginning the reads, formulas (etc).)");
    stamp_time(run, "READs & FORMULAs");
  } else if (!combining_pass()) {
    if (zgpf1.nsubint > 1) {
      say(run, R"(\n --->  Beginning pass number %i of %i-pass calculation, %s %t.)", context.kpass,
          context.npass, "subinterval", qvaitc(zgpf1.ksint));
    } else {
      say(run, R"(\n --->  Beginning pass number %i of %i-pass calculation.)", context.kpass, context.npass);
      if (run.options.newton) say(run, " [This is actual Euler step number %i.]", zgpf1.kpass);
    }
    stamp_time(run, "A PASS");
  }
}

void list_set_tables(Run& run) {
  using namespace dqinc5;
  say(run, " NUMST=%i, NUMSS=%i", numst, numss);
  say(run, " TPSTEL=%i, NSSMP=%i", zgtpei.tpstel, zgtpsi.nssmp);
  for (int set = 1; set <= numst; ++set) {
    if (stelst(set) != element_code::kKnown) continue;
    say(run, R"(I=%i, STNM(I)="%t", ELAD(I)=%i)", set, stnm(set), elad(set));
    // A set whose elements are worked out on a later pass (one of the post-simulation part, at the first
    // pass) has no room in STEL yet: its address is 0, and there is nothing of it to list.
    for (int j = 1; elad(set) > 0 && j <= ssz(set); ++j) {
      say(run, R"(J=%i, STEL(TMPI1)="%t")", j, dqinc3::stel(elad(set) + j - 1));
    }
  }
  for (int subset = 1; subset <= numss; ++subset) {
    say(run, "Subset mapping from %t to %t", stnm(ssltsn(subset)), stnm(ssbgsn(subset)));
    say(run, "This is subset mapping %i. SSMPST=%i", subset, ssmpst(subset));
    for (int j = 1; ssmpst(subset) > 0 && j <= ssz(ssltsn(subset)); ++j) {
      say(run, "J=%i, SSMP(TMPI1)=%i", j, dqinc6::ssmp(ssmpst(subset) + j - 1));
    }
  }
}

void explain_postsim_pass(Run& run) {
  if (zgpostsim1.postsimpass1) {
    say(run,
        R"(\n [On this pass, do all reads and formulas, starting %t.\x\n  This finds the post-simulation values of all %t.]\n)",
        "from the updated data", "Coefficients");
  } else if (zgpostsim1.postsimpass2) {
    say(run,
        R"(\n [On this pass, do all sets, subsets and mappings\x\n  defined in the PostSim part of the ZUV file.]\n)");
  } else if (zgpostsim1.postsimpass3) {
    say(run, R"(\n [On this pass, carry out all actions %t\x\n  in the PostSim part of the ZUV file.]\n)",
        "(reads, formulas, writes etc)");
  }
}

void report_approximate_progress(Run& run) {
  PassContext& context = run.context;
  if (zgpostsim1.postsim || !cplog2.variable_steps || context.kpass <= 1) return;
  say(run,
      R"(\n Have completed %r of the approximate run so far.\x\n If do not redo this next step, will have done)"
      R"(\x\n  %r by the end of this next step.)",
      cpdbl2.done_before, cpdbl2.done_after);
  if (cplog1.approx_run && cpdbl2.done_after == 1.0 && context.kpass < context.npass) {
    say(run, R"(\n  [Reducing number of steps from %i to %i.]\n)", context.npass, context.kpass);
    context.npass = context.kpass;
  }
}

void settle_newton_correction(Run& run) {
  // A pass of corrections only has been set up by the end of the step before it.
  if (run.actions.equations && run.step.newton.corrections == 0) {
    const NewtonContext context{.simulating = simulating(),
                                .newton = run.options.newton,
                                .extrapolation_pass = dqinc1::isextp,
                                .method = dqinc1::method.str(),
                                .step = run.context.kpass};
    YARV_CALL(run.step.newton = zgnewt(context, run.context.npass, errmes));
  }
}

void set_newton_variable(Run& run) {
  if (!delnewtl.present) return;
  if (!zgprei.prelim) dqinc5::newterr.fill(0.0f);
  const bool at_this_subinterval = zgpf1.ksint == 1 ? newtrptlog.at_start : newtrptlog.after_subinterval;
  delnewtl.report_errors = (at_this_subinterval && first_pass_of_attempt(run)) || newtrptlog.at_all_stages ||
                           (newtrptlog.after_simulation && newtrptlog.final_report_pass);
  dqinc1::smnd(delnewti.vcno) = delnewtl.report_errors || run.options.newton ? 'y' : 'n';
}

void set_pass_switches(Run& run) {
  const PassContext& context = run.context;
  if (context.kpass == 1) dqinc1::kzc = run.options.keep_zeros_step1;
  if (context.kpass > 1) dqinc1::kzc = run.options.keep_zeros_later_steps;
  // A servant's pass shown as 1 sets ECHO1 where it takes that step from its master
  // (take_first_step_from_master) and does not come here; at its other passes the test of the first pass is
  // false for a servant as for any other program, so the servant needs no test of its own.
  dqinc1::echo1 =
      zgprei.prelim || zgpostsim1.postsim || run.actions.echo_all || (simulating() && first_pass_of_run(run));

  // Formulas with random functions must give the same values on the preliminary pass and on the real one.
  if (zgpostsim1.postsimpass2) {
    qvsrnd(run.options.randomize, errmes);
    check(run);
  }
  if (zgprei.prelim || context.fstpas || zgpostsim1.postsimpass2 || zgpostsim1.postsimpass3)
    restore_random_seed();

  // The equations of an old Equations file are the whole matrix in the full column numbering. A new one is
  // built from a whole matrix of its own (equations_file_before_step), so that writing it changes nothing of
  // the step's system (but see build_equations for a first step that also saves an LU file).
  dqinc1::fmrhsc = simulating() && !debg(12) && !(zgpf1.useeqf && zgpf1.ksint == 1);
}

// Complementarities change the closure, and with it the variables whose columns are needed.
void choose_submatrices(Run& run) {
  if (!run.approximate_run || !first_pass_of_attempt(run)) return;
  if (run.context.fstpas && (!cplog1.accurate_run || cplog7.no_accurate_run)) return;
  int condensed = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    dqinc1::smnd(vcno) = 'n';
    if (dqinc1::vcstat(vcno) != 'c') continue;
    ++condensed;
    if (dqinc1::endcmp(condensed) >= 1 || dqinc1::shcomp(condensed) >= 1) dqinc1::smnd(vcno) = 'y';
  }
  run.doig_settled = false;
}

}  // namespace

void refuse_impossible_subtotals(Run& run) {
  if (dqinc5::nsubto == 0) return;
  if (zgpf1.useeqf) fail(run, "E-Subtotals and reusing old Eq file not compatible");
  if (run.options.newton) fail(run, "E-Subtotals and Newton's method not compatible");
}

Phase next_pass(Run& run) {
  const bool postsim = zgpostsim1.postsim;
  if (postsim) count_postsim_passes(run);
  ++zgpf1.kpass;
  zgpostsim1.postsimpass1 = postsim && zgpf1.kpass == 1;
  zgpostsim1.postsimpass2 = postsim && zgpf1.kpass == 2;
  zgpostsim1.postsimpass3 = postsim && zgpf1.kpass == 3;
  if (postsim && zgpf1.kpass > 1) newtrptlog.final_report_pass = false;
  if (zgpostsim1.postsimpass2 && simulating()) {
    if (zgmemwf::vcshm) YARV_CALL(yarv_v3::ssalvc(errmes));
    YARV_CALL(zgetsp(errmes));
  }
  if (zgpostsim1.postsimpass3) YARV_CALL(zgssim("juststss", run.options.ssl, run.context, run.setup, errmes));
  ++run.context.kpass;
  run.step.newton = {};
  return Phase::begin_pass;
}

Phase begin_pass(Run& run) {
  PassContext& context = run.context;
  nwnz.redo = zgsin1.singular = false;
  zgprei.prelim = zgpf1.kpass == 0;
  if (const auto jump = role_checks_before_pass(run)) return *jump;
  if (context.kpass == 1 && !mslave::isslave && run.repmastservelapsed)
    run.timers.after_first_lu = Timer::started();
  if (zgprei.prelim) prepare_preliminary_pass(run);
  prepare_ewk_file(run);
  announce_pass(run);
  run.timers.pass = Timer::started();
  context.rdupd = zgpf1.ksint > 1 || context.kpass > 1;
  // Cleared also on the closing and extrapolation passes, which need not change it: they carry out no statement,
  // and only the statements read it.
  context.frstcl = first_pass_of_attempt(run) && !mslave::isslave;
  context.fstpas = first_pass_of_attempt(run) && zgpf1.ksint == 1;
  if (debg(141) && (zgpostsim1.postsimpass3 || context.fstpas)) list_set_tables(run);
  if (zgprei.prelim || context.fstpas) zgsmvl::tpsmvl = 0;
  if (zgprei.prelim) YARV_CALL(smvlst0::all_smvlst(dqinc1::mmncs, errmes));

  // A servant gets its sets and the solution of its first step from the master. Its preliminary pass leaves
  // out the rest of the start of a pass too, which settles what the statements, equations and solves read, and
  // none of them runs on that pass. Nor may FMRHSC be set here, which its first pass reads when it works out the
  // shocks of the master's step (zgprs): set there, the servant's shock/solution check fails. Its later passes
  // set it.
  if (mslave::isslave && zgprei.prelim) return Phase::size_simulation;
  if (mslave::isslave && context.kpass == 1) return take_first_step_from_master(run);

  if (context.kpass > 1) cplog9.changed_last_step = cplog9.changed_this_step;
  cplog9.changed_this_step = false;
  settle_newton_correction(run);
  explain_postsim_pass(run);
  report_approximate_progress(run);
  set_newton_variable(run);
  set_pass_switches(run);
  refuse_impossible_subtotals(run);
  choose_submatrices(run);
  qvsefo(dqinc1::echo1);
  return Phase::reads_and_formulas;
}

Phase test_for_another_pass(Run& run) {
  // The approximate run goes on by the part of it completed only while its step lengths vary. With its steps
  // kept fixed (DEBG(182)) that part is not kept up to date and would never reach 1: the approximate run then
  // ends, like any other calculation, when its passes are done.
  if (cplog2.variable_steps) run.context.npass = std::max(run.context.npass, zgpf1.kpass + 1);
  if (cplog2.variable_steps ? cpdbl2.done_before < 1.0 : zgpf1.kpass < zgpf1.npass) return Phase::next_pass;
  if (!debg(161) || run.extra_pass || dqinc1::isextp || provisional_run()) return Phase::end_calculation;
  say(run, R"(\n [Doing extra pass to get updated coefficient values\n%s)", "   from this solution.]");
  run.extra_pass = true;
  return Phase::next_pass;
}

}  // namespace yarv::driver
