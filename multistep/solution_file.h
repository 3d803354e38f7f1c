// The Solution file and the Condensation Info file.
#pragma once

#include <span>
#include <string_view>

#include "closure/closure.h"
#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Writes the top of the Solution file: "all" of it, all but the sets and subsets ("notstss"), or just those
// ("juststss"). `ssl` is the option that adds the calculations' results as subtotals ('n' for none).
// The switch that has the shocks read again from the SWK file and the main program's automatic-accuracy
// switch, which only a description typed at the terminal is given, are not arguments: they are read where the
// main program keeps them (dqinc1::fmrhsc, word 1 of zgrcw1), which are the values it would pass. The pass
// context and the set-up are not read.
void zgssim(std::string_view part, char ssl, const PassContext& context, const SimulationSetup& setup,
            Status& status);

// Writes the cumulative solution and the subtotals, with the results of the calculations of the last
// subinterval as further subtotals by `ssl`: 'n' none, 'l' the last calculation's, 'a' those of all.
void zgcmst(char ssl, Status& status);

// Writes the type letters of the condensed and backsolved variables to the Solution file as header VCTP (the
// general form, which the Equations file uses too, belongs to the closure files).
void wrvctp(Status& status);

// The levels results.
void wrlsl4(Status& status);

// The Condensation Info file; the tables of variables and equations are dqinc1's (see the definition).
void zgcnsi(std::string_view file_name, Status& status);

}  // namespace yarv
