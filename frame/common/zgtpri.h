#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Positions given out in the memories of the ordinary coefficients.
struct Zgtpri {
  int tprcm = 0;        // 1: top of the real memory
  int tpicm = 0;        // 2: top of the integer memory
  bool runtss = false;  // 3: set sizes are fixed at run time (set at start-up)
};

inline Zgtpri zgtpri;
inline const StateReset zgtpri_reset{[] { zgtpri = {}; }};

}  // namespace yarv
