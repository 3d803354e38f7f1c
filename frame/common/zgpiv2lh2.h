#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Whether the saved pivot information matches the saved structure of the left-hand side.
struct Zgpiv2lh2 {
  bool piv2lh2valid = false;
};

inline Zgpiv2lh2 zgpiv2lh2;
inline const StateReset zgpiv2lh2_reset{[] { zgpiv2lh2 = {}; }};

}  // namespace yarv
