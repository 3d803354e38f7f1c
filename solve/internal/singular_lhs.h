// What a structurally singular left-hand side leads to.
#pragma once

#include "frame/frame.h"

namespace yarv {

// After the analysis found the LHS of order n structurally singular (status set by the failure report):
// names the variables that could not be solved for and the equations that would not be used. At the very
// first step of the run the Command file may allow the modified equations to be solved instead.
// lhsnz entries of it were kept on the E2K file before the analysis. True when the store holds the modified
// system instead (lhsnz its entries), which is to be analysed afresh. It is a step of the step solver's routine,
// whose trace line it writes.
bool report_structural_singularity(int n, int& lhsnz, bool first_step_of_run, bool transposed,
                                   const Routine& routine);

}  // namespace yarv
