#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The phase of a simulation with complementarities.
struct Cplog1 {
  bool accurate_run = false;  // 1
  bool approx_run = false;    // 2
};

inline Cplog1 cplog1;
inline const StateReset cplog1_reset{[] { cplog1 = {}; }};

}  // namespace yarv
