#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Solving modified equations when the left-hand side is structurally singular.
struct Orsng {
  bool modified = false;  // 1: this has happened
  bool allowed = false;   // 2: the Command file allows it
};

inline Orsng orsng;
inline const StateReset orsng_reset{[] { orsng = {}; }};

}  // namespace yarv
