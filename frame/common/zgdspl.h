#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Switches of the Display file.
struct Zgdspl {
  bool new_page_each = false;   // 1: every coefficient starts a new page (not DPN)
  bool omit_identical = false;  // 2: all rows are shown, without "identical" row messages (DOI)
  bool vectors_as_rows = true;  // 3: one-dimensional arrays run across the page (not D1C)
};

inline Zgdspl zgdspl;
inline const StateReset zgdspl_reset{[] { zgdspl = {}; }};

}  // namespace yarv
