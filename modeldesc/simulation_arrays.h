// The simulation arrays of module dqinc5. Arrays by subtotal have mmsbt + 1 columns, the total first.
#pragma once

#include "frame/frame.h"

namespace yarv::dqinc5 {

// What lstsol holds until a last step has been solved.
inline constexpr float kNoSolutionYet = -167.123f;

inline int tbcol = 0;        // components of the condensed and backsolved variables
inline int mmcomp = 0;       // most components of one variable
inline int mmsbt = 0;        // room for subtotals
inline int nsubto = 0;       // subtotals of the Command file
inline int dmstsl = 0;       // multi-step calculations kept per subinterval
// The steps of each calculation. Two descriptions of mstsl disagree: one makes it the number of calculations
// in use, the other the steps of each. We follow the second, since the set-up fills the steps here and the
// pass loop and the extrapolation read them from here; the number in use is zgpf1.nmstsl.
inline Array<int> mstsl(3);

// Lengths of the lists that the closure, shock and Solution-file code keep on work files.
inline int texlst = 0;
inline int tndlst = 0;
inline int tshlst = 0;
inline int tshock = 0;
inline int tsubli = 0;
inline int tsxlst = 0;
inline int tcnlst = 0;

// By column of the linearised system.
inline int mmncol = 0;        // columns + 1
inline Array<int> colptr;     // start of each column's entries; one entry more
inline Array<char, 2> shenv;  // (column, subtotal): 'n' left-hand side, 's' shocked, 'x' dropped
inline Array<int> lhsmap;     // its column in the left-hand side, or 0
inline Array<float> xshock;   // the shocks of the step, for up to three calculations
inline Array<float> xshoc2;
inline Array<float> xshoc3;
inline Array<char> env;
inline Array<char> bgset1;
inline Array<char> sbset1;
inline Array<float> cpfsol;  // copy of the step's solution, checked after the backsolve
inline Array<char> cpxnap;   // complementarities: 'x' exogenous, 'n' endogenous
inline Array<char> cpshap;   // complementarities: 'y' shocked, 'n' not

// By row.
inline int mmnrow = 0;          // rows + 1
inline Array<float, 2> cumcol;  // (row, subtotal): the right-hand sides of the step
inline int newterr_dim = 0;
inline Array<float> newterr;  // Newton errors

// Lists of components, and the shocks.
inline int mmlist = 0;
inline Array<int> exlst;   // exogenous
inline Array<int> endlst;  // endogenous
inline Array<int> shlst;   // shocked
inline Array<int> sblist;  // of a subtotal
inline int mmshk = 0;
inline Array<float> shock;

// One linear solve.
inline Array<float> rhs;
inline Array<float> itrefy;  // iterative refinement
inline Array<float> itrefr;
inline Array<float> itrfar;
inline Array<float> itrefaccwarnvalues;
inline Array<double> itrfdr;  // its residual in double precision
inline Array<int> iww;        // work array of the factorisation
inline int dkeep1 = 0;
inline Array<int> ikeep1;  // keep array of the factorisation
inline int dscal = 0;
inline Array<float> rscal;  // row scaling factors
inline Array<float> cscal;  // column scaling factors
inline int dsimrw = 0;
inline Array<float> simrw;  // row work array

// Solutions, by result component.
inline int mbncol = 0;       // tbcol + 1
inline Array<float> fulsol;  // of the current step
inline Array<float> cpmsol;  // copy of the multi-step total, checked after the backsolve
inline int dim1_lstsol = 0;
inline Array<float, 2> lstsol;  // (component, subtotal): of the last step
inline int dim1_mstsol = 0;
inline Array<float, 3> mstsol;  // (component, subtotal, calculation): accumulated
inline Array<float> endsol;     // accumulated across subintervals
inline Array<float> pndsol;
inline int dlevres = 0;
inline Array<float> levres;  // levels results

// Levels values before and after a step; the second pair serves the complementarities.
inline int tlval = 0;
inline int mmlval = 0;
inline Array<float> prelev;
inline Array<float> pstlev;
inline Array<float> prelvi;
inline Array<float> pstlvi;

// How far each component has moved per unit of simulation length.
inline int tnummv = 0;
inline int dimmv = 0;
inline Array<float> mvmaxc;  // at most, so far
inline Array<float> mvmeac;  // on average, so far
inline Array<float> mvmaxp;  // the same two after the previous subinterval
inline Array<float> mvmeap;
inline Array<int> mvsint;   // subinterval in which a convergence problem was reported
inline Array<char> mvxtpc;  // kind of that problem

// The extrapolation-accuracy code of each component.
inline int tvnfga = 0;
inline int dvnfga = 0;
inline Array<FixedText<6>> vnfga;

// Allocators of arrays that must not exist yet.
void allmnc(int length, Status& status);
void allmnr(int length, Status& status);
void all_newterr(int length, Status& status);
void allmli(int length, Status& status);
void allsh(int length, Status& status);
void all_sol1(int length, Status& status);
void all_lstsol(int length, Status& status);
void all_mstsol(int length, Status& status);
void allbnc(int length, Status& status);
void all_levres(int length, Status& status);
void allmv(int length, Status& status);
void allfga(int length, Status& status);

// Allocators that first free the arrays when they exist.
void all_sim1(int length, Status& status);
void all_scal(int length, Status& status);
void allsrw(int length, Status& status);
// The levels values: zeros in all four when `clear` is nonzero, otherwise contents the caller does not rely on.
void alllva(int length, int clear, Status& status);

// Release routines. The first three do nothing when the first array of their group does not exist, and report
// a later one that does not; the others leave an array that does not exist alone.
void dall_sol1(Status& status);
void dallbnc(Status& status);
void dallmv(Status& status);
void dall_mstsol();
void dall_lstsol();
void dall_levres();
void dall_newterr();
void dalfga();

void reset_simulation_arrays();
inline const StateReset simulation_arrays_reset{reset_simulation_arrays};

}  // namespace yarv::dqinc5
