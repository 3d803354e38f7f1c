/*
 * Manages the storage of parallel arrays, in which position n of each array of a group describes
 * the same object. A caller first sizes a group through its allocator, then, for the seven groups
 * that have an initialiser, gives entry n its starting values before filling it. The allocators
 * differ only in the kind, capacity, flag and arrays that they pass to the shared allocate
 * template; zbalcs alone does more, clearing one array afterwards. Neither allocators nor
 * initialisers touch the counts such as numcs, so a caller keeps those in step itself. One reset
 * puts counts, capacities, flags and arrays back to their empty state together.
 */
#include "exprs/statement_table_groups.h"

#include "exprs/internal/table_allocation.h"

namespace yarv::table {
namespace {

using internal::allocate;
using internal::GroupKind;

// One flag for each allocator, named after it, passed to allocate beside the group's capacity. The
// flags are kept apart from the capacities, so a new group needs a flag here, a capacity and
// arrays in the header, and lines in reset.
struct Allocated {
  bool zbalcs = false;
  bool zbalvc = false;
  bool zbaleq = false;
  bool zbalfm = false;
  bool zbalrd = false;
  bool zbalwr = false;
  bool zbalfl = false;
  bool zbalud = false;
  bool zbalzd = false;
  bool zbalds = false;
  bool zbaltr = false;
  bool zbalig = false;
  bool zbanin = false;
  bool zbabst = false;
  bool zbaomt = false;
  bool zbacvu = false;
  bool zbacsf = false;
  bool zbasmv = false;
  bool zbavrs = false;
  bool zbaest = false;
  bool zbacst = false;
  bool zbacrg = false;
  bool zbavst = false;
  bool zbalvcoccinfo = false;
  bool zbaleqoccinfo = false;
};
Allocated allocated;

// Returns the module to its starting state. For each group the count, the capacity, the flag and
// the arrays describe one state, so they are cleared together: a capacity left at 50 over emptied
// arrays would promise 50 entries that no longer exist. An array added to a group has to be added
// here as well as to its allocator.
void reset() {
  numcs = numvc = numeq = numfm = numrd = numwr = numfl = numud = numzd = numds = numtr = numin = numig =
      numbst = numomt = 0;
  // Assigning an empty Allocated restores the member defaults, so a flag added to the struct is
  // cleared without a change here.
  allocated = {};
  mmncs = 0;
  csnam = {}, cslsbn = {}, cslmdn = {}, csnind = {}, csstnp = {}, cslb = {}, cstp = {}, csiufm = {},
  csmpdm = {}, csmpcd = {}, csmptp = {}, cspostsim = {}, csas = {}, csvrp = {}, cssm = {}, csdif = {},
  csow = {};
  mmnvc = 0;
  vcnam = {}, vcnind = {}, vctp = {}, vclsbn = {}, vcstnp = {}, vcbseq = {}, vcbsor = {}, vcstat = {},
  vclb = {}, ncsmvc = {}, vcsm = {}, vclev = {}, vclevc = {};
  mmneq = 0;
  eqnam = {}, eqnind = {}, eqstnp = {}, eqign = {}, eqstat = {}, eqlb = {}, eqsm = {}, eqnsubmat = {},
  eqorig = {}, eqendename_lno = {}, eqendename_cno = {}, eqendformula_lno = {}, eqendformula_cno = {},
  eqhomotopycsno = {};
  mmnfm = 0;
  fmlscs = {}, fmlscn = {}, fmncsi = {}, fmcsip = {}, fminit = {}, fmastp = {}, fmtp = {}, fmlb = {},
  fmsm = {}, fmhasras = {}, fmhasrandom = {};
  mmnrd = 0;
  rdcsn = {}, rdfln = {}, rdinit = {}, rdud = {}, rdtp = {}, rdastp = {}, rdifheaderexists = {}, rdhd = {},
  rdsm = {}, rdarg = {}, rdlnm = {};
  mmnwr = 0;
  wrlb = {}, wrcsn = {}, wrfln = {}, wrastp = {}, wrhd = {}, wrln = {}, wrsm = {}, wrvltp = {};
  mmnfl = 0;
  fllnam = {}, flstat = {}, flanam = {}, fltyp = {}, fltoo = {}, flfm = {}, flspsp = {}, fludst = {},
  flsm = {}, fllb = {};
  mmnud = 0;
  udlscn = {}, udncvi = {}, udcvip = {}, udtp = {}, udastp = {}, udlscs = {};
  mmnzd = 0;
  zdtype = {}, zdcsn = {}, zdrc = {};
  mmnds = 0;
  dslb = {}, dscsn = {}, dsastp = {}, dssm = {};
  mmntr = 0;
  trhd = {}, trfln1 = {}, trfln2 = {}, trifheaderexists = {};
  mmnig = 0;
  igtp = {}, iglno = {}, igsc = {}, igec = {}, igpostsim = {}, igtbn = {}, igcno = {}, ncsrig = {},
  igsyer = {}, igsmer = {}, igiskw = {}, igendlno = {}, igendcno = {}, igslineqn = {}, igelineqn = {};
  mmnin = 0;
  innam = {}, inocsm = {}, inlsbn = {}, inblsbn = {}, extin = {}, inmap = {};
  mmnbst = 0;
  bstvrn = {}, bsteqn = {}, bsttp = {};
  mmnomt = 0;
  omtvrn = {};
  mmncvu = 0;
  udcvi = {};
  mmncsf = 0;
  fmcsi = {};
  dcsmvc = 0;
  csmvc = {};
  dcsvrs = 0;
  csvrst = {};
  mmestn = 0;
  eqstn = {};
  mmcstn = 0;
  csstn = {};
  dcsrig = 0;
  csrig = {};
  mmvstn = 0;
  vcstn = {};
  dimvcoccinfo = 0;
  vcoccinfo = {}, vcoccsinfo = {};
  dimeqoccinfo = 0;
  eqoccinfo = {};
}
// Hands reset over while static objects are being initialised; nothing else in this file calls it.
// It stands after allocated and after the arrays of the included header, so whatever reset writes
// to has been constructed before this object.
const StateReset state_reset{reset};

}  // namespace

// The only allocator here that looks at the result of allocate, because csow needs a starting
// value in its new entries. The other arrays of the group get theirs from zbnewcs, one entry at a
// time.
void zbalcs(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALCS", status);
  // Stays 0 unless allocate reports entries carried over, and the loop below starts just behind
  // them. With kept = 100 and a new capacity of 150 it clears entries 101 to 150; with kept = 0 it
  // clears 1 to 150.
  int kept = 0;
  // On false the loop is skipped, so csow is not written after an allocation that did not take
  // place.
  if (!allocate(GroupKind::regrowable, action, new_size, fallback, mmncs, allocated.zbalcs, kept, routine,
                csnam, cslsbn, cslmdn, csnind, csstnp, cslb, cstp, csiufm, csmpdm, csmpcd, csmptp, cspostsim,
                csas, csvrp, cssm, csdif, csow))
    return;
  // Every entry starts false; a regrowth then brings back the entries it keeps.
  for (int cs = kept + 1; cs <= mmncs; ++cs) csow.at(cs) = 0;
}

// A simple group keeps nothing: after "d" from 40 entries to 60, the former 40 are gone and must
// be initialised and filled again. There is no fallback parameter, and the 0 passed in its place
// offers no second size to try. The result of allocate is dropped, so a caller learns of a failure
// from status alone.
void zbalvc(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALVC", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnvc, allocated.zbalvc, kept, routine, vcnam, vcnind,
           vctp, vclsbn, vcstnp, vcbseq, vcbsor, vcstat, vclb, ncsmvc, vcsm, vclev, vclevc);
}

