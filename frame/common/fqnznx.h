#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Cleared by every allocation of the left-hand-side store.
struct Fqnznx {
  bool mnznox = false;
};

inline Fqnznx fqnznx;
inline const StateReset fqnznx_reset{[] { fqnznx = {}; }};

}  // namespace yarv
