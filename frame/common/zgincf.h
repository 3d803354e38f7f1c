#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The value that every coefficient is given when it is allocated.
struct Zgincf {
  bool initialise = true;
  float value = 0.0f;
};

inline Zgincf zgincf;
inline const StateReset zgincf_reset{[] { zgincf = {}; }};

}  // namespace yarv