void zbaleq(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALEQ", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmneq, allocated.zbaleq, kept, routine, eqnam, eqnind,
           eqstnp, eqign, eqstat, eqlb, eqsm, eqnsubmat, eqorig, eqendename_lno, eqendename_cno,
           eqendformula_lno, eqendformula_cno, eqhomotopycsno);
}

// Being regrowable, this group takes a fallback size from its caller, and formulas already entered
// survive a "d". Under "dnc" they do not, yet numfm is left as it was, so the caller has to
// correct the count.
void zbalfm(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALFM", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmnfm, allocated.zbalfm, kept, routine, fmlscs,
           fmlscn, fmncsi, fmcsip, fminit, fmastp, fmtp, fmlb, fmsm, fmhasras, fmhasrandom);
}

void zbalrd(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALRD", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnrd, allocated.zbalrd, kept, routine, rdcsn, rdfln,
           rdinit, rdud, rdtp, rdastp, rdifheaderexists, rdhd, rdsm, rdarg, rdlnm);
}

// Writes have no initialiser in this file, unlike reads, so code that adds an entry has to set
// each of its fields itself.
void zbalwr(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALWR", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnwr, allocated.zbalwr, kept, routine, wrlb, wrcsn, wrfln,
           wrastp, wrhd, wrln, wrsm, wrvltp);
}

