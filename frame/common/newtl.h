#pragma once

#include "frame/state_reset.h"

namespace yarv {

// How Newton's method was asked for.
struct Newtl {
  bool ask_each_step = false;  // 1: the corrections are chosen by the user at each step
  bool menu_option = false;    // 2: option NWT of the menu
  bool nwt_statement = false;  // 3: "NWT = yes ;"
  bool method = false;         // 4: "method = newton ;"
};

inline Newtl newtl;
inline const StateReset newtl_reset{[] { newtl = {}; }};

}  // namespace yarv
