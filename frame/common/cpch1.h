#pragma once

#include <string>

#include "frame/state_reset.h"

namespace yarv {

// The user's solution method, saved before an approximate complementarity run replaces it.
struct Cpch1 {
  std::string method;
};

inline Cpch1 cpch1;
inline const StateReset cpch1_reset{[] { cpch1 = {}; }};

}  // namespace yarv
