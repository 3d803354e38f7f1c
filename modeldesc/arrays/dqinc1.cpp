/*
 * Allocates the arrays of several tables and of the separate lists that go with them, and resets
 * all of them together. Each table has one function that builds its list of columns, and both its
 * allocator and reset go through that function, so a column added there is allocated and discarded
 * alike. An array with a length of its own has its own allocator and is named by hand in reset.
 * Failures are reported through the caller's Status.
 */
#include "modeldesc/dqinc1.h"

#include <algorithm>

namespace yarv::dqinc1 {
namespace {

// Columns named bare take their size from the capacity given to allocate_group; those in inner
// braces state their own shape. With rows = 100, csdim is 100 by kMaxArguments and ucwkst has 101
// entries. The count is 64 bits wide, so rows + 1 does not overflow even for the largest int
// capacity.
ArrayGroup coefficient_table(std::int64_t rows) {
  return {csnind,
          csstnp,
          cswkst,
          {csdim, {rows, kMaxArguments}},
          {ucwkst, {rows + 1}},
          dwkpos,
          csdif,
          csow,
          csmpdm,
          csmpcd,
          cstp,
          csas,
          csnam,
          csiufm,
          cssmch,
          cscalc,
          csnud,
          cslb,
          csvrp,
          cspostsim,
          csmptp};
}

ArrayGroup read_table(std::int64_t rows) {
  return {rdfln, rddrls, rdcsn, rdlnm, rdtxor, {rdarg, {rows, kMaxArguments}}, rdinit, rdhd};
}

ArrayGroup variable_table(std::int64_t rows) {
  return {vcnind, vcstnp, ncp,  vcwkst, colbf, ncsmvc, {vcdim, {rows, kMaxArguments}}, vcnam, vcpgch,
          vcstat, smnd,   vctp, vclb,   vclev, vclevc};
}

// No column here states a shape, so no row count is needed: the capacity given to allocate_group
// is the only size.
ArrayGroup equation_table() { return {eqnind, eqstnp, neq, rowbf, eqpgch, eqstat, eqlb, eqnam, eqnsubmat}; }

ArrayGroup condensed_table() {
  return {cvcncp, cvcnin, excmp, endcmp, shcomp, oncomp, colbfc, cvcnam, ovname, cvctp, cvclvn};
}

ArrayGroup backsolved_table() { return {bvcncp, bvcnin, bvcnam, bvctp, vclvc1, sbcomp, bvclvn}; }

ArrayGroup update_table() { return {udlscn, udncvi, udcvip, udtp}; }

}  // namespace

// Every allocator here runs the helpers of the convention through with_work_arrays: the list of a table's
// columns that they take is a little memory of its own, and without it the allocator fails as it would
// without the columns, with its report and its trace, not by an exception out of it. Each records the
// capacity first, so that its length variable holds it also when the list cannot be had.

void allcs(int capacity, Status& status) {
  const Routine routine("ALLCS", status);
  mmncs = capacity;
  // The capacity goes in twice, once for the columns that state their shape and once for the rest.
  // The two must be equal, or columns of one table would differ in their number of rows.
  with_work_arrays(routine, [&] { allocate_group(routine, coefficient_table(capacity), capacity, mmncs); });
}

void allcss(int capacity, Status& status) {
  const Routine routine("ALLCSS", status);
  dcsstn = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {csstn}, capacity, dcsstn); });
}

void alcsvr(int capacity, Status& status) {
  const Routine routine("ALCSVR", status);
  dcsvrs = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {csvrst}, capacity, dcsvrs); });
}

void allrd(int capacity, Status& status) {
  const Routine routine("ALLRD", status);
  mmnrd = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, read_table(capacity), capacity, mmnrd); });
}

void allvc(int capacity, Status& status) {
  const Routine routine("ALLVC", status);
  mmnvc = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, variable_table(capacity), capacity, mmnvc); });
}

void allvcs(int capacity, Status& status) {
  const Routine routine("ALLVCS", status);
  dvcstn = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {vcstn}, capacity, dvcstn); });
}

// The length of csmvc is independent of mmnvc, the capacity of the variable table, although the
// ncsmvc column belongs to that table.
void allcmv(int capacity, Status& status) {
  const Routine routine("ALLCMV", status);
  dcsmvc = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {csmvc}, capacity, dcsmvc); });
}

