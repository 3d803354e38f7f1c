// The end of the preliminary pass: the sets are known, so every array of the simulation gets its final size.
#include <algorithm>
#include <cstdint>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/cpch1.h"
#include "frame/common/delnewtl.h"
#include "frame/common/dolevl.h"
#include "frame/common/mslave.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

// An array that the run does not need, or that waits on a work file, keeps one element. The lengths are added up
// from the model's counts in wider integers: one past the largest integer could not be passed on as a length,
// and would wrap to a wrong one, so the run stops there as for lack of memory.
int length_if(Run& run, bool needed, std::int64_t length) {
  if (needed && length > machine::max_int) fail_for_lack_of_memory(run);
  return needed ? static_cast<int>(std::max<std::int64_t>(length, 1)) : 1;
}

int largest_updated_coefficient(Run& run) {
  int largest = 1;
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    if (dqinc1::csiufm(csno) != 'y') continue;
    YARV_CALL(largest = std::max(largest, zgcvsiz(ArrayKind::coefficient, csno, errmes)));
  }
  return largest;
}

// The size totals are taken where they are first known, and zgmem1 is handed them for its report instead of
// returning them: the rows, columns, largest variable and backsolved columns come with the model report, the
// length of the updated-coefficient memory from the starts of the updated coefficients, and the length of the
// coefficient work array from the largest of them. The memory of the updated values and the backsolved
// columns are settled from them before zgmem1 is called.
ArrayDemand size_model(Run& run, const CoefficientTotals& totals) {
  ModelSizes& sizes = run.model.sizes;
  YARV_CALL(sizes = zgapr2(model_information_wanted(run), errmes));
  YARV_CALL(zgucwkst(errmes));
  const int updated_values = dqinc1::ucwkst(dqinc1::numcs + 1);
  dqinc7::ducmemudx = std::max(updated_values, 1) + 1;
  dqinc5::tbcol = sizes.results;
  // The run's equations switch, not the model's (model_information_wanted says why). A run without equations
  // that reads a closure has the components of the variables worked out with its closure (zgpreq).
  if (run.actions.equations) {
    using namespace dqinc1;
    YARV_CALL(zgobsz(numvc, vcnind, vcstn, vcpgch, ncp, errmes));
  }
  if (simulating()) YARV_CALL(zgcvc('b', errmes));
  // The post-simulation job finds the results of the variables from these starts; without them its check of
  // the starts stops every simulating run that has post-simulation statements.
  if (simulating()) YARV_CALL(zgvcwkst(errmes));
  dqinc5::tlval = 0;
  if (simulating() && dolevl.wanted) YARV_CALL(zglevc(errmes));
  // Two descriptions of when the Newton errors get a row each disagree: one says under Newton's method, the
  // other wherever the model has the Newton variable. We follow the second: their report, which reads one
  // term for each row of the system, is also asked for by the Command file under the other methods.
  dqinc5::newterr_dim = length_if(run, delnewtl.present, std::int64_t{sizes.rows} + 2);
  return {.equations = run.actions.equations,
          .shock_statements = run.model.statements.shocks,
          .model_report = model_information_wanted(run),
          .scaled = run.setup.scale_equations,
          .sizes = sizes,
          .real_values = totals.reals,
          .integer_values = totals.integers,
          .updated_values = updated_values,
          .work_values = largest_updated_coefficient(run)};
}

// Two descriptions of these allocations differ: one lists them for every run, the other makes the arrays of the
// linear system only where the model's variables and equations are described, and the lists only where the run
// simulates or has closure or shock statements. We follow the second: the model report counts the rows and
// columns that size the arrays of the system only where the variables and equations are described, and the
// lists serve only the closure and the shocks.
void allocate_system_arrays(Run& run) {
  const std::int64_t rows = run.model.sizes.rows;
  const std::int64_t columns = run.model.sizes.columns;
  const std::int64_t largest = run.model.sizes.largest_variable;
  if (model_information_wanted(run)) {
    dqinc5::mmcomp = length_if(run, true, largest);
    YARV_CALL(dqinc5::allmnr(length_if(run, true, rows + 1), errmes));
    YARV_CALL(dqinc5::all_newterr(dqinc5::newterr_dim, errmes));
    YARV_CALL(dqinc5::allmnc(length_if(run, true, columns + 1), errmes));
  }
  if (shocks_wanted(run) || run.model.statements.closure) {
    YARV_CALL(dqinc5::allmli(length_if(run, true, columns + 1), errmes));
  }
  YARV_CALL(dqinc5::allsh(length_if(run, shocks_wanted(run), columns + 2 * largest - rows + 1), errmes));
}

