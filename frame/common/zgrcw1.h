#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Automatic accuracy, and the warnings of the range checks.
struct Zgrcw1 {
  bool automatic_accuracy = false;    // 1
  int max_initial_warnings = 0;       // 2: most that are shown in full
  int initial_warnings = 0;           // 3
  int max_updated_warnings = 0;       // 4
  int updated_warnings = 0;           // 5
  int max_extrapolated_warnings = 0;  // 6
  int extrapolated_warnings = 0;      // 7
};

inline Zgrcw1 zgrcw1;
inline const StateReset zgrcw1_reset{[] { zgrcw1 = {}; }};

}  // namespace yarv
