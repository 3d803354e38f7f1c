// Building the linearised equation system of a step.
#include <algorithm>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/nwnz.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgun1.h"
#include "generated/equations/equations.h"

namespace yarv::driver {
namespace {

void prepare_lhs_store(Run& run) {
  // Once in a run: at a servant's second pass, at anyone else's first, unless an Equations file has sized it.
  // The accurate run of a simulation with complementarities, which counts its attempts afresh, finds the
  // store of the approximate run before it; a servant, having no part in the approximate run, makes its own.
  if (nwnz.allocations == 0) allocate_lhs_store(run);
  nwnz.allocations = 1;
  if (e2wk.used) YARV_CALL(qvrew(e2wk.unit, errmes));
}

void work_out_shocks(Run& run) {
  fetch_results(run, !run.context.fstpas);
  YARV_CALL(zgprs(run.context, run.step, errmes));
  park_results(run);
}

void run_equation_groups(Run& run) {
  zgmnz::eqnz = 0;
  // posfil reads the marker into a buffer of its own: nothing here looks at the header read last.
  YARV_CALL(posfil(zgun1.axsun, "BEQS", errmes));
  stamp_time(run, "EQUATIONS");
  YARV_CALL(m00011(run.context, run.step.ewk, errmes));
  YARV_CALL(m00012(run.context, run.step.ewk, errmes));
  YARV_CALL(m00013(run.context, run.step.ewk, errmes));
  YARV_CALL(m00014(run.context, run.step.ewk, errmes));
  YARV_CALL(m00015(run.context, run.step.ewk, errmes));
  YARV_CALL(m00016(run.context, run.step.ewk, errmes));
  YARV_CALL(m00017(run.context, run.step.ewk, errmes));
  YARV_CALL(m00018(run.context, run.step.ewk, errmes));
  YARV_CALL(m00019(run.context, run.step.ewk, errmes));
  YARV_CALL(m00020(run.context, run.step.ewk, errmes));
  YARV_CALL(m00021(run.context, run.step.ewk, errmes));
  YARV_CALL(m00022(run.context, run.step.ewk, errmes));
  YARV_CALL(m00023(run.context, run.step.ewk, errmes));
  YARV_CALL(m00024(run.context, run.step.ewk, errmes));
  YARV_CALL(m00025(run.context, run.step.ewk, errmes));
  // The entries of the first step of the attempt: a rejected subinterval is redone from that step's
  // factorisation only when they fit the store (reuse_first_step).
  if (first_pass_of_attempt(run)) run.attempt.nonzeros = zgmnz::eqnz;
}

// The whole matrix of the model for a new Equations file, built on its own before the step's equations (zgeqf
// says why). Afterwards the store has its sizes and the E2K file its place back, and the step's equations are
// built as in a run without the file; the submatrices of the whole matrix are not echoed.
void write_equations_file_first(Run& run) {
  const LhsSizes sizes = current_lhs_sizes();
  const bool echo = dqinc1::echo1;
  const bool shock_entries = run.step.ewk.strhs;
  dqinc1::fmrhsc = dqinc1::echo1 = run.step.ewk.strhs = false;
  YARV_CALL(dqinc5b::allmco1(std::max(run.model.sizes.largest_variable, 1), errmes));
  run_equation_groups(run);
  run.step.write_equations_file = zgoreq;
  YARV_CALL(zgeqf(run.step, run.options, errmes));
  YARV_CALL(dqinc5b::allmco1(1, errmes));
  dqinc1::fmrhsc = true;
  dqinc1::echo1 = echo;
  run.step.ewk.strhs = shock_entries;
  zgmnz::eqnz = 0;
  const LhsSizes now = current_lhs_sizes();
  if (now.mmnz != sizes.mmnz || now.mmnz1 != sizes.mmnz1 || now.mmnz2 != sizes.mmnz2)
    YARV_CALL(zgmnz::allmnz2("d", sizes.mmnz, sizes.mmnz1, sizes.mmnz2, errmes));
  if (e2wk.used) YARV_CALL(qvrew(e2wk.unit, errmes));
}

}  // namespace

Phase build_equations(Run& run) {
  set_header_echo(run, false);
  // The later calculations of the subinterval start from the same coefficients.
  if (simulating() && run.context.kpass == 1 && zgpf1.ksint > 1) {
    YARV_CALL(zgrwcv('w', 'b', zgun1.iwkun, run.setup.names.iwk, errmes));
    zglg1.iwk_written = true;
  }
  if (dqinc1::numeq < 1) internal_error(run, "E-Should not get here");
  prepare_lhs_store(run);
  // A first step that also saves an LU file is solved from the whole matrix of the new Equations file instead,
  // whose results may differ in their last bits: the factors on the LU file must fit, entry for entry, the
  // left-hand side that a later run forms from the two files. (The closure, which opens the LU file, is read
  // after the switches of the pass are set.)
  if (run.setup.new_equations_file && run.context.fstpas && zglg1.savelu) dqinc1::fmrhsc = false;
  // Before the shocks of the pass, which choose the submatrices that the step itself needs; not in a run that
  // analyses its closure, which builds no submatrix.
  const bool skipping_submatrices = zgclospluszeros.on || zganalpolclosure.on;
  if (!skipping_submatrices && equations_file_before_step(run.context, run.setup)) write_equations_file_first(run);
  if (shocks_wanted(run)) work_out_shocks(run);

  const Timer timer = Timer::started();
  // With memory sharing the multi-step results would be better out on their work file while the equations
  // run, but they cannot be: on the first step the equations add the right-hand sides of the later
  // calculations into them (one factorisation solves the first step of every calculation), so they are in
  // memory from here until the equations have been built, and again while the step is solved.
  fetch_results(run);
  YARV_CALL(dqinc5b::allmco1(std::max(run.model.sizes.largest_variable, 1), errmes));
  if (skipping_submatrices) {
    say(run, " [This is %t run so skipping submatrices.]",
        zgclospluszeros.on ? R"("simulation = analyse-closure ;")"
                           : R"("simulation = policy-closure-analyse ;")");
    return Phase::solve_step;
  }
  run_equation_groups(run);
  const float now = qvcpu();
  report_times(run, "equations", timer, now);
  report_times(run, "formulas and equations", run.timers.pass, now);
  YARV_CALL(dqinc5b::allmco1(1, errmes));
  park_results(run);
  return Phase::solve_step;
}

}  // namespace yarv::driver
