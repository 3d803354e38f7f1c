// Parts of the choice of the economic environment that the listing and the tests reach.
#pragma once

#include "frame/frame.h"

namespace yarv::closure_internal {

// Prints whether the closure is valid (exogenous components equal to the columns less the rows).
bool ensum(Status& status);

// Lists the closure by argument type, marking the types whose equations and endogenous components differ.
void enecl(Status& status);

// Prepares the closure status list: no status for any component ('u'), but every component of the variables of
// the complementarities exogenous ('x') or endogenous ('n'), with their counts; refuses a model with
// complementarities without a Command file, or one with a variable of a complementarity outside the condensed
// system.
void zgcpbc(Status& status);

// Settles the Harwell parameter.
void fqusp(Status& status);

}  // namespace yarv::closure_internal
