#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The largest sizes of the sparse-LU arrays used in the run.
struct Zgnzbg {
  int mmnz = 0;   // 1
  int mmnz1 = 0;  // 2
  int mmnz2 = 0;  // 3
  int lhsnz = 0;  // 4: most entries of a left-hand side
};

inline Zgnzbg zgnzbg;
inline const StateReset zgnzbg_reset{[] { zgnzbg = {}; }};

}  // namespace yarv
