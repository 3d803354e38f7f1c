#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Asks the approximate complementarity run to lengthen a redone step that changed no state.
struct Cplog3 {
  bool lengthen_step = false;
};

inline Cplog3 cplog3;
inline const StateReset cplog3_reset{[] { cplog3 = {}; }};

}  // namespace yarv
