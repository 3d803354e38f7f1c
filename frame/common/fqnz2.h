#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The smallest sizes of the sparse-LU arrays with which the run would have succeeded.
struct Fqnz2 {
  int minnz = 1;   // 1
  int minnz1 = 1;  // 2
  int minnz2 = 1;  // 3
};

inline Fqnz2 fqnz2;
inline const StateReset fqnz2_reset{[] { fqnz2 = {}; }};

}  // namespace yarv
