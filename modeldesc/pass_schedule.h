// Deciding which statements a pass carries out.
#pragma once

#include "frame/frame.h"

namespace yarv {

// What the run asks of one kind of output statement.
struct OutputSwitches {
  bool run = false;         // the run does them at all
  bool model = false;       // the model's own are among them
  bool every_step = false;  // not only on the first step
};

// The settings of the main program that the decision depends on. The position in the run, the pass
// flags, the range-test, levels and assertion settings come from their COMMON blocks.
struct PassRequest {
  int axtun = 0;
  OutputSwitches displays;
  OutputSwitches writes;
  bool assertions = false;         // assertions are checked
  bool equations = false;          // the equations are built
  bool file_pass = false;          // a coefficient file takes this pass's values
  bool updated_file_pass = false;  // ... or the updated values
  int numig0 = 0;                  // the model's own statement groups
  int nucs = 0;                    // see TableFileValues
};

// Works backwards from what the pass must produce to dqinc5::doig and dqinc1::cscalc.
void zgrftd(const PassRequest& request, Status& status);

}  // namespace yarv
