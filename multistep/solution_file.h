// The Solution file and the Condensation Info file.
#pragma once

#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Writes the top of the Solution file: "all" of it, all but the sets and subsets ("notstss"), or just those
// ("juststss").
void zgssim(std::string_view part, const PassContext& context, const SimulationSetup& setup, Status& status);

// Write the cumulative solution and subtotals, the types of the variables, and the levels results.
void zgcmst(Status& status);
void wrvctp(Status& status);
void wrlsl4(Status& status);

void zgcnsi(std::string_view file_name, Status& status);

}  // namespace yarv
