#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The first problem found when results were checked against their shocks.
struct Shsolcheck1 {
  bool found = false;  // 1
  float error = 0.0f;  // 2: size of the recorded error
  int count = 0;       // 3: problems found in the run
};

inline Shsolcheck1 shsolcheck1;
inline const StateReset shsolcheck1_reset{[] { shsolcheck1 = {}; }};

}  // namespace yarv
