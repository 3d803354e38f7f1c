// The updated data at the end of a subinterval.
#pragma once

#include "cmdfile/cmdfile.h"
#include "datafiles/data_files.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Extrapolates the updated values of the calculations and writes the data files for what follows. A value out
// of range clears `context.range`.
void zgudex(const DataFileSettings& settings, const RunOptions& options, PassContext& context,
            Status& status);

}  // namespace yarv
