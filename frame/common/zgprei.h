#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Flags of the preliminary pass, in which sets and subsets are set up.
struct Zgprei {
  bool dopre = false;   // 1: the program makes a preliminary pass (set at start-up)
  bool prelim = false;  // 2: the current pass is the preliminary pass
  bool sized = false;   // 3: the sizes of the coefficients have been worked out
};

inline Zgprei zgprei;
inline const StateReset zgprei_reset{[] { zgprei = {}; }};

}  // namespace yarv
