#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The new SLC file (or the CVL file, which shares its unit).
struct Zgslc1 {
  int unit = 0;           // 1
  bool open = false;      // 2: a new SLC file is open
  bool complete = false;  // 3
};

inline Zgslc1 zgslc1;
inline const StateReset zgslc1_reset{[] { zgslc1 = {}; }};

}  // namespace yarv
