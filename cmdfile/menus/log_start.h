#pragma once

#include <string_view>

#include "cmdfile/stepwise_routine.h"

namespace yarv {

// Makes a newly opened file the LOG. It begins with what the temporary LOG has gathered, which ends that
// one, or else with a heading of its own.
inline void start_log(int unit, char mode, bool& temporary_log, std::string_view program_identification,
                      StepwiseRoutine& routine) {
  if (temporary_log) routine.call(qvplog, unit);
  routine.call(qvslog, true, unit, mode);
  if (!temporary_log) routine.call(write_log_heading, unit, program_identification);
  temporary_log = false;
}

}  // namespace yarv
