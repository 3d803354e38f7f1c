#include "modeldesc/run_tables.h"

#include <algorithm>

namespace yarv::dqinc5 {
namespace {

ArrayGroup group_table() { return {ncsrig, igtp, doig, igpostsim, iglno, igtbn}; }

ArrayGroup formula_table() { return {fmhasras, fmhasrandom}; }

ArrayGroup set_table() {
  return {ssz,  szub,   stist, elad, stiscn, stiecn, stisin, stiein,
          sttp, stelst, stnm,  stlb, stistm, stelhd, stelfn, stpostsim};
}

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

}  // namespace

void allig(int capacity, Status& status) {
  allocate_group(Routine("ALLIG ", status), group_table(), capacity, mmnig);
}

void allrig(int capacity, Status& status) {
  allocate_group(Routine("ALLRIG", status), {csrig}, capacity, dcsrig);
}

void allfm(int capacity, Status& status) {
  allocate_group(Routine("ALLFM ", status), formula_table(), capacity, mmnfm);
}

void allin(int capacity, Status& status) {
  allocate_group(Routine("ALLIN ", status), {innam}, capacity, mmnin);
}

void allfl(int capacity, Status& status) {
  allocate_group(Routine("ALLFL ", status), file_table(capacity), capacity, mmnfl);
}

void allwr(int capacity, Status& status) {
  allocate_group(Routine("ALLWR ", status), write_table(), capacity, mmnwr);
}

void alltr(int capacity, Status& status) {
  allocate_group(Routine("ALLTR ", status), transfer_table(), capacity, mmntr);
}

void allst(std::string_view action, int capacity, Status& status) {
  if (steer_group(Routine("ALLST ", status), action, set_table(), std::max(capacity, 1), mmnst)) {
    ssz.fill(kUnknownSize);
  }
}

void allss(std::string_view action, int capacity, Status& status) {
  if (steer_group(Routine("ALLSS ", status), action, subset_table(capacity), capacity, mmnss)) {
    ssios.fill(kNotPlaced);
    std::ranges::fill(ssmpst.slice(1, ssios.size()), kNotPlaced);
  }
}

void reset_run_tables() {
  for (const ArrayGroup& table : {group_table(), formula_table(), set_table(), subset_table(0), file_table(0),
                                  write_table(), transfer_table()}) {
    discard_group(table);
  }
  reset_items(numig, mmnig, dcsrig, csrig, numfm, mmnfm, numin, mmnin, innam);
  reset_items(numst, mmnst, numss, mmnss, numfl, mmnfl, numwr, mmnwr, numtr, mmntr);
}

}  // namespace yarv::dqinc5
