// Whether a step can refactorise with the pivots of an earlier analysis, by comparing its left-hand side with
// the pivot structure kept on the PWK work file.
#pragma once

#include <string_view>

#include "frame/frame.h"
#include "solve/internal/step_lu.h"

namespace yarv {

struct ReuseRequest {
  bool reuse_pivots = false;
  int pass = 1;           // within the calculation
  int attempts = 1;       // subinterval attempts begun in the run
  bool keep_adding = false;
  std::string_view modify_option;  // of "pivots modify MA48": "no", "above", "yes" or blank
  bool reuse_failed = false;       // a refactorisation with reused pivots has just failed in this cycle
  bool transposed = false;         // the store holds the transposed left-hand side
};

// On entry the store holds the step's lhsnz entries in column order over dqinc1::totrow columns. Returns
// the decision; the store then holds the pivot structure with the step's values (reuse) or a pattern to
// analyse afresh, and lhsnz its entries. lhsnz1 is set when the first step of the first calculation writes
// its structure.
ReuseDecision zgsim3(const ReuseRequest& request, int& lhsnz, int& lhsnz1, Status& status);

}  // namespace yarv
