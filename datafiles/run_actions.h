// Settling what a run does, and refusing settings that cannot work together.
#pragma once

#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

struct RunActions {
  bool equations = false;                     // the equations are built
  bool equations_without_simulation = false;  // ... but not solved
  bool updates = false;
  bool final_updates = false;  // the updated data files are written
  bool echo_all = false;       // activity is echoed at every step, not only the first
  bool displays = false;
  bool writes = false;  // or transfers
  bool assertions = false;
  int display_count = 0;
  int write_count = 0;
  int assertion_count = 0;
};

// The actions that the model and the options allow; clears dqinc1::pgdsim when the run does not simulate.
// `numds` counts the displays, those of the extra statements included.
RunActions zgpop(const AxsStart& model, const RunOptions& options, int numds, bool complementarities,
                 Status& status);

// Marks the elements of every set that has any as known.
void zgmels();

// Lists the actions. With `stop_if_none`, a run without any fails.
void zbcdpd(const AxsStart& model, const RunActions& actions, bool stop_if_none, Status& status);

// Refuses the settings that exclude automatic accuracy.
void zgcaa(const RunOptions& options, bool low_memory, bool final_updates, Status& status);

// Refuses a Display file that has the name of a data file.
void zgntds(std::string_view display_file, Status& status);

}  // namespace yarv
