#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Step control of the approximate complementarity run.
struct Cplog2 {
  bool redo_step = false;       // 1: the current step is to be redone with another length
  bool variable_steps = false;  // 2: step lengths are kept in cpdbl2
};

inline Cplog2 cplog2;
inline const StateReset cplog2_reset{[] { cplog2 = {}; }};

}  // namespace yarv
