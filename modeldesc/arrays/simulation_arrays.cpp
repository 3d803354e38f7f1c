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
ArrayGroup scaling() { return {rscal, cscal}; }
ArrayGroup work_rows() { return {simrw}; }

void reallocate(const Routine& routine, ArrayGroup (*group)(), int length, int& length_variable) {
  with_work_arrays(routine, [&] {
    const ArrayGroup arrays = group();
    if (free_group_if_allocated(routine, arrays)) allocate_group(routine, arrays, length, length_variable);
  });
}

// A release routine's list of arrays is a little memory too.
void release(const Routine& routine, ArrayGroup (*group)()) {
  with_work_arrays(routine, [&] { free_group_if_allocated(routine, group()); });
}

}  // namespace

// Every allocator and release routine here runs the helpers of the convention through with_work_arrays: the
// list of a group's arrays that they take is a little memory of its own, and without it the routine fails as
// it would without the arrays, with its report and its trace, not by an exception out of it. A plain
// allocator records the request first, so that its length variable holds it also when the list cannot be had.

void allmnc(int length, Status& status) {
  const Routine routine("ALLMNC", status);
  mmncol = length;
  with_work_arrays(routine, [&] { allocate_group(routine, column_arrays(length), length, mmncol); });
}

void allmnr(int length, Status& status) {
  const Routine routine("ALLMNR", status);
  mmnrow = length;
  with_work_arrays(routine, [&] {
    allocate_group(routine, {{cumcol, {length, subtotal_columns()}}}, length, mmnrow);
  });
}

void all_newterr(int length, Status& status) {
  // Two descriptions disagree on this trace name: the allocation convention writes an allocator's name in
  // capitals, the list of these allocators gives "ALL_NewtErr". We follow the list, which names this routine.
  const Routine routine("ALL_NewtErr", status);
  newterr_dim = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {newterr}, length, newterr_dim); });
}

void allmli(int length, Status& status) {
  const Routine routine("ALLMLI", status);
  mmlist = length;
  with_work_arrays(routine, [&] { allocate_group(routine, lists(), length, mmlist); });
}

void allsh(int length, Status& status) {
  const Routine routine("ALLSH ", status);
  mmshk = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {shock}, length, mmshk); });
}

void all_mstsol(int length, Status& status) {
  const Routine routine("ALL_MSTSOL", status);
  dim1_mstsol = length;
  with_work_arrays(routine, [&] {
    allocate_group(routine, {{mstsol, {length, subtotal_columns(), dmstsl}}}, length, dim1_mstsol);
  });
}

void allbnc(int length, Status& status) {
  const Routine routine("ALLBNC", status);
  mbncol = length;
  with_work_arrays(routine, [&] { allocate_group(routine, cumulative_solutions(), length, mbncol); });
}

void all_levres(int length, Status& status) {
  const Routine routine("ALL_LEVRES", status);
  dlevres = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {levres}, length, dlevres); });
}

void allmv(int length, Status& status) {
  const Routine routine("ALLMV ", status);
  dimmv = length;
  with_work_arrays(routine, [&] { allocate_group(routine, movement_summary(), length, dimmv); });
}

void allfga(int length, Status& status) {
  const Routine routine("ALLFGA", status);
  dvnfga = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {vnfga}, length, dvnfga); });
}

void all_sol1(int length, Status& status) {
  const Routine routine("ALL_SOL1", status);
  with_work_arrays(routine, [&] { allocate_group(routine, step_solutions(), length); });
}

void all_lstsol(int length, Status& status) {
  const Routine routine("ALL_LSTSOL", status);
  dim1_lstsol = length;
  with_work_arrays(routine, [&] {
    if (allocate_group(routine, {{lstsol, {length, subtotal_columns()}}}, length, dim1_lstsol))
      lstsol.fill(kNoSolutionYet);
  });
}

void all_sim1(int length, Status& status) {
  const Routine routine("ALL_SIM1", status);
  with_work_arrays(routine, [&] {
    if (!free_group_if_allocated(routine, solve_arrays(length))) return;
    // A keep array too long for its 32-bit length variable is storage that cannot be addressed: it is refused
    // before any array of the group is asked for, and dkeep1 keeps its last value.
    if (keep_length(length) > std::numeric_limits<int>::max()) return refuse_allocation(routine);
    dkeep1 = static_cast<int>(keep_length(length));
    allocate_group(routine, solve_arrays(length), length);
  });
}

void all_scal(int length, Status& status) { reallocate(Routine("ALL_SCAL", status), scaling, length, dscal); }

void allsrw(int length, Status& status) { reallocate(Routine("ALLSRW", status), work_rows, length, dsimrw); }

void alllva(int length, [[maybe_unused]] int clear, Status& status) {
  // The group is freed and allocated anew, and a new array is zeroed: the clearing that `clear` asks for is done.
  reallocate(Routine("ALLLVA", status), levels_values, length, mmlval);
}

void dall_sol1(Status& status) { release(Routine("DALL_SOL1", status), step_solutions); }

void dallbnc(Status& status) { release(Routine("DALLBNC", status), cumulative_solutions); }

void dallmv(Status& status) { release(Routine("DALLMV", status), movement_summary); }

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
