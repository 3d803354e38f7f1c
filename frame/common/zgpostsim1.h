#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Which part of the post-simulation job is under way.
struct Zgpostsim1 {
  bool postsim = false;       // 1: the job has started
  bool postsimpass1 = false;  // 2: reads and formulas from the updated data
  bool postsimpass2 = false;  // 3: post-simulation sets, subsets and mappings
  bool postsimpass3 = false;  // 4: post-simulation reads, formulas and writes
};

inline Zgpostsim1 zgpostsim1;
inline const StateReset zgpostsim1_reset{[] { zgpostsim1 = {}; }};

}  // namespace yarv
