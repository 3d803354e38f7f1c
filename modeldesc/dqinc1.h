// The description of the model: coefficients, variables, equations, reads and updates. Each table is
// a group of columns indexed by serial number, with a count (rows in use) and a capacity.
#pragma once

#include "frame/frame.h"

namespace yarv::dqinc1 {

// No coefficient, variable or equation has more arguments than this.
inline constexpr int kMaxArguments = 7;

// Coefficients.
inline int numcs = 0;
inline int mmncs = 0;
inline Array<FixedText<12>> csnam;  // name
inline Array<FixedText<80>> cslb;   // label
inline Array<char> cstp;            // 'r' real, 'i' integer
inline Array<int> csnind;           // number of arguments
inline Array<int> csstnp;           // start of its argument sets in csstn
inline Array<int, 2> csdim;         // (coefficient, argument): size of the set; 1 beyond the last
inline Array<int> cswkst;           // start of its values in its memory pool
inline Array<int> ucwkst;           // start of its updated values, or 0; entry numcs + 1 is the total
inline Array<int> dwkpos;           // positive once the update routines have placed it
inline Array<int> csdif;            // the levels variable whose values it holds, or 0
inline Array<bool> csow;            // its values are not held in memory
inline Array<int> csmpdm;           // of a mapping: the domain set, else 0
inline Array<int> csmpcd;           // of a mapping: the codomain set, else 0
inline Array<FixedText<2>> csmptp;  // kind of mapping
inline Array<char> csas;            // the model assigns 'a' all, 's' some, 'n' none of its values
inline Array<char> cssmch;          // 'y': has a place in memory already on the preliminary pass
inline Array<char> csnud;           // 'y': calculated on every step
inline Array<char> csiufm;          // 'y': has updated values
inline Array<char> cscalc;          // 'y': to be calculated on this pass (see zgrftd)
inline Array<int> csvrp;            // position of its value restrictions in csvrst
inline Array<char> cspostsim;       // 'y': a post-simulation coefficient
inline Array<int> cspos;            // allocated by the program beside the table; nothing fills it

// The argument sets of all coefficients, one list after another.
inline int ncsstn = 0;
inline int dcsstn = 0;
inline Array<int> csstn;

// The value-range restrictions of all coefficients.
inline int tpcsvr = 0;
inline int dcsvrs = 0;
inline Array<char> csvrst;

// Variables.
inline int numvc = 0;
inline int mmnvc = 0;
inline Array<FixedText<15>> vcnam;  // name
inline Array<FixedText<80>> vclb;   // label
inline Array<char> vctp;            // 'p' percentage change, 'c' change
inline Array<char> vcstat;          // 'c' condensed, 'b' backsolved, 'B' otherwise known; else no values
inline Array<int> vcnind;           // number of arguments
inline Array<int> vcstnp;           // start of its argument sets in vcstn
inline Array<int, 2> vcdim;         // (variable, argument): size of the set
inline Array<int> ncp;              // number of components
inline Array<int> vcwkst;           // start of its components in the solution vectors
inline Array<int> colbf;            // columns of the condensed system before its first
inline Array<int> ncsmvc;           // length of its list in csmvc
inline Array<char> smnd;            // 'n': its submatrices are not computed
inline Array<char> vcpgch;          // 'y' it has components, 'n' none
inline Array<int> vclev;            // coefficient with its levels values; 0 none; -1 the number in vclevc
inline Array<FixedText<16>> vclevc;

// The argument sets of all variables.
inline int nvcstn = 0;
inline int dvcstn = 0;
inline Array<int> vcstn;

// For each variable, the coefficients that its submatrices need.
inline int dcsmvc = 0;
inline Array<int> csmvc;

// Equations.
inline int numeq = 0;
inline int mmneq = 0;
inline Array<FixedText<20>> eqnam;  // name
inline Array<FixedText<80>> eqlb;   // label
inline Array<char> eqstat;          // 'c': rows of the condensed system
inline Array<char> eqpgch;          // 'y' it has rows, 'n' none
inline Array<int> eqnind;           // number of arguments
inline Array<int> eqstnp;           // start of its argument sets in eqstn
inline Array<int> eqnsubmat;        // number of submatrices
inline Array<int> neq;              // number of rows
inline Array<int> rowbf;            // rows of the condensed system before its first

// The argument sets of all equations.
inline int neqstn = 0;
inline int deqstn = 0;
inline Array<int> eqstn;

// Which variables occur in which equations; read when pivots are reused. Per submatrix, eqoccinfo holds the
// variable, the number of its occurrences, and where their arguments start in the other two lists.
inline constexpr int kSubmatrixEntries = 3;
inline int topeqoccinfo = 0;
inline int dimeqoccinfo = 0;
inline Array<int> eqoccinfo;
inline int topvcoccinfo = 0;
inline int dimvcoccinfo = 0;
inline Array<int> vcoccinfo;   // which of the equation's indices the argument is; 0 for none
inline Array<int> vcoccsinfo;  // the set over which it runs; 0 for none

// The variables of the condensed system; but for cvctp, filled once the closure is known.
inline int numcvc = 0;
inline int mmncvc = 0;
inline Array<FixedText<15>> cvcnam;  // name
inline Array<FixedText<15>> ovname;
inline Array<char> cvctp;            // 'p', 'c' or 'n'
inline Array<int> cvcnin;            // number of arguments
inline Array<int> cvcncp;            // number of components
inline Array<FixedText<12>> cvclvn;  // name of the levels coefficient
inline Array<int> colbfc;            // columns before its first
inline Array<int> excmp;             // exogenous components
inline Array<int> endcmp;            // endogenous components
inline Array<int> shcomp;            // shocked components
inline Array<int> oncomp;
inline int dcvcsn = 0;
inline Array<int> cvcstn;  // their argument sets

// The variables that have results after a step: those of the condensed system and the backsolved ones (status
// 'c' or 'b'); but for bvctp, filled once the closure is known. Two descriptions disagree on its rows: one
// gives it only the backsolved variables ('b'), the other, of the routine that fills it, both. We follow the
// second, which is what the Auxiliary files count in NUMBVC and type in BVTP: the simulation keeps results
// for all of them.
inline int numbvc = 0;
inline int mmnbvc = 0;
inline Array<FixedText<15>> bvcnam;  // name
inline Array<char> bvctp;            // type
inline Array<int> bvcnin;            // number of arguments
inline Array<int> bvcncp;            // number of components
inline Array<FixedText<12>> bvclvn;  // name of the levels coefficient
inline Array<char> vclvc1;
inline Array<int> sbcomp;
inline int dbvcsn = 0;
inline Array<int> bvcstn;  // their argument sets

// Read statements.
inline int numrd = 0;
inline int mmnrd = 0;
inline Array<int> rdcsn;            // the coefficient read
inline Array<int> rdfln;            // logical file; 0 for the terminal
inline Array<FixedText<4>> rdhd;    // header
inline Array<FixedText<70>> rdlnm;  // long name of that header
inline Array<int, 2> rdarg;         // (read, argument): its set, or minus a fixed element; 0 beyond
inline Array<char> rdinit;          // 'y': the read gives the initial values
inline Array<char> rdtxor;          // layout of the text file last read
inline Array<int> rddrls;

// Update statements.
inline int numud = 0;
inline int mmnud = 0;
inline Array<char> udtp;   // 'p' product, 'c' change
inline Array<int> udlscn;  // the coefficient updated
inline Array<int> udncvi;  // length of its list in udcvi
inline Array<int> udcvip;  // start of that list
inline int dimudcvi = 0;
inline Array<int> udcvi;

// Maxima of the expression stacks, as recorded on the Auxiliary Statement file (record "DQEN"); 0 until it
// is read. They are the interpreter's code capacities, which are also called mxgsis, mxgslg, mxgsop, mxgsin,
// mxgsrc and mxgsic: each mxgsXX is the mxdqXX here, kept once under this name.
inline int mxdqrs = 0;
inline int mxdqis = 0;
inline int mxdqlg = 0;
inline int mxdqop = 0;
inline int mxdqin = 0;
inline int mxdqrc = 0;
inline int mxdqic = 0;
inline int mxdqns = 0;

// Values of the run.
inline bool pgdsim = false;  // multi-step simulations are carried out
inline float zdzval = 0.0f;  // what formulas give for 0/0
inline float ndzval = 0.0f;  // ... and for x/0
inline bool kzc = false;     // zero entries of the equations are kept
inline bool fmrhsc = false;  // entries of shocked columns go to the right-hand side
inline bool echo1 = false;   // statements are echoed as they are carried out
inline bool docbc = false;   // this pass does the reads and formulas
inline bool isextp = false;  // this calculation is the extrapolation pass
inline bool scshm = false;
inline FixedText<8> model;   // the model's name
inline FixedText<60> modid;  // ... identifier
inline int vers = 0;         // ... and version
inline FixedText<6> method;  // solution method
inline int totrow = 0;       // rows of the condensed system
inline int totcol = 0;       // its columns
inline int machf = 0;        // most figures of accuracy that can be asked for
inline int reqf = 0;         // figures of accuracy required of the extrapolation
inline int ascpv = 0;
inline int scpvoc = 0;  // 1 once a cumulative percentage change has reached -100
inline int tcndr = 0;   // cumulatively-retained components of the condensed and backsolved variables

// Each allocates one table or list, which must not exist yet, and records its capacity.
void allcs(int capacity, Status& status);
void allcss(int capacity, Status& status);
void alcsvr(int capacity, Status& status);
void allrd(int capacity, Status& status);
void allvc(int capacity, Status& status);
void allvcs(int capacity, Status& status);
void allcmv(int capacity, Status& status);
void alleq(int capacity, Status& status);
void alleqs(int capacity, Status& status);
void alloccinfo(int equation_entries, int variable_entries, Status& status);
void allcvc(int capacity, Status& status);
void allcvs(int capacity, Status& status);
void allbvc(int capacity, Status& status);
void allbvs(int capacity, Status& status);
void allud(int capacity, Status& status);
void alludcvi(int capacity, Status& status);

void reset();
inline const StateReset state_reset{reset};

}  // namespace yarv::dqinc1
