#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The shocks of an Euler step under Newton's method.
struct Newtc {
  char mode = 'c';  // 'c' with a Newton correction added, 'u' the usual shocks
};

inline Newtc newtc;
inline const StateReset newtc_reset{[] { newtc = {}; }};

}  // namespace yarv
