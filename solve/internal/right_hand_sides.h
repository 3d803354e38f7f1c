// The right-hand sides of a step, formed from the shocked columns of the store (sorted by columns).
#pragma once

#include "frame/frame.h"
#include "solve/solve.h"

namespace yarv {

// Column k (1 the simulation, 1 + t subtotal t) of calculation c: of dqinc5::cumcol when c is 1, else of
// dqinc5::mstsol. Each shocked column adds its entries times its shock; the sign is that of the LHS.
void zgstrh(int k, int calculation);

// The single column of a simulation without subtotals, from the shock lists.
void fqcirh(int calculation, Status& status);

// All columns of the step; at the first step of the first calculation also those of calculations 2 and 3.
void zgsim1(const PassContext& context, const StepState& step, bool redo, Status& status);

}  // namespace yarv
