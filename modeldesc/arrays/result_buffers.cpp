#include "modeldesc/result_buffers.h"

#include <algorithm>

namespace yarv {

// Every allocator here runs the helpers of the convention through with_work_arrays: the list of arrays that
// they take is a little memory of its own, and without it the allocator fails as it would without the arrays,
// with its report and its trace, not by an exception out of it. A plain allocator records the request first,
// so that its length variable holds it also when the list cannot be had.

void simres0::allsmr(int length, Status& status) {
  const Routine routine("ALLSMR", status);
  dsmres = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {simres}, length, dsmres); });
}

void dqinc5b::allmco1(int length, Status& status) {
  const Routine routine("ALLMCO", status);
  with_work_arrays(routine, [&] {
    const ArrayGroup buffers{lrw, adr, icn, ent};
    if (free_group_if_allocated(routine, buffers)) allocate_group(routine, buffers, length, mco);
  });
}

void zgsmvl::allsmv(std::string_view action, int length, Status& status) {
  const Routine routine("ALLSMV", status);
  const bool grow = same_text(action, "d") && dsmval < length;
  if (!grow && !same_text(action, "p")) return;
  Array<int> kept;
  // The report of a copy that cannot be had is made on the heap too, so the copy is taken inside the guard.
  with_work_arrays(routine, [&] {
    if (grow && stmval.allocated() && !keep_values(routine, stmval, tpsmvl, kept)) return;
    if (steer_group(routine, action, {stmval}, length, dsmval) && grow)
      std::ranges::copy(kept, stmval.begin());
  });
}

void smvlst0::all_smvlst(int length, Status& status) {
  const Routine routine("ALL_SMVLST", status);
  if (with_array_list(routine, [&] { return allocate_group(routine, {smvlst}, length); })) smvlst.fill(-1);
}

void qvaccsum::zgacsall(std::string_view kind, int lines, Status& status) {
  const Routine routine("ZGACSALL", status);
  // The notice of an unexpected kind is made on the heap, as the list of arrays is: without memory for
  // either, the routine fails with its own report and trace.
  with_work_arrays(routine, [&] {
    const bool variables = same_text(kind, "v");
    if (!variables && !same_text(kind, "d")) return routine.internal_error("E-Unexpected SumType");
    auto& summary = variables ? varaccsumstrings : dataaccsumstrings;
    summary.release();
    if (!allocate_group(routine, {summary}, lines)) return;
    (variables ? numvarsumstrings : numdatasumstrings) = 0;
    (variables ? varaccsumtype : dataaccsumtype) = ' ';
  });
}

void reset_result_buffers() {
  reset_items(simres0::dsmres, simres0::simres, smvlst0::smvlst);
  reset_items(dqinc5b::mco, dqinc5b::icn, dqinc5b::ent, dqinc5b::adr, dqinc5b::lrw, dqinc5b::row,
              dqinc5b::nz);
  reset_items(zgsmvl::tpsmvl, zgsmvl::dsmval, zgsmvl::stmval);
  reset_items(qvaccsum::varaccsumstrings, qvaccsum::numvarsumstrings);
  reset_items(qvaccsum::dataaccsumstrings, qvaccsum::numdatasumstrings);
  qvaccsum::varaccsumtype = qvaccsum::dataaccsumtype = ' ';
}

}  // namespace yarv
