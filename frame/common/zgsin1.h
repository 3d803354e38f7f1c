#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Set once a singular left-hand side has been reported, so that the advice is not repeated.
struct Zgsin1 {
  bool singular = false;
};

inline Zgsin1 zgsin1;
inline const StateReset zgsin1_reset{[] { zgsin1 = {}; }};

}  // namespace yarv
