/*
 * Allocates, marks and resets the arrays of a run's tables, each table being a group of columns
 * that share one capacity. Small functions describe a table as a list of arrays, with an extent
 * given where a column needs something other than one value per row. The plain allocators hand
 * such a list to allocate_group together with the variable that keeps the capacity, while allst
 * and allss let an action steer the work and then fill in starting marks.
 */
#include "modeldesc/run_tables.h"

#include <algorithm>

namespace yarv::dqinc5 {
namespace {

ArrayGroup group_table() { return {ncsrig, igtp, doig, igpostsim, iglno, igtbn}; }

ArrayGroup list_table() { return {csrig}; }

ArrayGroup formula_table() { return {fmhasras, fmhasrandom}; }

ArrayGroup name_table() { return {innam}; }

ArrayGroup set_table() {
  return {ssz,  szub,   stist, elad, stiscn, stiecn, stisin, stiein,
          sttp, stelst, stnm,  stlb, stistm, stelhd, stelfn, stpostsim};
}

// ssmpst gets one entry more than the table has rows: for 4 rows it has 5, while the other columns
// have 4.
ArrayGroup subset_table(std::int64_t rows) {
  return {ssios, ssltsn, ssbgsn, {ssmpst, {rows + 1}}, ssenfn, ssenhd, sspostsim};
}

ArrayGroup file_table(std::int64_t rows) {
  return {{afn, {rows, kFileVersions}},
          {afs, {rows, kFileVersions}},
          fltyp,
          flfm,
          fludst,
          flstat,
          flspsp,
          fllnam,
          flanam,
          fltoo,
          flrls,
          flsm,
          fludh1,
          flntru,
          fltempcopy};
}

ArrayGroup write_table() { return {wrfln, wrhd, wrvltp}; }

ArrayGroup transfer_table() { return {trfln1, trfln2, trhd, trifheaderexists}; }

// Each allocator runs the helpers of the convention through with_work_arrays: the list of a table's columns
// that they take is a little memory of its own, and without it the allocator fails as it would without the
// columns, with its report and its trace, not by an exception out of it.
void allocate_table(std::string_view trace_name, ArrayGroup (*table)(), int capacity, int& length_variable,
                    Status& status) {
  const Routine routine(trace_name, status);
  length_variable = capacity;  // the request, also when the list cannot be had
  with_work_arrays(routine, [&] { allocate_group(routine, table(), capacity, length_variable); });
}

}  // namespace

void allig(int capacity, Status& status) { allocate_table("ALLIG ", group_table, capacity, mmnig, status); }

void allrig(int capacity, Status& status) { allocate_table("ALLRIG", list_table, capacity, dcsrig, status); }

void allfm(int capacity, Status& status) { allocate_table("ALLFM ", formula_table, capacity, mmnfm, status); }

void allin(int capacity, Status& status) { allocate_table("ALLIN ", name_table, capacity, mmnin, status); }

// The extents of afn and afs need the row count while the list is being built, so this allocator
// cannot go through allocate_table, whose table functions take no argument.
void allfl(int capacity, Status& status) {
  const Routine routine("ALLFL ", status);
  mmnfl = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, file_table(capacity), capacity, mmnfl); });
}

void allwr(int capacity, Status& status) { allocate_table("ALLWR ", write_table, capacity, mmnwr, status); }

void alltr(int capacity, Status& status) {
  allocate_table("ALLTR ", transfer_table, capacity, mmntr, status);
}

void allst(std::string_view action, int capacity, Status& status) {
  const Routine routine("ALLST ", status);
  with_work_arrays(routine, [&] {
    // A capacity below 1 is raised to 1, so a request for 0 sets still asks for one row.
    if (steer_group(routine, action, set_table(), std::max(capacity, 1), mmnst)) ssz.fill(kUnknownSize);
  });
}

void allss(std::string_view action, int capacity, Status& status) {
  const Routine routine("ALLSS ", status);
  with_work_arrays(routine, [&] {
    if (steer_group(routine, action, subset_table(capacity), capacity, mmnss)) {
      ssios.fill(kNotPlaced);
      // The slice starts at entry 1 and is as long as ssios: with 4 rows, entries 1 to 4 of ssmpst
      // are marked and the fifth is left as it was.
      std::ranges::fill(ssmpst.slice(1, ssios.size()), kNotPlaced);
    }
  });
}

void reset_run_tables() {
  // The lists only name the arrays to discard, so 0 rows will do. csrig and innam are reset by
  // name below instead, so a column added to list_table or name_table has to be added there too.
  for (const ArrayGroup& table : {group_table(), formula_table(), set_table(), subset_table(0), file_table(0),
                                  write_table(), transfer_table()}) {
    discard_group(table);
  }
  reset_items(numig, mmnig, dcsrig, csrig, numfm, mmnfm, numin, mmnin, innam);
  reset_items(numst, mmnst, numss, mmnss, numfl, mmnfl, numwr, mmnwr, numtr, mmntr);
}

}  // namespace yarv::dqinc5
