#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Redoes a step of the approximate complementarity run in which a state changes.
struct Cplog5 {
  bool redo_steps = true;
};

inline Cplog5 cplog5;
inline const StateReset cplog5_reset{[] { cplog5 = {}; }};

}  // namespace yarv
