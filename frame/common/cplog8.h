#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Subtotals are calculated on the approximate complementarity run rather than the accurate one.
struct Cplog8 {
  bool subtotals_on_approximate_run = true;
};

inline Cplog8 cplog8;
inline const StateReset cplog8_reset{[] { cplog8 = {}; }};

}  // namespace yarv
