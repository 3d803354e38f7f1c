#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Makes state and bound errors of complementarities fatal.
struct Cplog6 {
  bool errors_fatal = true;
};

inline Cplog6 cplog6;
inline const StateReset cplog6_reset{[] { cplog6 = {}; }};

}  // namespace yarv
