#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Whether levels results of the variables are to be produced.
struct Dolevl {
  bool wanted = true;
};

inline Dolevl dolevl;
inline const StateReset dolevl_reset{[] { dolevl = {}; }};

}  // namespace yarv
