#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Which subtotal holds the solution of the approximate complementarity run.
struct Cpch2 {
  char approx_subtotal = ' ';  // 'f' the first, 'l' the last, blank none
};

inline Cpch2 cpch2;
inline const StateReset cpch2_reset{[] { cpch2 = {}; }};

}  // namespace yarv
