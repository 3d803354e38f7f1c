#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The step length in use in the approximate complementarity run.
struct Cpdbl3 {
  double step_length = 0.0;
};

inline Cpdbl3 cpdbl3;
inline const StateReset cpdbl3_reset{[] { cpdbl3 = {}; }};

}  // namespace yarv
