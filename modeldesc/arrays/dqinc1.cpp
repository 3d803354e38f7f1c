#include "modeldesc/dqinc1.h"

#include <algorithm>

namespace yarv::dqinc1 {
namespace {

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

ArrayGroup equation_table() { return {eqnind, eqstnp, neq, rowbf, eqpgch, eqstat, eqlb, eqnam, eqnsubmat}; }

ArrayGroup condensed_table() {
  return {cvcncp, cvcnin, excmp, endcmp, shcomp, oncomp, colbfc, cvcnam, ovname, cvctp, cvclvn};
}

ArrayGroup backsolved_table() { return {bvcncp, bvcnin, bvcnam, bvctp, vclvc1, sbcomp, bvclvn}; }

ArrayGroup update_table() { return {udlscn, udncvi, udcvip, udtp}; }

}  // namespace

void allcs(int capacity, Status& status) {
  allocate_group(Routine("ALLCS", status), coefficient_table(capacity), capacity, mmncs);
}

void allcss(int capacity, Status& status) {
  allocate_group(Routine("ALLCSS", status), {csstn}, capacity, dcsstn);
}

void alcsvr(int capacity, Status& status) {
  allocate_group(Routine("ALCSVR", status), {csvrst}, capacity, dcsvrs);
}

void allrd(int capacity, Status& status) {
  allocate_group(Routine("ALLRD", status), read_table(capacity), capacity, mmnrd);
}

void allvc(int capacity, Status& status) {
  allocate_group(Routine("ALLVC", status), variable_table(capacity), capacity, mmnvc);
}

void allvcs(int capacity, Status& status) {
  allocate_group(Routine("ALLVCS", status), {vcstn}, capacity, dvcstn);
}

void allcmv(int capacity, Status& status) {
  allocate_group(Routine("ALLCMV", status), {csmvc}, capacity, dcsmvc);
}

void alleq(int capacity, Status& status) {
  allocate_group(Routine("ALLEQ", status), equation_table(), capacity, mmneq);
}

void alleqs(int capacity, Status& status) {
  allocate_group(Routine("ALLEQS", status), {eqstn}, capacity, deqstn);
}

void allcvc(int capacity, Status& status) {
  allocate_group(Routine("ALLCVC", status), condensed_table(), capacity, mmncvc);
}

void allcvs(int capacity, Status& status) {
  allocate_group(Routine("ALLCVS", status), {cvcstn}, capacity, dcvcsn);
}

void allbvc(int capacity, Status& status) {
  allocate_group(Routine("ALLBVC", status), backsolved_table(), capacity, mmnbvc);
}

void allbvs(int capacity, Status& status) {
  allocate_group(Routine("ALLBVS", status), {bvcstn}, capacity, dbvcsn);
}

void allud(int capacity, Status& status) {
  allocate_group(Routine("ALLUD", status), update_table(), capacity, mmnud);
}

void alludcvi(int capacity, Status& status) {
  allocate_group(Routine("ALLUDCVI", status), {udcvi}, capacity, dimudcvi);
}

void alloccinfo(int equation_entries, int variable_entries, Status& status) {
  const Routine routine("AllOccInfo", status);
  dimeqoccinfo = std::max(equation_entries, 1);
  dimvcoccinfo = std::max(variable_entries, 1);
  if (!allocate_group(routine, {eqoccinfo}, dimeqoccinfo)) return;
  allocate_group(routine, {vcoccinfo, vcoccsinfo}, dimvcoccinfo);
}

void reset() {
  for (const ArrayGroup& table : {coefficient_table(0), read_table(0), variable_table(0), equation_table(),
                                  condensed_table(), backsolved_table(), update_table()}) {
    discard_group(table);
  }
  cspos.release();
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
