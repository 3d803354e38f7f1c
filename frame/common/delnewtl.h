#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The Newton variable "$del_Newton".
struct Delnewtl {
  bool present = false;        // 1: the model has it
  bool report_errors = false;  // 2: Newton errors are reported on this pass
};

inline Delnewtl delnewtl;
inline const StateReset delnewtl_reset{[] { delnewtl = {}; }};

}  // namespace yarv
