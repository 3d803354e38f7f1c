// With complementarities each subinterval is run twice: approximately, to find the states, then accurately.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog8.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgsubt1.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

void start_approximate_run(Run& run) {
  // Every attempt after the first, not only every subinterval after the first: when automatic accuracy redoes
  // the first subinterval, the redo too starts from the closure and shocks held in the code lists, not from
  // the lists that the rejected attempt's complementarity processing rebuilt.
  if (!first_attempt(run)) YARV_CALL(zgcpep(errmes));
  YARV_CALL(zgcppr("approx", run.context.kattmp, run.options, run.plan, errmes));
  cplog1 = {.approx_run = true};
  cplog2 = {.variable_steps = !debg(182)};  // an abandoned attempt may have been redoing a step
  if (cplog2.variable_steps) cpdbl2.done_before = cpdbl2.done_after = 0.0;
}

// Only one of the two runs calculates the subtotals.
void switch_subtotals(const Run& run) {
  const bool on = cplog1.approx_run == cplog8.subtotals_on_approximate_run;
  dqinc5::nsubto = on ? zgsubt1.nsubtoac : 0;
  if (on && dqinc5::nsubto == 0) return;
  zglg1.pns_open = on && run.saved.pns_open;
  zglg1.ens_open = on && run.saved.ens_open;
}

void try_to_process(Run& run, std::string_view action, Status& status) {
  int values = 1;
  YARV_TRY(values = zgcpms(status));
  if (!status.failed()) YARV_TRY(dqinc4::allrcm("?", values, status));
  if (!status.failed()) YARV_TRY(dqinc7::allucm("?", values, status));
  if (status.failed()) return;
  YARV_TRY(
      zgcpsc(action, run.options.complementarity, run.step.fractions, run.attempt.states_usable, status));
}

void accumulate_approximate_subtotals(Run& run) {
  fetch_results(run);
  if (zglg1.pns_open) YARV_CALL(qvrew(zgun1.pnsun, errmes));
  if (dqinc1::isextp) internal_error(run, "E-Do not expect ISEXPT to be true");
  // The approximate run has no closing pass: its subtotal columns are compounded here, in the subtotals-only
  // form, which also starts ENSUN afresh with them.
  // Each column passes through ENDSOL, which the last leaves holding a subtotal. Mends the hand-over that
  // kept it so: the complementarities' shocks for the accurate run go from the total's cumulative result
  // at the start of the subinterval, and the accurate run compounds its total onto that.
  const std::vector<float> total(dqinc5::endsol.begin(), dqinc5::endsol.begin() + dqinc5::tbcol);
  for (int column = 2; column <= zgsubt1.nsubtoac + 1; ++column) YARV_CALL(zgpext_subtotals(column, errmes));
  std::ranges::copy(total, dqinc5::endsol.begin());
  // The compounded columns go back to the work file with the rest, where memory is shared, so that what is
  // read back later (the listing after the approximate run, say) is what they now are.
  park_results(run);
}

}  // namespace

void choose_complementarity_run(Run& run) {
  if (!run.approximate_run) return;
  if (cplog1.approx_run) {
    cplog1 = {.accurate_run = true};
  } else {
    start_approximate_run(run);
  }
  switch_subtotals(run);
}

void process_complementarities(Run& run, std::string_view action) {
  try_to_process(run, action, errmes);
  check(run);
}

void report_states_after_failure(Run& run) {
  Status scratch;
  try_to_process(run, "rep-states", scratch);
}

void hand_over_to_accurate_run(Run& run) {
  const bool subtotals_done = cplog8.subtotals_on_approximate_run;
  YARV_CALL(zgcshs("endmstsl", run.step.fractions, errmes));
  if (subtotals_done && zgsubt1.nsubtoac > 0) accumulate_approximate_subtotals(run);
  YARV_CALL(zgcpsi(run.step.fractions, errmes));
  YARV_CALL(zgcppr("accurate", run.context.kattmp, run.options, run.plan, errmes));
  cplog2.variable_steps = false;
  process_complementarities(run, "acc");
  dqinc1::smnd.fill('y');
  if (!subtotals_done) {
    dqinc5::nsubto = zgsubt1.nsubtoac;
    if (dqinc5::nsubto > 0) read_subtotals(run, !first_attempt(run));
  } else if (debg(132)) {
    list_cumulative_solution(run, "approx run");
  }
  if (zgpf1.ksint == 1) {
    say(run, "Calling SSALAC (DOALLOC=false) to re-initialise coeffs");
    YARV_CALL(yarv_c0::ssalac(false, errmes));
    say(run, "Called SSALAC (DOALLOC=false) to re-initialise coeffs");
  }
}

}  // namespace yarv::driver
