// Keeping the output files of a run off its input.
#pragma once

#include <string_view>

#include "cmdfile/stepwise_routine.h"

namespace yarv {

// Creating a file deletes the one of that name, and the LOG and the result files are created while neither
// the Command file nor the data files are open. False, after telling the user, when the name is one of these.
bool may_create(std::string_view name, StepwiseRoutine& routine);

}  // namespace yarv
