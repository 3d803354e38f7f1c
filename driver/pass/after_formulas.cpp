// What is done with the coefficients of a pass before its equations: levels values, coefficient files, range
// check.
#include <algorithm>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cplog1a.h"
#include "frame/common/cplog2.h"
#include "frame/common/dolevl.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/psimmod1.h"

namespace yarv::driver {
namespace {

// zgorlv is called for every variable, not only for those whose levels values are in a coefficient: it treats
// only the variable it is given, so a variable whose levels value is a constant would otherwise get none, and
// the components of a variable without levels values would not be marked in LEVRES. Only a coefficient is
// copied into the work memory first.
void record_levels_values(Run& run, bool approximate_run) {
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    if (const int csno = dqinc1::vclev(vcno); csno > 0) {
      int size = 0;
      YARV_CALL(size = zgcvsiz(ArrayKind::coefficient, csno, errmes));
      YARV_CALL(zgincp(size, dqinc4::drcmem, "DRCMEM", errmes));
      YARV_CALL(ssctri(csno, dqinc4::rcmem, dqinc4::icmem, errmes));
    }
    YARV_CALL(zgorlv(vcno, approximate_run, errmes));
  }
}

void record_levels_at_start(Run& run) {
  if (dolevl.wanted && first_pass_of_run(run)) {
    // Allocated once, here: an allocation at the end of the extra statements, just before this one, would
    // only give the same empty arrays, and nothing in between uses them.
    if (!cplog1.accurate_run) YARV_CALL(dqinc5::alllva(std::max(dqinc5::tlval, 1), 1, errmes));
    record_levels_values(run, false);
  }
  if (cplog1.approx_run && run.context.kpass == 1) record_levels_values(run, true);
}

void check_one_time_jobs(Run& run) {
  if (!run.context.fstpas || !run.actions.equations) return;
  if (!run.jobs.szendn) internal_error(run, "E-Expect SZENDN true");
  if (simulating() && !run.jobs.shdone && !zgpf1.stop_after_closure)
    internal_error(run, "E-Expect SHDONE true");
}

void write_coefficient_file(Run& run, std::string_view kind, std::string_view sets) {
  const CoefficientFileRequest request{
      .sets = sets, .kind = kind, .presim = run.context.fstpas, .nucs = run.model.nucs};
  YARV_CALL(zgwacv(request, run.setup, errmes));
}

// The sets go on each file last, when the post-simulation ones are known too. A run that asks only for a CVL
// file writes nothing here: the post-simulation job runs only in a simulating run, and a simulating run drops
// the CVL file, so no such run comes here.
void write_postsim_coefficient_files(Run& run) {
  const SimulationSetup& setup = run.setup;
  const bool last_pass = zgpostsim1.postsimpass3 || !psimmod1::dopostsimpass3;
  const std::string_view updated_sets = zgpostsim1.postsimpass3    ? "juststss"
                                        : psimmod1::dopostsimpass2 ? "notstss"
                                                                   : "all";
  if (setup.slc.produced) write_coefficient_file(run, "slc", last_pass ? "juststss" : "none");
  if (setup.udc.produced) write_coefficient_file(run, "udc", updated_sets);
  if (!setup.avc.produced) return;
  write_coefficient_file(run, "avc", updated_sets);
  if (last_pass) YARV_CALL(zgwavc(setup, run.model.nucs, errmes));
}

void write_coefficient_files(Run& run) {
  const SimulationSetup& setup = run.setup;
  if (!setup.slc.produced && !setup.cvl.produced && !setup.udc.produced) return;
  if (zgpostsim1.postsimpass1 || zgpostsim1.postsimpass3) {
    write_postsim_coefficient_files(run);
  } else if (first_pass_of_run(run) && !cplog2.redo_step) {
    // A first step of the approximate run that is redone comes back here with its values already on the
    // SLC file; writing them again would put each header on the file twice.
    write_coefficient_file(run, "slc", psimmod1::dopostsimpass1 ? "notstss" : "all");
  }
}

Phase after_postsim_formulas() {
  if (zgpostsim1.postsimpass2) return Phase::size_simulation;
  return zgpostsim1.postsimpass1 && psimmod1::dopostsimpass2 ? Phase::test_for_another_pass
                                                             : Phase::end_postsim_job;
}

}  // namespace

Phase after_formulas(Run& run) {
  record_levels_at_start(run);
  check_one_time_jobs(run);
  YARV_CALL(zgcdf('c', run.data_files, run.context.files, run.attempt.verdict.accepted, errmes));
  if (cplog1.accurate_run) cplog1a.past_first_writes = true;
  // Two routines disagree here: the reads and formulas start a clock of their own when the Auxiliary
  // Statement file is placed at "BCBC", while this report gives the time since the start of the pass. We follow
  // the report: the report of the equations ("formulas and equations") counts from the start of the pass too,
  // so the figures of a pass share one start, and the little work of the pass before "BCBC" (the choice of
  // the statements it carries out) is counted with the reads and formulas it prepares.
  report_times(run, "reads, formulas etc", run.timers.pass);
  write_coefficient_files(run);

  if (zgpf1.useeqf && first_pass_of_run(run)) return Phase::solve_step;
  // The report of Newton errors after the simulation needs the equations once more.
  if (zgpostsim1.postsim && !newtrptlog.final_report_pass) return after_postsim_formulas();
  // The pass that debug switch 161 adds ends here without a UDC file too: had it gone on to solve, it would
  // have added a step too many to the results of the calculation (and found the pivot work file closed after
  // the last calculation).
  if (run.extra_pass) {
    // Two routines disagree here: the pass loop has the extra pass write the UDC file itself, the writer of
    // the coefficient files gives that pass a temporary UDC file of its own (".uc5" to ".uc7", by the
    // calculation). We follow the writer: the UDC file holds the values at the end of the simulation, and
    // the extra pass of every calculation would otherwise put its own copy of each header on that file, under
    // the same names as those values.
    if (run.setup.udc.produced) write_coefficient_file(run, "udctmp", "all");
    if (!newtrptlog.after_simulation) return Phase::end_calculation;
  }
  if (!run.context.initial_values_in_range) {
    say(run, R"(\n Values of at least one coefficient are not in the %s.\x\n (See the earlier message.))",
        "required range");
    fail(run, "E-Coeff out of range");
  }
  if (zgprei.prelim) return Phase::size_simulation;
  return run.actions.equations ? Phase::build_equations : Phase::final_reports;
}

}  // namespace yarv::driver
