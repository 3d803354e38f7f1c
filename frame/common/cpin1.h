#pragma once

#include <array>

#include "frame/state_reset.h"

namespace yarv {

// The user's calculations, saved before an approximate complementarity run replaces them.
struct Cpin1 {
  int nmstsl = 0;              // 1: number of multi-step calculations
  std::array<int, 3> mstsl{};  // 2 to 4: their numbers of steps
};

inline Cpin1 cpin1;
inline const StateReset cpin1_reset{[] { cpin1 = {}; }};

}  // namespace yarv
