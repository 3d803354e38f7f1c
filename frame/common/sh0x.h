#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Accepts shock statements on variables that have no exogenous component.
struct Sh0x {
  bool none_exogenous_ok = false;
};

inline Sh0x sh0x;
inline const StateReset sh0x_reset{[] { sh0x = {}; }};

}  // namespace yarv