void zbalfl(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALFL", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnfl, allocated.zbalfl, kept, routine, fllnam, flstat,
           flanam, fltyp, fltoo, flfm, flspsp, fludst, flsm, fllb);
}

// Sizes only the updates themselves. The list udcvi has its own capacity, mmncvu, and is sized by
// zbacvu, so room for more updates gives no more room in that list.
void zbalud(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALUD", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnud, allocated.zbalud, kept, routine, udlscn, udncvi,
           udcvip, udtp, udastp, udlscs);
}

void zbalzd(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALZD", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnzd, allocated.zbalzd, kept, routine, zdtype, zdcsn,
           zdrc);
}

void zbalds(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALDS", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmnds, allocated.zbalds, kept, routine, dslb, dscsn,
           dsastp, dssm);
}

void zbaltr(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBALTR", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmntr, allocated.zbaltr, kept, routine, trhd, trfln1,
           trfln2, trifheaderexists);
}

// All fifteen arrays are passed in one call, which keeps them at the one capacity mmnig. An array
// left out would stay at its old size while mmnig promised more, and zbnewig would then write
// outside it.
void zbalig(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALIG", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmnig, allocated.zbalig, kept, routine, igtp,
           iglno, igsc, igec, igpostsim, igtbn, igcno, ncsrig, igsyer, igsmer, igiskw, igendlno, igendcno,
           igslineqn, igelineqn);
}

void zbanin(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBANIN", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmnin, allocated.zbanin, kept, routine, innam,
           inocsm, inlsbn, inblsbn, extin, inmap);
}

void zbabst(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBABST", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmnbst, allocated.zbabst, kept, routine, bstvrn,
           bsteqn, bsttp);
}

void zbaomt(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBAOMT", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmnomt, allocated.zbaomt, kept, routine,
           omtvrn);
}

// A list with a single array, whose capacity counts list elements and not updates; it can
// therefore have to grow while mmnud stays the same.
void zbacvu(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBACVU", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmncvu, allocated.zbacvu, kept, routine, udcvi);
}

void zbacsf(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBACSF", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmncsf, allocated.zbacsf, kept, routine, fmcsi);
}

void zbasmv(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBASMV", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, dcsmvc, allocated.zbasmv, kept, routine, csmvc);
}

// The one group of the kind on_demand. Exchanging the kind for regrowable would change when a
// request regrows the array, not just how.
void zbavrs(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBAVRS", status);
  int kept = 0;
  allocate(GroupKind::on_demand, action, new_size, fallback, dcsvrs, allocated.zbavrs, kept, routine, csvrst);
}

void zbaest(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBAEST", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmestn, allocated.zbaest, kept, routine, eqstn);
}

void zbacst(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBACST", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, mmcstn, allocated.zbacst, kept, routine, csstn);
}

void zbacrg(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBACRG", status);
  int kept = 0;
  allocate(GroupKind::regrowable, action, new_size, fallback, dcsrig, allocated.zbacrg, kept, routine, csrig);
}

void zbavst(std::string_view action, int new_size, Status& status) {
  const Routine routine("ZBAVST", status);
  int kept = 0;
  allocate(GroupKind::simple, action, new_size, 0, mmvstn, allocated.zbavst, kept, routine, vcstn);
}

// Both arrays share dimvcoccinfo, so a position that is valid in one is valid in the other.
void zbalvcoccinfo(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALVcOccInfo", status);
  int kept = 0;
  allocate(GroupKind::grow_only, action, new_size, fallback, dimvcoccinfo, allocated.zbalvcoccinfo, kept,
           routine, vcoccinfo, vcoccsinfo);
}

