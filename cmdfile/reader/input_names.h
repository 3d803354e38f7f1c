// The files that the statements of the Command file name for reading.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Puts every file that the stored statements name for reading on the run's list of input files
// (frame/input_files.h), under the name that its reader will open, before any output is created.
void note_input_files(Status& status);

// Lists the outputs that the stored statements name (frame/input_files.h: output_files_named), so that the
// run can take their locks before it creates anything.
void note_output_files();

}  // namespace yarv
