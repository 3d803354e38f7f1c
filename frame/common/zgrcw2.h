#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Which values are tested against their declared ranges.
struct Zgrcw2 {
  char initial = 'y';  // 1: 'y' test, 'n' do not, 'w' warn
  char updated = 'b';  // 2: 'u' updated, 'e' extrapolated, 'b' both, 'n' neither, 'w' warn
};

inline Zgrcw2 zgrcw2;
inline const StateReset zgrcw2_reset{[] { zgrcw2 = {}; }};

}  // namespace yarv
