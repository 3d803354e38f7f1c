#pragma once

#include "frame/state_reset.h"

namespace yarv {

// No accurate run follows the approximate complementarity run.
struct Cplog7 {
  bool no_accurate_run = false;
};

inline Cplog7 cplog7;
inline const StateReset cplog7_reset{[] { cplog7 = {}; }};

}  // namespace yarv
