// The shocks of a pass: the total shocks divided over the passes and subintervals, and the Newton shock.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Where the pass stands, as the partition of the shocks needs it.
struct ShockPartition {
  int step = 1;             // p: Euler step of the calculation
  int pass = 1;             // the pass shown, which also counts the passes of Newton corrections
  int steps = 1;            // q: steps of the calculation
  int subinterval = 1;      // r
  int subintervals = 1;     // s
  int calculation = 1;      // of the attempt
  bool automatic_accuracy = false;
  double done = 0.0;        // F: fraction done before the subinterval
  double length = 1.0;      // L: length of the subinterval
};

// Turns the total shocks in dqinc5::shock(1..tshock) into those of the pass, in place.
void zgpshk(const ShockPartition& partition, Status& status);

// Sets the shock of "$del_Newton": "add" makes it 1, "only" also sets every other shock to 0.
void zgnwsh(std::string_view action, Status& status);

// The total shocks from the SWK file: under "SHCI" in the accurate complementarity run, else "SHOC". A step
// of the routine that reads them, which its trace line names.
void read_total_shocks(const Routine& routine);

}  // namespace yarv
