#include "modeldesc/simulation_arrays.h"

#include <limits>

namespace yarv::dqinc5 {
namespace {

std::int64_t subtotal_columns() { return std::int64_t{mmsbt} + 1; }

ArrayGroup column_arrays(std::int64_t length) {
  return {{colptr, {length + 1}},
          xshock,
          xshoc2,
          xshoc3,
          lhsmap,
          env,
          {shenv, {length, subtotal_columns()}},
          bgset1,
          sbset1,
          cpxnap,
          cpshap,
          cpfsol};
}

std::int64_t keep_length(std::int64_t rows) { return 10 * rows + 7; }

ArrayGroup solve_arrays(std::int64_t rows) {
  return {rhs,
          itrefy,
          itrefr,
          itrfar,
          itrefaccwarnvalues,
          itrfdr,
          {iww, {9 * rows}},
          {ikeep1, {keep_length(rows)}}};
}

ArrayGroup lists() { return {exlst, endlst, shlst, sblist}; }
ArrayGroup step_solutions() { return {fulsol, cpmsol}; }
ArrayGroup cumulative_solutions() { return {endsol, pndsol}; }
ArrayGroup levels_values() { return {prelev, pstlev, prelvi, pstlvi}; }
ArrayGroup movement_summary() { return {mvmaxp, mvmaxc, mvmeap, mvmeac, mvsint, mvxtpc}; }

void reallocate(const Routine& routine, const ArrayGroup& group, int length, int& length_variable) {
  if (free_group_if_allocated(routine, group)) allocate_group(routine, group, length, length_variable);
}

}  // namespace

void allmnc(int length, Status& status) {
  allocate_group(Routine("ALLMNC", status), column_arrays(length), length, mmncol);
}

void allmnr(int length, Status& status) {
  allocate_group(Routine("ALLMNR", status), {{cumcol, {length, subtotal_columns()}}}, length, mmnrow);
}

void all_newterr(int length, Status& status) {
  allocate_group(Routine("ALL_NewtErr", status), {newterr}, length, newterr_dim);
}

void allmli(int length, Status& status) {
  allocate_group(Routine("ALLMLI", status), lists(), length, mmlist);
}

void allsh(int length, Status& status) { allocate_group(Routine("ALLSH ", status), {shock}, length, mmshk); }

void all_mstsol(int length, Status& status) {
  allocate_group(Routine("ALL_MSTSOL", status), {{mstsol, {length, subtotal_columns(), dmstsl}}}, length,
                 dim1_mstsol);
}

void allbnc(int length, Status& status) {
  allocate_group(Routine("ALLBNC", status), cumulative_solutions(), length, mbncol);
}

void all_levres(int length, Status& status) {
  allocate_group(Routine("ALL_LEVRES", status), {levres}, length, dlevres);
}

void allmv(int length, Status& status) {
  allocate_group(Routine("ALLMV ", status), movement_summary(), length, dimmv);
}

void allfga(int length, Status& status) {
  allocate_group(Routine("ALLFGA", status), {vnfga}, length, dvnfga);
}

void all_sol1(int length, Status& status) {
  allocate_group(Routine("ALL_SOL1", status), step_solutions(), length);
}

void all_lstsol(int length, Status& status) {
  if (allocate_group(Routine("ALL_LSTSOL", status), {{lstsol, {length, subtotal_columns()}}}, length,
                     dim1_lstsol)) {
    lstsol.fill(kNoSolutionYet);
  }
}

void all_sim1(int length, Status& status) {
  const Routine routine("ALL_SIM1", status);
  if (!free_group_if_allocated(routine, solve_arrays(length))) return;
  // A keep array too long for its 32-bit length variable is storage that cannot be addressed: it is refused
  // before any array of the group is asked for, and dkeep1 keeps its last value.
  if (keep_length(length) > std::numeric_limits<int>::max()) return fail_allocation(routine);
  dkeep1 = static_cast<int>(keep_length(length));
  allocate_group(routine, solve_arrays(length), length);
}

void all_scal(int length, Status& status) {
  reallocate(Routine("ALL_SCAL", status), {rscal, cscal}, length, dscal);
}

void allsrw(int length, Status& status) { reallocate(Routine("ALLSRW", status), {simrw}, length, dsimrw); }

void alllva(int length, [[maybe_unused]] int clear, Status& status) {
  // The group is freed and allocated anew, and a new array is zeroed: the clearing that `clear` asks for is done.
  reallocate(Routine("ALLLVA", status), levels_values(), length, mmlval);
}

void dall_sol1(Status& status) { free_group_if_allocated(Routine("DALL_SOL1", status), step_solutions()); }

void dallbnc(Status& status) { free_group_if_allocated(Routine("DALLBNC", status), cumulative_solutions()); }

void dallmv(Status& status) { free_group_if_allocated(Routine("DALLMV", status), movement_summary()); }

void dall_mstsol() { reset_items(mstsol, dim1_mstsol); }
void dall_lstsol() { lstsol.release(); }
void dall_levres() { levres.release(); }
void dall_newterr() { newterr.release(); }
void dalfga() { vnfga.release(); }

void reset_simulation_arrays() {
  for (const ArrayGroup& group : {column_arrays(0), solve_arrays(0), lists(), step_solutions(),
                                  cumulative_solutions(), levels_values(), movement_summary()}) {
    discard_group(group);
  }
  mstsl.fill(0);
  reset_items(tbcol, mmcomp, mmsbt, nsubto, dmstsl, texlst, tndlst, tshlst, tshock, tsubli, tsxlst, tcnlst);
  reset_items(mmncol, mmnrow, cumcol, newterr_dim, newterr, mmlist, mmshk, shock);
  reset_items(dkeep1, dscal, rscal, cscal, dsimrw, simrw);
  reset_items(mbncol, dim1_lstsol, lstsol, dim1_mstsol, mstsol, dlevres, levres);
  reset_items(tlval, mmlval, tnummv, dimmv, tvnfga, dvnfga, vnfga);
}

}  // namespace yarv::dqinc5
