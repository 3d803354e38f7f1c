#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The number of the Newton variable.
struct Delnewti {
  int vcno = -1;  // -1 when the model has none
};

inline Delnewti delnewti;
inline const StateReset delnewti_reset{[] { delnewti = {}; }};

}  // namespace yarv
