#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Use of the array of element names.
struct Zgtpei {
  int tpstel = 0;         // 1: element names in use in STEL
  bool runtime = false;   // 2: positions are given out at run time (set at start-up)
  bool can_grow = false;  // 3: STEL may be enlarged (set at start-up)
};

inline Zgtpei zgtpei;
inline const StateReset zgtpei_reset{[] { zgtpei = {}; }};

}  // namespace yarv
