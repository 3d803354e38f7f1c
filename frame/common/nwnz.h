#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Allocation state of the sparse-LU arrays.
struct Nwnz {
  int new_mmnz = 0;     // 1: size asked for by a factorisation
  int new_mmnz1 = 0;    // 2
  int allocations = 0;  // 3: allocations of the arrays so far
  bool redo = false;    // 4: the step must be redone with larger arrays
};

inline Nwnz nwnz;
inline const StateReset nwnz_reset{[] { nwnz = {}; }};

}  // namespace yarv
