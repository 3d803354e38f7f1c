#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Set when a run is let finish despite too low accuracy.
struct Zglowacc {
  bool too_low = false;
};

inline Zglowacc zglowacc;
inline const StateReset zglowacc_reset{[] { zglowacc = {}; }};

}  // namespace yarv
