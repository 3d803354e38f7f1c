#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Numbers of Newton corrections.
struct Newti {
  int steps_per_euler = 2;     // 1: after each Euler step
  int extra_steps_at_end = 4;  // 2: in addition after the last step
};

inline Newti newti;
inline const StateReset newti_reset{[] { newti = {}; }};

}  // namespace yarv
