#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Chooses the original MA48 routines instead of the changed ones.
struct Zg48or {
  bool use_original = false;
};

inline Zg48or zg48or;
inline const StateReset zg48or_reset{[] { zg48or = {}; }};

}  // namespace yarv
