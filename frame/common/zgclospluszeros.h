#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The run only creates the SLC and Solution files for an analysis of the closure.
struct Zgclospluszeros {
  bool on = false;
};

inline Zgclospluszeros zgclospluszeros;
inline const StateReset zgclospluszeros_reset{[] { zgclospluszeros = {}; }};

}  // namespace yarv
