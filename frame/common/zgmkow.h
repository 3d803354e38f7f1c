#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Chooses Markowitz pivots in MA48.
struct Zgmkow {
  bool markowitz = false;
};

inline Zgmkow zgmkow;
inline const StateReset zgmkow_reset{[] { zgmkow = {}; }};

}  // namespace yarv