// These arrays are sized only where the sets are found at run time (zgtpri.runtss); every run that comes here
// does so, since only such a run makes the preliminary pass that ends here.
void allocate_result_arrays(Run& run, int work_values) {
  // A run that does not simulate solves no step, so each solution array keeps one element there, whatever work
  // files are in use.
  const auto results_if = [&](bool needed) { return length_if(run, simulating() && needed, dqinc5::mbncol); };
  const bool two_point = is_two_point_method(dqinc1::method) || is_two_point_method(cpch1.method);
  if (simulating() && !zgmemwf::udcshm) YARV_CALL(dqinc7::allucm("d", 1, errmes));
  YARV_CALL(simres0::allsmr(1, errmes));
  YARV_CALL(dqinc5::allbnc(length_if(run, shocks_wanted(run), std::int64_t{dqinc5::tbcol} + 1), errmes));
  YARV_CALL(dqinc5::all_sol1(results_if(!zgmemwf::usesol1wk), errmes));
  YARV_CALL(dqinc5::all_lstsol(results_if(!zgmemwf::usesol1wk && two_point), errmes));
  YARV_CALL(dqinc5::all_mstsol(results_if(!zgmemwf::usemstsolwk), errmes));
  YARV_CALL(dqinc5::all_levres(results_if(true), errmes));
  // Only a simulating run solves a step; when memory is shared, the solve of each step sizes this itself.
  const bool resident = simulating() && !zgmemwf::nzshm;
  YARV_CALL(dqinc5::allsrw(length_if(run, resident, std::int64_t{5} * run.model.sizes.rows), errmes));
  // The coefficient work array serves the run's own method when it is a two-point one, and the approximate
  // run.
  if (simulating() && (is_two_point_method(dqinc1::method) || run.approximate_run)) {
    YARV_CALL(dqinc8::allcow("d", work_values, errmes));
  }
  // Two descriptions of when the accuracy codes and the extrapolation summary get their full length disagree:
  // one says where a subinterval has several multi-step calculations, the other where the run has several
  // subintervals, both also under automatic accuracy. We follow the second: the codes and the summary are filled
  // and compared only across subintervals, where the run has several or automatic accuracy can make several,
  // and the same condition decides their work files.
  YARV_CALL(dqinc5::allfga(results_if(several_subintervals() && !zgmemwf::usefgawk), errmes));
  YARV_CALL(dqinc5::allmv(results_if(several_subintervals()), errmes));
}

void allocate_solver_arrays(Run& run) {
  // Only a simulating run solves a step; when memory is shared, the solve of each step sizes these itself.
  const bool resident = simulating() && !zgmemwf::nzshm;
  YARV_CALL(dqinc5::all_sim1(length_if(run, resident, dqinc5::mmnrow), errmes));
  YARV_CALL(dqinc5::all_scal(length_if(run, resident && run.setup.scale_equations, dqinc5::mmnrow), errmes));
}

void prepare_for_equations_file(Run& run) {
  EquationsFileCounts file;
  YARV_CALL(file = rdneq(zgun1.eqsun, errmes));
  if (file.variables != dqinc1::numcvc || file.rows != run.model.sizes.rows ||
      file.columns != run.model.sizes.columns) {
    say(run,
        R"(\n Is count mismatch between some features of the\x\n  Equations file being used and the Auxiliary files.)");
    fail(run, "E-Eq file not compatible with Auxiliary files");
  }
  allocate_lhs_store_for_equations_file(run, file.nonzeros);
}

// The sets pass allocates the coefficients; a run that has not made it, or has freed them since, does so
// here. A run from an existing Equations file allocates them one by one, and that covers a servant or a run that
// shares memory too: allocating them again as a whole would fail as a second allocation.
void allocate_model_arrays(Run& run) {
  if (zgpf1.useeqf) {
    for (int csno = 1; csno <= dqinc1::numcs; ++csno) YARV_CALL(yarv_c5::ssal1c(true, true, csno, errmes));
    prepare_for_equations_file(run);
  } else if (zgmemwf::csshm || mslave::isslave) {
    YARV_CALL(yarv_c0::ssalac(true, errmes));
  }
  if (simulating() && !zgmemwf::vcshm) YARV_CALL(yarv_v3::ssalvc(errmes));
  if (simulating() && !zgmemwf::udcshm) YARV_CALL(yarv_u3::ssaluc(errmes));
}

}  // namespace

Phase size_simulation(Run& run) {
  if (zgprei.prelim && mslave::isslave) YARV_CALL(zgrssl(errmes));
  if (zgprei.prelim && zgmemwf::csshm) YARV_CALL(yarv_c6::ssdaac());
  CoefficientTotals totals;
  YARV_CALL(zgapr1(totals, errmes));
  if (zgpostsim1.postsimpass2) return Phase::test_for_another_pass;

  const ArrayDemand demand = size_model(run, totals);
  YARV_CALL(zgmem1(demand, errmes));
  YARV_CALL(zgmem2(run.actions.equations, run.model.axs, run.model.extra_counts, errmes));
  estimate_memory(run, {}, {});
  check(run);
  allocate_system_arrays(run);
  allocate_result_arrays(run, demand.work_values);
  allocate_solver_arrays(run);
  allocate_model_arrays(run);
  return Phase::test_for_another_pass;
}

}  // namespace yarv::driver
