#pragma once

#include <array>
#include <string>

#include "frame/state_reset.h"

namespace yarv {

// The lines that describe the problem recorded in shsolcheck1.
struct Shsolcheck2 {
  std::array<std::string, 5> lines;
};

inline Shsolcheck2 shsolcheck2;
inline const StateReset shsolcheck2_reset{[] { shsolcheck2 = {}; }};

}  // namespace yarv
