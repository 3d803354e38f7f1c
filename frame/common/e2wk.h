#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The E2K work file, for left-hand-side entries beyond the capacity of their store.
struct E2wk {
  int unit = 0;       // 1
  bool used = true;   // 2
  bool open = false;  // 3
};

inline E2wk e2wk;
inline const StateReset e2wk_reset{[] { e2wk = {}; }};

}  // namespace yarv
