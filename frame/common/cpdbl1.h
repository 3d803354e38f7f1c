#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The approximate complementarity run: the length of a redone step over that of the step it replaces.
struct Cpdbl1 {
  double step_ratio = 1.0;
};

inline Cpdbl1 cpdbl1;
inline const StateReset cpdbl1_reset{[] { cpdbl1 = {}; }};

}  // namespace yarv
