#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The automatic-accuracy switch as the user set it; the approximate run clears only zgrcw1's.
struct Cplog4 {
  bool automatic_accuracy = false;
};

inline Cplog4 cplog4;
inline const StateReset cplog4_reset{[] { cplog4 = {}; }};

}  // namespace yarv
