// Getting the Command file into the statement store at start-up.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Loads the lines of the Command file, with the command-line parameters put in for "<p0>" to "<p9>". After
// "-newcmf=" it also writes them to that file, sets zgbas1::newcmffilewritten and returns the name; otherwise
// it returns "".
std::string zgrwcmf(std::string_view file_name, Status& status);

// Checks the loaded lines against the prototype commands. The counting pass only leaves the sizes of the
// store in qvcm::ncm and qvcm::cmst(1); the storing pass echoes the lines, reports every faulty statement and
// fills the store.
void zgrcmf(bool count_only, Status& status);

// Both passes of zgrcmf, with the store (already allocated with "p") sized between them.
void read_command_statements(Status& status);

// Carries out the statement "debug options = ... ;" on zgdebg::debg.
void cmdbop(Status& status);

}  // namespace yarv
