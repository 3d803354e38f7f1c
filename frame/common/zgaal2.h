#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Whether the AAL file has been created.
struct Zgaal2 {
  bool exists = false;
};

inline Zgaal2 zgaal2;
inline const StateReset zgaal2_reset{[] { zgaal2 = {}; }};

}  // namespace yarv
