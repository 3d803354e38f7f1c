// Reading the tables of the model's statements from the Auxiliary Table file. Beside the plain copies, the
// counts, row numbers and list lengths are checked against the tables they refer to as they are read, and the
// lists of the statement groups against their statements: each pass and statement routine takes them as they
// stand, so a damaged file is refused here, as such, rather than failing later as a fault of the program.
#include <algorithm>

#include "exprs/exprs.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/internal/table_reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc1;
using namespace dqinc5;

constexpr std::string_view kYesOrNo = "yn";

// A formula computes a coefficient, or belongs to the sets pass, or is an assertion. Only a
// post-simulation one reads variables, and a RAS formula has its three results among 7 or 8 entries.
void check_formula_list(TableReader& table, int group, std::span<const int> list, const std::string& what) {
  if (list[0] != kSetsPassMark && list[0] != kAssertionMark) {
    table.require(concat("the coefficient computed", what), list[0], 1, numcs);
  }
  if (igpostsim(group) != 'y') {
    for (const int entry : list.subspan(1)) table.require(concat("a coefficient read", what), entry, 1, numcs);
  }
  const char ras = igtbn(group) >= 1 ? fmhasras(igtbn(group)) : 'n';
  if (ras == 'y' || ras == 'Y') table.require(concat("the number of coefficients", what), std::ssize(list), 7, 8);
}

// Lists name variables by minus their number, except that of a write, whose entry may be either.
void check_group_list(TableReader& table, int group, std::span<const int> list) {
  const std::string what = concat(" of statement ", qvaitc(group));
  const int highest = igtp(group) == "wr" ? std::max(numcs, numvc) : numcs;
  for (const int entry : list)
    table.require(concat("a coefficient", what), entry, std::min(kAssertionMark, -numvc), highest);
  if (igtp(group) == "fm") table.require(concat("the formula number", what), igtbn(group), 0, numfm);
  if (igtp(group) == "fm" || igtp(group) == "rd") {
    table.require(concat("the number of coefficients", what), std::ssize(list), 1, dcsrig);
  }
  if (igtp(group) == "fm" && table.ok()) check_formula_list(table, group, list, what);
  // The decisions of each pass follow these lists as they stand: one that does not fit its statement is
  // damage of the files, where the pass would take it for a fault of the program.
  if (igtp(group) == "ds" || igtp(group) == "wr") {
    table.require(concat("the number of coefficients", what), std::ssize(list), 1, 1);
  }
  if (igtp(group) == "zd") table.require(concat("the number of coefficients", what), std::ssize(list), 0, 1);
}

// Also gives each read the coefficient that heads the list of its group.
void check_groups(TableReader& table) {
  int start = 1;
  int reads = 0;
  int writes = 0;
  for (int group = 1; group <= numig && table.ok(); start += ncsrig(group++)) {
    check_group_list(table, group, csrig.slice(start, ncsrig(group)));
    if (igtp(group) == "wr") ++writes;
    if (igtp(group) == "rd" && ++reads <= numrd && table.ok()) {
      rdcsn(reads) = csrig(start);
      table.require("the coefficient of a read", rdcsn(reads), 1, numcs);
    }
  }
  table.require("the number of read statements", reads, numrd, numrd);
  table.require("the number of write statements", writes, 0, numwr);
}

void read_groups(TableReader& table, const AxsStart& axs) {
  table.texts("IGTP", igtp, numig);
  table.integers("IGLN", iglno, numig);
  table.lengths("NCSR", ncsrig, numig, axs.group_coefficients);
  table.integers("CSRI", csrig, axs.group_coefficients);
  table.letters("IGPS", igpostsim, numig, kYesOrNo);
  table.integers("IGTN", igtbn, numig);
  table.texts("FMHR", fmhasras, numfm);
  table.texts("FMRA", fmhasrandom, numfm);
  table.labels("INNM", innam, numin);
  check_groups(table);
}

void read_coefficients(TableReader& table, TableFileValues& values) {
  table.names("CSNM", csnam, numcs, "coefficient");
  table.lengths("CNIN", csnind, numcs, ncsstn, kMaxArguments);
  table.integers("CSTN", csstn, ncsstn, 1, numst);
  table.flags("CSOW", csow, numcs, kYesOrNo);
  table.texts("CSSM", cssmch, numcs);
  table.letters("CSTP", cstp, numcs, "ri");
  table.texts("CSAS", csas, numcs);
  table.texts("CSNU", csnud, numcs);
  table.integers("CSMD", csmpdm, numcs, 0, numst);
  table.integers("CSMC", csmpcd, numcs, 0, numst);
  table.texts("CSIU", csiufm, numcs);
  table.integers("CSDI", csdif, numcs, 0, numvc);
  table.labels("CSLB", cslb, numcs);
  // TPCR is taken before CSRP, whose positions it bounds. After a failure, the length read with the update
  // tables stays.
  const int restrictions = table.integer("TPCR", 0, dcsvrs);
  if (table.ok()) tpcsvr = restrictions;
  table.integers("CSRP", csvrp, numcs, 0, tpcsvr + 1);
  table.texts("CSRT", csvrst, tpcsvr);
  values.nucs = table.integer("NUCS", 0, numcs);
  table.letters("CSPI", cspostsim, numcs, kYesOrNo);
  table.texts("CSMT", csmptp, numcs);
  if (table.ok()) derive_list_starts(csnind, numcs, csstnp);
}

