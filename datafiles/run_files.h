// Keeping or deleting the output and work files at the end of a run.
#pragma once

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

struct RunSummary {
  bool updates_possible = false;
  bool command_file_used = false;
  bool levels_results = false;  // they are on the Solution file
  const SimulationSetup* coefficient_files = nullptr;  // those unfinished go after a failure
};

// Also runs while the status holds an error.
void zgcmf(const RunSummary& summary, Status& status);

}  // namespace yarv
