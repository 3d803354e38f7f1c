// The report of one extrapolated results column on the Extrapolation Accuracy file.
#pragma once

#include <span>

#include "frame/frame.h"
#include "multistep/internal/pointer_lists.h"

namespace yarv::multistep {

// Reports how the multi-step solutions of the XAC-retained components of the column converge, with the work
// vector holding the column's extrapolated results. For the total of three calculations it leaves the code
// and figure counts in module subinterval_accuracy.
void zgexsl(int column, std::span<const float> work, const PointerList& xac, Status& status);

// The convergence code of a component over the subintervals: `code` of this one combined with `combined`, that
// of those before.
int combine_convergence_codes(int code, int combined);

}  // namespace yarv::multistep
