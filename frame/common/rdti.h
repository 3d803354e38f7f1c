#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The RDT file, which keeps what the preliminary pass read from the terminal.
struct Rdti {
  int unit = 0;       // 1
  bool open = false;  // 2
};

inline Rdti rdti;
inline const StateReset rdti_reset{[] { rdti = {}; }};

}  // namespace yarv
