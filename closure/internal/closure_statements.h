// The closure statements of the Command file and the swaps among them.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

// Applies the "exogenous", "endogenous", "rest" and "swap" statements to the closure status list
// (dqinc5::sbset1) in their order in the Command file, then builds the exogenous and endogenous lists.
// In modify mode the status list is first set from the exogenous list and "rest" statements are not taken.
void enincf(bool modify, Status& status);

// Checks one swap and carries it out on the closure status list and the counts. The variable, set and status
// tables are the run's own (dqinc1, dqinc5, dqinc3), which the check and its change of the counts read and
// write themselves: their one caller would hand over those very tables. A side is its name as written, with either all the
// variable's components or the component numbers that its statement lists.
struct SwapSide {
  std::string_view name;  // as written
  bool all = true;
  std::span<const int> components;
};
void encksw(const SwapSide& left, const SwapSide& right, int statement, int position, Status& status);

}  // namespace yarv::closure_internal
