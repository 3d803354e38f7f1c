#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Use of the subset-mapping array.
struct Zgtpsi {
  int nssmp = 0;         // 1: positions of SSMP given to subset maps so far
  bool runtime = false;  // 2: positions are given out at run time (set at start-up)
};

inline Zgtpsi zgtpsi;
inline const StateReset zgtpsi_reset{[] { zgtpsi = {}; }};

}  // namespace yarv
