#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Start sizes of the sparse-LU arrays from the Command file; -1 when not given.
struct Zgstmnz {
  int mmnz = -1;
  int mmnz1 = -1;
  int mmnz2 = -1;
};

inline Zgstmnz zgstmnz;
inline const StateReset zgstmnz_reset{[] { zgstmnz = {}; }};

}  // namespace yarv
