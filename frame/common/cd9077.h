#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Build switches of the program.
struct Cd9077 {
  bool spare = false;    // 1: read by nothing
  bool can_grow = true;  // 2: arrays found too small are enlarged at run time
};

inline Cd9077 cd9077;
inline const StateReset cd9077_reset{[] { cd9077 = {}; }};

}  // namespace yarv
