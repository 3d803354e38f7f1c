// The other groups of the statement table (module table): coefficients, variables, equations, formulas,
// reads, writes, files, updates, zero-divide defaults, displays, transfers, statement groups, IN entries,
// backsolves, omitted variables and the lists that they index. This program keeps its model in the tables of
// modeldesc/, so none of these groups is allocated or filled here; they complete the module.
#pragma once

#include <array>
#include <string_view>

#include "exprs/expression_stacks.h"

namespace yarv::table {

// Counts of the groups.
inline int numcs = 0, numvc = 0, numeq = 0, numfm = 0, numrd = 0, numwr = 0, numfl = 0, numud = 0, numzd = 0,
           numds = 0, numtr = 0, numin = 0, numig = 0, numbst = 0, numomt = 0;

// Each allocator takes the action "p" (allocate), "d" (regrow keeping the entries) or "dnc" (regrow without),
// as zbalst does; the simple ones release first under "d" and allocate under any word. A logical is an int.

// Coefficients (regrown keeping its entries).
inline int mmncs = 0;
inline StackArray<FixedText<12>> csnam;
inline StackArray<int> cslsbn;
inline StackArray<int> cslmdn;
inline StackArray<int> csnind;
inline StackArray<int> csstnp;
inline StackArray<FixedText<80>> cslb;
inline StackArray<char> cstp;
inline StackArray<char> csiufm;
inline StackArray<int> csmpdm;
inline StackArray<int> csmpcd;
inline StackArray<FixedText<2>> csmptp;
inline StackArray<char> cspostsim;
inline StackArray<char> csas;
inline StackArray<int> csvrp;
inline StackArray<int> cssm;  // logical
inline StackArray<int> csdif;
inline StackArray<int> csow;  // logical
void zbalcs(std::string_view action, int new_size, int fallback, Status& status);

// Variables (allocated afresh).
inline int mmnvc = 0;
inline StackArray<FixedText<15>> vcnam;
inline StackArray<int> vcnind;
inline StackArray<char> vctp;
inline StackArray<int> vclsbn;
inline StackArray<int> vcstnp;
inline StackArray<int> vcbseq;
inline StackArray<int> vcbsor;
inline StackArray<char> vcstat;
inline StackArray<FixedText<80>> vclb;
inline StackArray<int> ncsmvc;
inline StackArray<int> vcsm;  // logical
inline StackArray<int> vclev;
inline StackArray<FixedText<16>> vclevc;
void zbalvc(std::string_view action, int new_size, Status& status);

// Equations (allocated afresh).
inline int mmneq = 0;
inline StackArray<FixedText<20>> eqnam;
inline StackArray<int> eqnind;
inline StackArray<int> eqstnp;
inline StackArray<int> eqign;
inline StackArray<char> eqstat;
inline StackArray<FixedText<80>> eqlb;
inline StackArray<int> eqsm;  // logical
inline StackArray<int> eqnsubmat;
inline StackArray<FixedText<6>> eqorig;
inline StackArray<int> eqendename_lno;
inline StackArray<int> eqendename_cno;
inline StackArray<int> eqendformula_lno;
inline StackArray<int> eqendformula_cno;
inline StackArray<int> eqhomotopycsno;
void zbaleq(std::string_view action, int new_size, Status& status);

// Formulas (regrown keeping its entries).
inline int mmnfm = 0;
inline StackArray<FixedText<12>> fmlscs;
inline StackArray<int> fmlscn;
inline StackArray<int> fmncsi;
inline StackArray<int> fmcsip;
inline StackArray<char> fminit;
inline StackArray<char> fmastp;
inline StackArray<char> fmtp;
inline StackArray<FixedText<80>> fmlb;
inline StackArray<int> fmsm;  // logical
inline StackArray<char> fmhasras;
inline StackArray<char> fmhasrandom;
void zbalfm(std::string_view action, int new_size, int fallback, Status& status);

// Reads (allocated afresh).
inline int mmnrd = 0;
inline StackArray<int> rdcsn;
inline StackArray<int> rdfln;
inline StackArray<char> rdinit;
inline StackArray<char> rdud;
inline StackArray<char> rdtp;
inline StackArray<char> rdastp;
inline StackArray<char> rdifheaderexists;
inline StackArray<FixedText<4>> rdhd;
inline StackArray<int> rdsm;                  // logical
inline StackArray<std::array<int, 7>> rdarg;  // 7 integers per read
inline StackArray<FixedText<70>> rdlnm;
void zbalrd(std::string_view action, int new_size, Status& status);

// Writes (allocated afresh).
inline int mmnwr = 0;
inline StackArray<FixedText<80>> wrlb;
inline StackArray<int> wrcsn;
inline StackArray<int> wrfln;
inline StackArray<char> wrastp;
inline StackArray<FixedText<4>> wrhd;
inline StackArray<FixedText<70>> wrln;
inline StackArray<int> wrsm;  // logical
inline StackArray<char> wrvltp;
void zbalwr(std::string_view action, int new_size, Status& status);

// Files (allocated afresh).
inline int mmnfl = 0;
inline StackArray<FixedText<20>> fllnam;
inline StackArray<char> flstat;
inline StackArray<FixedText<40>> flanam;
inline StackArray<FixedText<3>> fltyp;
inline StackArray<FixedText<3>> fltoo;
inline StackArray<char> flfm;
inline StackArray<char> flspsp;
inline StackArray<char> fludst;
inline StackArray<int> flsm;  // logical
inline StackArray<FixedText<80>> fllb;
void zbalfl(std::string_view action, int new_size, Status& status);

// Updates (allocated afresh).
inline int mmnud = 0;
inline StackArray<int> udlscn;
inline StackArray<int> udncvi;
inline StackArray<int> udcvip;
inline StackArray<char> udtp;
inline StackArray<char> udastp;
inline StackArray<FixedText<12>> udlscs;
void zbalud(std::string_view action, int new_size, Status& status);

// Zero-divide defaults (allocated afresh).
inline int mmnzd = 0;
inline StackArray<FixedText<2>> zdtype;
inline StackArray<int> zdcsn;
inline StackArray<FixedText<20>> zdrc;
void zbalzd(std::string_view action, int new_size, Status& status);

// Displays (allocated afresh).
inline int mmnds = 0;
inline StackArray<FixedText<80>> dslb;
inline StackArray<int> dscsn;
inline StackArray<char> dsastp;
inline StackArray<int> dssm;  // logical
void zbalds(std::string_view action, int new_size, Status& status);

// Transfers (allocated afresh).
inline int mmntr = 0;
inline StackArray<FixedText<4>> trhd;
inline StackArray<int> trfln1;
inline StackArray<int> trfln2;
inline StackArray<char> trifheaderexists;
void zbaltr(std::string_view action, int new_size, Status& status);

// Statement groups (regrown keeping its entries).
inline int mmnig = 0;
inline StackArray<FixedText<2>> igtp;
inline StackArray<int> iglno;
inline StackArray<int> igsc;
inline StackArray<int> igec;
inline StackArray<char> igpostsim;
inline StackArray<int> igtbn;
inline StackArray<int> igcno;
inline StackArray<int> ncsrig;
inline StackArray<char> igsyer;
inline StackArray<char> igsmer;
inline StackArray<char> igiskw;
inline StackArray<int> igendlno;
inline StackArray<int> igendcno;
inline StackArray<int> igslineqn;
inline StackArray<int> igelineqn;
void zbalig(std::string_view action, int new_size, int fallback, Status& status);

// IN entries (regrown keeping its entries).
inline int mmnin = 0;
inline StackArray<FixedText<12>> innam;
inline StackArray<char> inocsm;
inline StackArray<int> inlsbn;
inline StackArray<int> inblsbn;
inline StackArray<int> extin;
inline StackArray<int> inmap;
void zbanin(std::string_view action, int new_size, int fallback, Status& status);

// Backsolves (regrown keeping its entries).
inline int mmnbst = 0;
inline StackArray<int> bstvrn;
inline StackArray<int> bsteqn;
inline StackArray<char> bsttp;
void zbabst(std::string_view action, int new_size, int fallback, Status& status);

// Omitted variables (regrown keeping its entries).
inline int mmnomt = 0;
inline StackArray<int> omtvrn;
void zbaomt(std::string_view action, int new_size, int fallback, Status& status);

// The coefficients and variables of updates (regrown keeping its entries).
inline int mmncvu = 0;
inline StackArray<int> udcvi;
void zbacvu(std::string_view action, int new_size, int fallback, Status& status);

// The coefficients of formulas (regrown keeping its entries).
inline int mmncsf = 0;
inline StackArray<int> fmcsi;
void zbacsf(std::string_view action, int new_size, int fallback, Status& status);

// The coefficients of variables (regrown keeping its entries).
inline int dcsmvc = 0;
inline StackArray<int> csmvc;
void zbasmv(std::string_view action, int new_size, int fallback, Status& status);

// The reasons of coefficient values (regrown keeping its entries when too small).
inline int dcsvrs = 0;
inline StackArray<char> csvrst;
void zbavrs(std::string_view action, int new_size, int fallback, Status& status);

// The argument sets of equations (regrown keeping its entries).
inline int mmestn = 0;
inline StackArray<int> eqstn;
void zbaest(std::string_view action, int new_size, int fallback, Status& status);

// The argument sets of coefficients (regrown keeping its entries).
inline int mmcstn = 0;
inline StackArray<int> csstn;
void zbacst(std::string_view action, int new_size, int fallback, Status& status);

// The coefficients of statement groups (regrown keeping its entries).
inline int dcsrig = 0;
inline StackArray<int> csrig;
void zbacrg(std::string_view action, int new_size, int fallback, Status& status);

// The argument sets of variables (allocated afresh).
inline int mmvstn = 0;
inline StackArray<int> vcstn;
void zbavst(std::string_view action, int new_size, Status& status);

// Where variables occur (grown keeping its entries).
inline int dimvcoccinfo = 0;
inline StackArray<int> vcoccinfo;
inline StackArray<int> vcoccsinfo;
void zbalvcoccinfo(std::string_view action, int new_size, int fallback, Status& status);

// Where equations occur (grown keeping its entries).
inline int dimeqoccinfo = 0;
inline StackArray<int> eqoccinfo;
void zbaleqoccinfo(std::string_view action, int new_size, int fallback, Status& status);
// Initialisers of entry n of a group, which must have room for it.
void zbnewcs(int n);
void zbnewvc(int n);
void zbneweq(int n);
void zbnewfm(int n);
void zbnewrd(int n);
void zbnewud(int n);
void zbnewig(int n);

}  // namespace yarv::table