void read_sets(TableReader& table) {
  table.names("STNM", stnm, numst, "set");
  table.integers("SZUB", szub, numst, 0);
  table.integers("ELAD", elad, numst);
  table.labels("STLB", stlb, numst);
  table.labels("STEH", stelhd, numst);
  table.integers("STEF", stelfn, numst, 0, numfl);
  table.letters("ELST", stelst, numst, element_code::kOnFile);
  table.letters("STTP", sttp, numst, "ni");
  // Negative values of these two are codes for the way the set is defined.
  table.integers("STIS", stiscn, numst, machine::min_int, numcs);
  table.integers("STIE", stiecn, numst, machine::min_int, numcs);
  table.integers("STSI", stisin, numst);
  table.integers("STEI", stiein, numst);
  table.texts("STTM", stistm, numst);
  table.letters("STPS", stpostsim, numst, kYesOrNo);
}

void read_set_expressions(TableReader& table) {
  if (!table.ok()) return;
  Status& status = table.routine().status();
  zgbas1::zgrdsetexpinfo(numst, table.unit(), status);
  if (!status.failed()) zgbas1::zgasetexpstack(zgdebg::debg(211), status);
  table.routine().trace();
}

void read_subsets(TableReader& table) {
  table.integers("SSLS", ssltsn, numss, 1, numst);
  table.integers("SSBS", ssbgsn, numss, 1, numst);
  table.integers("SSEF", ssenfn, numss, 0, numfl);
  table.labels("SSEH", ssenhd, numss);
  table.letters("SSPS", sspostsim, numss, kYesOrNo);
}

void mark_spare_rows() {
  std::ranges::fill(stpostsim.slice(numst + 1, mmnst - numst), '?');
  std::ranges::fill(sspostsim.slice(numss + 1, mmnss - numss), '?');
  std::ranges::fill(ssenhd.slice(numss + 1, mmnss - numss), FixedText<4>());
  std::ranges::fill(ssenfn.slice(numss + 1, mmnss - numss), 0);
}

void read_files(TableReader& table) {
  table.flags("FLSM", flsm, numfl);
  table.texts("FLTP", fltyp, numfl);
  table.texts("FLST", flstat, numfl);
  table.texts("FLFM", flfm, numfl);
  table.names("FLLN", fllnam, numfl, "logical file");
  table.labels("FLAN", flanam, numfl);
  table.texts("FLTO", fltoo, numfl);
  table.texts("FLSP", flspsp, numfl);
}

// The file after the model's own carries the updated values that have no file of their own.
int last_file() { return numfl + 1; }

void read_reads(TableReader& table) {
  table.integers("RDFN", rdfln, numrd, 0, last_file());
  table.matrix("RDAG", rdarg, numrd, kMaxArguments, numst);
  table.texts("RDIN", rdinit, numrd);
  table.labels("RDHD", rdhd, numrd);
  table.labels("RDLN", rdlnm, numrd);
}

void read_transfers(TableReader& table) {
  table.integers("TRF1", trfln1, numtr, 1, numfl);
  table.integers("TRF2", trfln2, numtr, -numfl, numfl);
  table.labels("TRHD", trhd, numtr);
  table.texts("TRIH", trifheaderexists, numtr);
}

void read_writes(TableReader& table) {
  table.integers("WRFN", wrfln, numwr, 0, last_file());
  table.labels("WRHD", wrhd, numwr);
  // Each pass tells a write of a coefficient from one of a variable by this letter.
  table.letters("WRVL", wrvltp, numwr, "cv");
}

}  // namespace

TableFileValues zgrxt1(int axtun, const AxsStart& axs, Status& status) {
  const Routine routine("ZGRXT1", status);
  TableReader table(axtun, routine);
  TableFileValues values;
  // The creation text, the names of the values checked, the messages and what the Header Array reader makes
  // as it reads are memory of their own: a lack of it is this routine's allocation failure, and the tables
  // read before it stay filled.
  with_work_arrays(routine, [&] {
    values.created = table.text("DTXT", 40);
    read_groups(table, axs);
    if (numcs > 0) read_coefficients(table, values);
    if (numst > 0) read_sets(table);
    read_set_expressions(table);
    read_subsets(table);
    // Like the columns, the spare rows are left as they are once a header has failed.
    if (table.ok()) mark_spare_rows();
    if (numfl > 0) read_files(table);
    table.texts("FLUS", fludst, last_file());
    if (numrd > 0) read_reads(table);
    if (numtr > 0) read_transfers(table);
    if (numwr > 0) read_writes(table);
  });
  return values;
}

}  // namespace yarv
