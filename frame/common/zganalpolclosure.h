#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The run only creates the SLC and Solution files for an analysis of the policy closure.
struct Zganalpolclosure {
  bool on = false;
};

inline Zganalpolclosure zganalpolclosure;
inline const StateReset zganalpolclosure_reset{[] { zganalpolclosure = {}; }};

}  // namespace yarv
