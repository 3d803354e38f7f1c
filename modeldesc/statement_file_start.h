// The start part of the Auxiliary Statement file: the size of the model and the program's switches.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

// The generated program's switches, in file order.
struct ProgramSwitches {
  bool has_displays = false;            // 1
  bool linear_system = false;           // 2: builds the linearised equation system
  bool has_updates = false;             // 3
  bool creates_equations_file = false;  // 4
  bool simulates = false;               // 5: also stored in dqinc1::pgdsim
  bool complementarities_only = false;  // 6: read the complementarity headers without switch 2
  bool lowmem = false;                  // 7
  bool has_writes = false;              // 8
  bool switch9 = false;                 // a low-memory switch
  bool switch10 = false;                // 10 to 12 steer the data-file and output-file routines
  bool switch11 = false;
  bool switch12 = false;
  bool switch13 = false;        // a low-memory switch
  bool switch14 = false;        // set whenever switch 2 is
  bool switch15 = false;        // decides, with switch 11, on the update after extrapolation
  bool has_assertions = false;  // 16
  bool switch17 = false;        // for the checker of extra statements
};

// What the start part holds besides the counts that go straight into dqinc1, dqinc5 and dqcomp.
// The counts here stay the model's own when extra statements raise those of the modules.
struct AxsStart {
  ProgramSwitches switches;
  int numig = 0;                  // statement groups
  int numst = 0;                  // sets
  int numss = 0;                  // subsets
  int numfl = 0;                  // logical files
  int numwr = 0;                  // writes
  int numtr = 0;                  // transfers
  int numds = 0;                  // displays
  int numas = 0;                  // assertions
  int condensed_arguments = 0;    // total of the argument sets of the condensed variables
  int backsolved_arguments = 0;   // ... and of the backsolved variables
  int group_coefficients = 0;     // total of the coefficient lists of the statement groups
  int variable_coefficients = 0;  // ... and of the variables
  int equations_file_count = 0;   // positive when the program can create the Equations file
  int display_actions = 0;        // the DISPLAYs and WRITEs among the program's actions
  int write_actions = 0;
  int equations_before_condensation = 0;
  std::string information_file;  // name of the model compiler's Information file
  std::string created;           // "at 17:30:36 on 16-MAR-2017"
};

// Reads the start part, after checking the file's version. Clears `complementarity_run` for a model
// without complementarities.
AxsStart zgraxs(int axsun, int required_version, bool& complementarity_run, Status& status);

// Refuses combinations of switches that this library does not support. The check is part of its caller,
// whose trace line it writes.
void check_program_switches(const ProgramSwitches& switches, bool run_time_set_sizes, const Routine& routine);

}  // namespace yarv
