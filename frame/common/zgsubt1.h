#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Subtotals asked for, whichever complementarity run is under way.
struct Zgsubt1 {
  int nsubtoac = 0;
};

inline Zgsubt1 zgsubt1;
inline const StateReset zgsubt1_reset{[] { zgsubt1 = {}; }};

}  // namespace yarv
