// Accumulating and extrapolating the results of steps. Column 1 is the total, the others are subtotals.
#pragma once

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv {

// Builds a column of the step's solution and stores its condensed variables for the backsolves.
void zgpbu(int column, const PassContext& context, const OptionalFile& step_subtotals, Status& status);

// Copies the condensed and backsolved variables from the model's arrays into dqinc5::fulsol.
void zgcmpv(Status& status);

// The parts of zgpbu: the total column's step solution of the condensed variables (endogenous values from
// the linear solution, shocked ones from the shocks, other exogenous ones 0), a subtotal column's (the shocks
// of other subtotals 0), and the store of dqinc5::fulsol into the variables of status 'c' (action 'c') or
// 'b' and 'c' (action 'b').
void fulsln();
void zgfssb(int column, Status& status);
void zgspdv(char action, Status& status);

// Records how far each result moved per unit of simulation length.
void zgsmv(const PassContext& context, const SubintervalFractions& fractions, Status& status);

// Adds the step's solution into the result of the calculation.
void zgcbsl(int column, const PassContext& context, Status& status);

// Warns, once per variable and pass (`warned`), when a percentage-change result compounds so strongly that the
// variable looks like a change variable. Leaves a "W-" status then.
void zgwnch(std::string_view name, double base, double step, int& warned, int bvcno, int component,
            Status& status);

// Lists chosen components after a step, for debugging.
void zgesl(int column, const PassContext& context, Status& status);

// Combines, and extrapolates, a column of the subinterval's calculations.
void zgpext(int column, const PassContext& context, const SimulationSetup& setup, Status& status);

// After the approximate run of a simulation with complementarities: compounds subtotal column `column` (2 or
// more) of its one calculation into the subtotal's cumulative result, which also replaces the column's running
// result.
void zgpext_subtotals(int column, Status& status);

// Copies the subtotals between their two work files.
void zgceps(Status& status);

// Under automatic accuracy, when a subinterval is accepted: its cumulative results on ENSUN become the restart
// copies on PNSUN from which the next subinterval starts (and is redone).
void keep_restart_point(Status& status);

// Collects the component lists of the condensed and backsolved variables.
void zgbvc1(Status& status);

// Records the levels values of a variable, which stand in dqinc4::rcmem: as those before the simulation or,
// with `approximate_run`, as those before the approximate complementarity run.
void zgorlv(int vcno, bool approximate_run, Status& status);

// Works out the levels values after the simulation (action "post") into dqinc5::pstlev or, with
// `second_copy`, into dqinc5::pstlvi, the copy that the end of each subinterval of the accurate complementarity
// run works out.
void zgfnlv(std::string_view action, bool second_copy, Status& status);

// Lays out the results of the model's variables: the first of status c, b or B starts at 1, and each next one
// where the one before it ends (dqinc1::vcwkst); the others get 0.
void zgvcwkst(Status& status);

// Puts the results into the model's variables for the post-simulation statements.
void zgetsp(Status& status);

}  // namespace yarv
