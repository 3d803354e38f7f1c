#pragma once

#include <array>

#include "frame/state_reset.h"

namespace yarv {

// The unit numbers of the run's files (the numbers in the comments are the words of the block).
struct Zgun1 {
  int eqsun = 0;              // 1: Equations file
  int dspun = 0;              // 3: Display file
  int bcvun = 0;              // 5: existing SLC file that gives the base values
  int rdun = 0;               // 6: the data file being read
  int wrun = 0;               // 7: the data file being written
  int axsun = 0;              // 8: Auxiliary Statement file
  int axtun = 0;              // 9: Auxiliary Table file
  int cwkun = 0;              // 10: CWK work file
  int swkun = 0;              // 11: SWK work file (closure and shocks)
  int slnun = 0;              // 12: Solution file
  int ewkun = 0;              // 13: EWK work file (equations)
  int envun = 0;              // 14: Environment or LU file being read
  int shun = 0;               // 15: shock files
  int uwun = 0;               // 16: Update Work file
  int dwkun = 0;              // 17: Data Work file (direct access)
  int slxun = 0;              // 18: Extrapolation Accuracy file
  std::array<int, 4> uxun{};  // 19 to 22: updated data of calculations 1 to 3, and their extrapolation
  int iwkun = 0;              // 23: Interval Work file
  int saveun = 0;             // 24: Environment or LU file being saved
  int pwkun = 0;              // 25: PWK work file (pivots)
  int exsun = 0;              // 26: instructions of the extra statements
  int sbtun = 0;              // 27: subtotal definitions
  int pnsun = 0;              // 28: subtotals up to the previous subinterval
  int ensun = 0;              // 29: subtotals at the end of this subinterval
};

inline Zgun1 zgun1;
inline const StateReset zgun1_reset{[] { zgun1 = {}; }};

}  // namespace yarv
