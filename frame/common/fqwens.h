#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Warnings about equations not satisfied accurately.
struct Fqwens {
  int count = 0;
};

inline Fqwens fqwens;
inline const StateReset fqwens_reset{[] { fqwens = {}; }};

}  // namespace yarv
