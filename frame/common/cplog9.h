#pragma once

#include "frame/state_reset.h"

namespace yarv {

// State changes of complementarities within a step of the approximate run.
struct Cplog9 {
  bool changed_this_step = false;  // 1
  bool changed_last_step = false;  // 2
};

inline Cplog9 cplog9;
inline const StateReset cplog9_reset{[] { cplog9 = {}; }};

}  // namespace yarv
