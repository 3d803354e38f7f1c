#pragma once

#include "frame/state_reset.h"

namespace yarv {

// When Newton errors are reported.
struct Newtrptlog {
  bool at_start = true;            // 1
  bool after_subinterval = false;  // 2
  bool after_simulation = false;   // 3
  bool at_all_stages = false;      // 4
  bool final_report_pass = false;  // 5: the pass that makes the report after the simulation is under way
};

inline Newtrptlog newtrptlog;
inline const StateReset newtrptlog_reset{[] { newtrptlog = {}; }};

}  // namespace yarv