void zbaleqoccinfo(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALEqOccInfo", status);
  int kept = 0;
  allocate(GroupKind::grow_only, action, new_size, fallback, dimeqoccinfo, allocated.zbaleqoccinfo, kept,
           routine, eqoccinfo);
}
// Entries are numbered from 1, so n must lie between 1 and mmncs: with a capacity of 150, entry
// 150 is the last. There is no status to report a bad n, so the caller makes room first. numcs is
// not raised here.
void zbnewcs(int n) {
  csnam.at(n) = cslb.at(n) = "";
  cstp.at(n) = ' ';
  csmptp.at(n) = "? ";
  csiufm.at(n) = cspostsim.at(n) = csas.at(n) = 'n';
  cslsbn.at(n) = cslmdn.at(n) = csdif.at(n) = csnind.at(n) = csstnp.at(n) = csmpdm.at(n) = csmpcd.at(n) =
      csvrp.at(n) = 0;
  cssm.at(n) = csow.at(n) = 0;
}

// Sets all thirteen fields of the variable, so a position that was used before carries nothing
// over. Type and state start as the letters 'p' and 'c' rather than blank, so neither can serve as
// a test for an entry not yet filled.
void zbnewvc(int n) {
  vcnam.at(n) = "";
  vclb.at(n) = "";
  vclevc.at(n) = "";
  vctp.at(n) = 'p';
  vcstat.at(n) = 'c';
  vcnind.at(n) = vclsbn.at(n) = vcstnp.at(n) = vcbseq.at(n) = vcbsor.at(n) = ncsmvc.at(n) = vclev.at(n) = 0;
  vcsm.at(n) = 0;
}

void zbneweq(int n) {
  eqnam.at(n) = "";
  eqlb.at(n) = "";
  eqorig.at(n) = "";
  eqstat.at(n) = 'c';
  eqnind.at(n) = eqstnp.at(n) = eqign.at(n) = eqhomotopycsno.at(n) = 0;
  eqsm.at(n) = 0;
  // These four start at -1 while the other integers set here start at 0, so a position not yet
  // recorded differs from a recorded 0.
  eqendename_lno.at(n) = eqendename_cno.at(n) = eqendformula_lno.at(n) = eqendformula_cno.at(n) = -1;
}

void zbnewfm(int n) {
  fmlscs.at(n) = "";
  fmlb.at(n) = "";
  // Blank here, whereas rdastp and udastp start as 'n'; a test for the starting value cannot be
  // shared between formulas, reads and updates.
  fmastp.at(n) = ' ';
  fmtp.at(n) = 'u';
  fminit.at(n) = fmhasras.at(n) = fmhasrandom.at(n) = 'n';
  fmlscn.at(n) = fmncsi.at(n) = fmcsip.at(n) = 0;
  fmsm.at(n) = 0;
}

void zbnewrd(int n) {
  rdhd.at(n) = "";
  rdlnm.at(n) = "";
  rdtp.at(n) = ' ';
  rdinit.at(n) = rdud.at(n) = rdifheaderexists.at(n) = rdastp.at(n) = 'n';
  rdcsn.at(n) = rdfln.at(n) = 0;
  // Clears all seven integers of this read, since the element is itself an array.
  rdarg.at(n).fill(0);
  rdsm.at(n) = 0;
}

void zbnewud(int n) {
  udlscs.at(n) = "";
  udtp.at(n) = 'p';
  udastp.at(n) = 'n';
  udlscn.at(n) = udncvi.at(n) = udcvip.at(n) = 0;
}

void zbnewig(int n) {
  igtp.at(n) = "  ";
  igpostsim.at(n) = igsyer.at(n) = igsmer.at(n) = igiskw.at(n) = 'n';
  // Every integer of a statement group starts at -1, ncsrig included. Raising a fresh field by one
  // therefore gives 0 and not 1, so a field used as a running total has to be set to 0 first.
  iglno.at(n) = igtbn.at(n) = igsc.at(n) = igec.at(n) = igcno.at(n) = ncsrig.at(n) = igendlno.at(n) =
      igendcno.at(n) = igslineqn.at(n) = igelineqn.at(n) = -1;
}

}  // namespace yarv::table
