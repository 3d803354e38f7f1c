#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Keeps the accurate complementarity run, and servants, from repeating displays and writes.
struct Cplog1a {
  bool past_first_writes = false;
};

inline Cplog1a cplog1a;
inline const StateReset cplog1a_reset{[] { cplog1a = {}; }};

}  // namespace yarv
