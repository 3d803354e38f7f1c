#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Units of the extra-statement processor.
struct Units1 {
  int infun = 0;    // 3: the INF work file
  int records = 0;  // 4: counter of token records
  int eltun = 0;    // 11: the set-element file
  // Word 12 is not kept: the unit of a further direct-access work file that one description of the statement
  // reader gives to the parser of argument lists. That parser keeps the arguments it reads in memory and
  // neither writes nor reads a work file, so no unit is opened for it.
};
inline Units1 units1;
inline const StateReset units1_reset{[] { units1 = {}; }};

}  // namespace yarv