void alleq(int capacity, Status& status) {
  const Routine routine("ALLEQ", status);
  mmneq = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, equation_table(), capacity, mmneq); });
}

void alleqs(int capacity, Status& status) {
  const Routine routine("ALLEQS", status);
  deqstn = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {eqstn}, capacity, deqstn); });
}

void allcvc(int capacity, Status& status) {
  const Routine routine("ALLCVC", status);
  mmncvc = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, condensed_table(), capacity, mmncvc); });
}

void allcvs(int capacity, Status& status) {
  const Routine routine("ALLCVS", status);
  dcvcsn = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {cvcstn}, capacity, dcvcsn); });
}

void allbvc(int capacity, Status& status) {
  const Routine routine("ALLBVC", status);
  mmnbvc = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, backsolved_table(), capacity, mmnbvc); });
}

void allbvs(int capacity, Status& status) {
  const Routine routine("ALLBVS", status);
  dbvcsn = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {bvcstn}, capacity, dbvcsn); });
}

void allud(int capacity, Status& status) {
  const Routine routine("ALLUD", status);
  mmnud = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, update_table(), capacity, mmnud); });
}

void alludcvi(int capacity, Status& status) {
  const Routine routine("ALLUDCVI", status);
  dimudcvi = capacity;
  with_work_arrays(routine, [&] { allocate_group(routine, {udcvi}, capacity, dimudcvi); });
}

void alloccinfo(int equation_entries, int variable_entries, Status& status) {
  // Two descriptions disagree on this trace name: the allocation convention writes an allocator's name in
  // capitals, the table of these allocators gives "AllOccInfo". We follow the table, which names this routine.
  const Routine routine("AllOccInfo", status);
  // A request of zero or less becomes one entry: a call with 0 and 250 gives lengths 1 and 250.
  dimeqoccinfo = std::max(equation_entries, 1);
  dimvcoccinfo = std::max(variable_entries, 1);
  with_work_arrays(routine, [&] {
    // The second group is asked for only once the first has been had. After a failure of the
    // first, dimvcoccinfo already holds its length although its two arrays were not allocated by
    // this call.
    if (allocate_group(routine, {eqoccinfo}, dimeqoccinfo))
      allocate_group(routine, {vcoccinfo, vcoccsinfo}, dimvcoccinfo);
  });
}

void reset() {
  // A group refers to the module's arrays rather than holding copies, so discarding through these
  // temporary lists acts on the arrays themselves. The row count of 0 merely completes the stated
  // shapes, as nothing is allocated here.
  for (const ArrayGroup& table : {coefficient_table(0), read_table(0), variable_table(0), equation_table(),
                                  condensed_table(), backsolved_table(), update_table()}) {
    discard_group(table);
  }
  // cspos is in none of the table lists, so the loop above does not reach it.
  cspos.release();
  // Counts and capacities are reset along with the separately allocated arrays, so that no count
  // goes on describing entries that are gone. A new array outside the table lists must be added to
  // one of these calls.
  reset_items(numcs, mmncs, ncsstn, dcsstn, csstn, tpcsvr, dcsvrs, csvrst);
  reset_items(numvc, mmnvc, nvcstn, dvcstn, vcstn, dcsmvc, csmvc);
  reset_items(numeq, mmneq, neqstn, deqstn, eqstn);
  reset_items(topeqoccinfo, dimeqoccinfo, eqoccinfo, topvcoccinfo, dimvcoccinfo, vcoccinfo, vcoccsinfo);
  reset_items(numcvc, mmncvc, dcvcsn, cvcstn, numbvc, mmnbvc, dbvcsn, bvcstn);
  reset_items(numrd, mmnrd, numud, mmnud, dimudcvi, udcvi);
  reset_items(mxdqrs, mxdqis, mxdqlg, mxdqop, mxdqin, mxdqrc, mxdqic, mxdqns);
  reset_items(pgdsim, zdzval, ndzval, kzc, fmrhsc, echo1, docbc, isextp, scshm, model, modid, vers, method);
  reset_items(totrow, totcol, machf, reqf, ascpv, scpvoc, tcndr);
}

}  // namespace yarv::dqinc1
