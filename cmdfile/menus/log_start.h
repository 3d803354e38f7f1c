#pragma once

#include <string_view>

#include "cmdfile/stepwise_routine.h"

namespace yarv {

// Makes a newly opened file the LOG. It begins with what the temporary LOG has gathered, which ends that
// one, or else with a heading of its own.
inline void start_log(int unit, char mode, bool& temporary_log, std::string_view program_identification,
                      StepwiseRoutine& routine) {
  if (!temporary_log) {
    routine.call(qvslog, true, unit, mode);
    routine.call(write_log_heading, unit, program_identification);
    return;
  }
  routine.call(qvplog, unit);
  // A copy that failed leaves the temporary LOG in use.
  if (!routine.ok()) return;
  temporary_log = false;
  routine.call(qvslog, true, unit, mode);
}

}  // namespace yarv
