#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Whether declared array sizes are compared with their extents; only the interpreter does so.
struct Cinril {
  bool check_extents = false;
};

inline Cinril cinril;
inline const StateReset cinril_reset{[] { cinril = {}; }};

}  // namespace yarv
