#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The Newton error above which an equation is reported.
struct Newtr {
  float min_error = 0.0f;
};

inline Newtr newtr;
inline const StateReset newtr_reset{[] { newtr = {}; }};

}  // namespace yarv
