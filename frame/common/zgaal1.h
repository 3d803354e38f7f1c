#pragma once

#include <string>

#include "frame/state_reset.h"

namespace yarv {

// The name of the AAL file, the log of automatic accuracy.
struct Zgaal1 {
  std::string name;
};

inline Zgaal1 zgaal1;
inline const StateReset zgaal1_reset{[] { zgaal1 = {}; }};

}  // namespace yarv
