#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The number of input and output files listed in the report file.
struct Niouf {
  int count = 0;
};

inline Niouf niouf;
inline const StateReset niouf_reset{[] { niouf = {}; }};

}  // namespace yarv
