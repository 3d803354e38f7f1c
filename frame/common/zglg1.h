#pragma once

#include "frame/state_reset.h"

namespace yarv {

// Which of the files of zgun1 are open, and which are complete (the numbers are the words of the block).
struct Zglg1 {
  bool axs_open = false;            // 1
  bool axt_open = false;            // 2
  bool bcv_open = false;            // 3
  bool cwk_open = false;            // 4
  bool display_open = false;        // 5
  bool dwk_open = false;            // 6
  bool equations_open = false;      // 7
  bool ewk_open = false;            // 8
  bool iwk_open = false;            // 9
  bool solution_open = false;       // 10
  bool xac_open = false;            // 11
  bool swk_open = false;            // 14
  bool uwk_open = false;            // 15
  bool uselu = false;               // 16: the first factorisation is read from the LU file open on envun
  bool savelu = false;              // 17: a new LU file is open on saveun
  bool iwk_written = false;         // 18: the values at the start of the subinterval are on the IWK file
  bool display_created = false;     // 19
  bool equations_complete = false;  // 20: written in this run, or an existing file
  bool solution_complete = false;   // 21
  bool xac_complete = false;        // 22
  bool pwk_open = false;            // 25
  bool exs_open = false;            // 26
  bool sbt_open = false;            // 27
  bool pns_open = false;            // 28
  bool ens_open = false;            // 29
};

inline Zglg1 zglg1;
inline const StateReset zglg1_reset{[] { zglg1 = {}; }};

}  // namespace yarv
