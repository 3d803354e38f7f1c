#pragma once

#include "frame/machine.h"
#include "frame/state_reset.h"

namespace yarv {

// Layout of the Display file, and how far it has been written.
struct Zgdspi {
  // The defaults of words 1 and 2 are the machine parameters "page width" and "page length" of qvbnf1.
  int width = machine::page_width;    // 1: page width, 70 to 200
  int length = machine::page_length;  // 2: page length, at least 20
  int decimals = 6;                   // 3: figures after the decimal point
  int page = 0;                       // 4: number of the current page
  int lines_used = 0;                 // 5: lines used on that page
};

inline Zgdspi zgdspi;
inline const StateReset zgdspi_reset{[] { zgdspi = {}; }};

}  // namespace yarv
