#pragma once

#include "frame/state_reset.h"

namespace yarv {

// The position in the simulation, and the settings that the statements and the step solver share.
struct Zgpf1 {
  int ksint = 0;                      // 1: current subinterval; 0 before the first
  int nsubint = 1;                    // 2: number of subintervals
  int kpass = 0;                      // 3: current pass (Euler step); 0 is the preliminary pass
  int nsteps = 0;                     // 4: steps of the current multi-step calculation
  int npass = 0;                      // 5: passes of the current calculation
  int kmstsl = 0;                     // 6: current multi-step calculation of the attempt
  int nmstsl = 1;                     // 7: multi-step calculations per subinterval (1 to 3)
  int mmrli = 0;                      // 8: most integers in one record of a work file
  int mmrlr = 0;                      // 9: most reals in one record
  int mmrlch = 0;                     // 10: most characters in one record
  bool report_cpu = false;            // 11: report processor times
  bool select_xac_variables = false;  // 12: option SVX
  bool stop_after_closure = false;    // 13: no simulation is to follow the closure
  bool reuse_pivots = true;           // 14
  bool iterative_refinement = true;   // 15
  bool warn_equations = true;         // 16: warn how well the equations are solved
  bool useeqf = false;                // 17: the run starts from an existing Equations file
  float harwell_u = 0.0f;             // 18: pivot threshold of the sparse factorisation
};

inline Zgpf1 zgpf1;
inline const StateReset zgpf1_reset{[] { zgpf1 = {}; }};

}  // namespace yarv
