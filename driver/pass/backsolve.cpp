// The loop over the result columns: the backsolves of a step or, in a combining pass, the extrapolation.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cplog8.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgsubt1.h"
#include "frame/common/zgun1.h"
#include "generated/backsolve_update/backsolve_update.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

constexpr int total_column = 1;

// The approximate run has calculated the subtotals, so the accurate one only carries them along.
bool subtotals_carried_over() { return cplog1.accurate_run && cplog8.subtotals_on_approximate_run; }

void settle_subtotal_files(Run& run) {
  // Rewound in every run but an accurate one that carries the approximate run's subtotals over: also in an
  // accurate run that works out its subtotals itself, which reads them back from the start like any other.
  if (!subtotals_carried_over()) {
    if (zglg1.ens_open) YARV_CALL(qvrew(zgun1.ensun, errmes));
    return;
  }
  dqinc5::nsubto = zgsubt1.nsubtoac;
  if (dqinc5::nsubto == 0) return;
  zglg1.pns_open = run.saved.pns_open;
  zglg1.ens_open = run.saved.ens_open;
  if (!zglg1.ens_open) internal_error(run, "E-Expect ENSOP true here");
}

// The approximate run keeps the subtotals of its current step for a redo of that step; every backsolve, and
// every pass that combines the calculations, starts the file afresh.
void rewind_step_subtotals(Run& run) {
  if (cplog1.approx_run && cplog8.subtotals_on_approximate_run && run.setup.step_subtotals.produced) {
    YARV_CALL(qvrew(run.setup.step_subtotals.unit, errmes));
  }
}

// The subtotals come first, without echo, so that the total is what stays in the model's variables. The
// subtotal work files are settled once the results are in memory.
template <class Work>
void for_each_column(Run& run, Work work) {
  const bool echo = dqinc1::echo1;
  const std::string_view method = dqinc1::method;
  if (zgmemwf::usesol1wk) YARV_CALL(dqinc5::zgarsol1(run.context.kpass > 1, method, errmes));
  fetch_results(run);
  if (combining_pass()) settle_subtotal_files(run);
  rewind_step_subtotals(run);
  dqinc1::echo1 = false;
  for (int column = 2; column <= dqinc5::nsubto + 1; ++column) work(column);
  dqinc1::echo1 = echo;
  work(total_column);
  if (zgmemwf::usesol1wk) YARV_CALL(dqinc5::zgwdsol1(dqinc5::tbcol, method, errmes));
  park_results(run);
}

void combine_column(Run& run, int column) {
  if (zgmemwf::usefgawk) {
    dqinc5::tvnfga = dqinc5::tbcol;
    YARV_CALL(dqinc5::zgarfga(zgpf1.ksint > 1, errmes));
  }
  if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgarmv(true, errmes));
  if (column == total_column || !subtotals_carried_over())
    YARV_CALL(zgpext(column, run.context, run.setup, errmes));
  if (zgmemwf::usefgawk) {
    YARV_CALL(dqinc5::zgwfga(errmes));
    YARV_CALL(dqinc5::dalfga());
  }
  if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgwdmv(errmes));
  // Under automatic accuracy the subinterval may yet be rejected, so a run set up with it (or by the method
  // "path") writes its cumulative solution after the subinterval loop instead, also when the switch of the
  // attempt has been turned off for a last step with modified equations: written here as well, the solution
  // would stand twice on the Solution file.
  if (column == total_column && !cplog4.automatic_accuracy && !method_is("path") &&
      zgpf1.ksint == zgpf1.nsubint) {
    write_cumulative_solution(run);
  }
  // Two descriptions disagree on how often this is reported: the extrapolation pass's own gives one report
  // after all the columns, the column loop's one after each column. We follow the column loop: each report
  // counts from the start of the solve, so the last gives the whole extrapolation and the ones before it how
  // far it had got with each subtotal.
  if (dqinc1::isextp) report_times(run, "extrapolation", run.timers.solve);
}

