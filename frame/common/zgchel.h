#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Check-on-read of the labels of arrays: 'n' off, 'w' warn, 'y' or 'f' fatal.
struct Zgchel {
  char sets = 'w';
  char elements = 'y';
  char coefficients = 'n';
  char exact = 'n';
};

inline Zgchel zgchel;
inline const StateReset zgchel_reset{[] { zgchel = {}; }};

}  // namespace yarv
