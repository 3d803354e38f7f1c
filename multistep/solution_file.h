// The Solution file and the Condensation Info file.
#pragma once

#include <span>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Writes the top of the Solution file: "all" of it, all but the sets and subsets ("notstss"), or just those
// ("juststss"). `ssl` is the option that adds the calculations' results as subtotals ('n' for none).
void zgssim(std::string_view part, char ssl, const PassContext& context, const SimulationSetup& setup,
            Status& status);

// Writes the cumulative solution and the subtotals, with the results of the calculations of the last
// subinterval as further subtotals by `ssl`: 'n' none, 'l' the last calculation's, 'a' those of all.
void zgcmst(char ssl, Status& status);

// Writes the type letters of the condensed and backsolved variables ('b'), of the condensed ones ('c') or of
// all ('?') as header VCTP; the second form writes those of the condensed and backsolved variables to the
// Solution file.
void wrvctp(int unit, std::string_view write_type, char which, std::span<const char> letters, Status& status);
void wrvctp(Status& status);

// The levels results.
void wrlsl4(Status& status);

void zgcnsi(std::string_view file_name, Status& status);

}  // namespace yarv
