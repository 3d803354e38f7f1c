// The files that the statements of the Command file name for reading.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Puts every file that the stored statements name for reading on the run's list of input files
// (frame/input_files.h), under the name that its reader will open, before any output is created.
void note_input_files(Status& status);

}  // namespace yarv
