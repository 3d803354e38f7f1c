// The step solver: from the completed equation system of a pass to the solution of its right-hand sides.
#pragma once

#include <string_view>

#include "frame/frame.h"
#include "solve/solve.h"

namespace yarv {

struct StepRequest {
  bool use48 = true;
  bool scale_equations = false;
  bool redo_subinterval = false;  // the subinterval is redone and may take its first step back
  bool transpose = false;         // the transpose of the LHS is factorised
  std::string_view keep_adding_option;
  std::string_view modify_option;
};

// Solves the step of the pass; on return dqinc5::cumcol holds the solution of every column set.
void zgsim(const PassContext& context, StepState& step, const StepRequest& request, Status& status);

}  // namespace yarv