void record_movements(Run& run) {
  const bool fstpas = run.context.fstpas;
  if (zgmemwf::usemvwk) {
    if (fstpas) YARV_CALL(dqinc5::tnummv = static_cast<int>(inttot(dqinc1::numbvc, dqinc1::bvcncp, errmes)));
    YARV_CALL(dqinc5::zgarmv(!fstpas, errmes));
  }
  YARV_CALL(zgsmv(run.context, run.step.fractions, errmes));
  if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgwdmv(errmes));
}

void backsolve_column(Run& run, int column, Timer& timer) {
  PassContext& context = run.context;
  YARV_CALL(zgpbu(column, context, run.setup.step_subtotals, errmes));
  if (run.model.sizes.results != dqinc5::tbcol) internal_error(run, "E-TBCOL,XBNCOL mismatch");
  timer.cpu = qvcpu();
  // Two routines' descriptions disagree on which backsolve reads the base values back: one says that of the
  // total solution, the other that of the first column, which is a subtotal's when there are subtotals. We
  // follow the second: the subtotals' backsolves come first, and in a pass that computed no formulas (the
  // first step of a later calculation, say) they would otherwise work on the coefficients of the calculation
  // before.
  const int first_column = dqinc5::nsubto > 0 ? 2 : total_column;
  if (!dqinc1::docbc && column == first_column) {
    YARV_CALL(zgrwcv('r', 'b', zgslc1.unit, run.setup.slc.name, errmes));
  }
  YARV_CALL(posfil(zgun1.axsun, "BBSL", errmes));
  // The groups are not told which column this is: they work on the results that zgpbu has just put in the
  // variables' arrays, and nothing they do depends on the column but their echo, which the loop switches.
  YARV_CALL(m00026(context, errmes));
  YARV_CALL(m00027(context, errmes));
  YARV_CALL(m00028(context, errmes));
  YARV_CALL(zgcmpv(errmes));
  // The rates of movement are those of the total: the subtotal columns, backsolved before it, would otherwise
  // be taken into each step's largest and average rates as if they were further steps.
  if (several_subintervals() && column == total_column) record_movements(run);
  YARV_CALL(zgcbsl(column, context, errmes));
  if (zglg1.xac_open && debg(1)) {
    YARV_CALL(zgesl(column, context, errmes));
    zglg1.xac_complete = true;
  }
}

}  // namespace

Phase backsolve(Run& run) {
  Timer timer = Timer::started();
  if (combining_pass()) {
    if (dqinc1::isextp && zglg1.pns_open) YARV_CALL(qvrew(zgun1.pnsun, errmes));
    for_each_column(run, [&](int column) { combine_column(run, column); });
    return dqinc1::isextp ? Phase::test_for_another_pass : Phase::next_calculation;
  }

  say(run, R"(\n (Beginning the backsolve after pass %i of this %i-pass calculation.))", run.context.kpass,
      run.context.npass);
  if (zgpf1.nsubint > 1) say(run, " (Subinterval number %i.)", zgpf1.ksint);
  stamp_time(run, "BACKSOLVE");
  // The combining pass above never allocates the variables. Two descriptions word its test differently: the
  // extrapolation pass or KMSTSL > NMSTSL here, the extrapolation pass or NMSTSL 1 with KMSTSL 2 at the
  // allocation. They pick the same passes: KMSTSL passes NMSTSL only in the last calculation, NMSTSL + 1, and
  // with NMSTSL above 1 that calculation comes only in runs that extrapolate (the approximate complementarity
  // run and the post-simulation job set NMSTSL to 1, and a run solved in one step stops at the second).
  if (zgmemwf::vcshm) YARV_CALL(yarv_v3::ssalvc(errmes));
  for_each_column(run, [&](int column) { backsolve_column(run, column, timer); });
  const float now = qvcpu();
  if (zgpf1.report_cpu) {
    say(run, " [CPU for backsolve is %r seconds.]", now - timer.cpu);
    report_elapsed(run, " Elapsed time for backsolve is:", timer);
  }
  return Phase::update;
}

}  // namespace yarv::driver
