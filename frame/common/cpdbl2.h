#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Progress of the approximate complementarity run, as parts of the subinterval.
struct Cpdbl2 {
  double cpslen = 0.0;       // 1: length of the current step
  double done_before = 0.0;  // 2: completed before this step
  double done_after = 0.0;   // 3: completed by the end of this step
};

inline Cpdbl2 cpdbl2;
inline const StateReset cpdbl2_reset{[] { cpdbl2 = {}; }};

}  // namespace yarv
