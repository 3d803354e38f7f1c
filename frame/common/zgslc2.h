#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The user asked for no SLC file: it is written for the run's own use and deleted at the end.
struct Zgslc2 {
  bool unwanted = false;
};

inline Zgslc2 zgslc2;
inline const StateReset zgslc2_reset{[] { zgslc2 = {}; }};

}  // namespace yarv
