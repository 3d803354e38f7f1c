// The statements of the model language that a Command file adds to the model.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Checks the extra statements, enters them in the run's tables and writes their instructions to the EXS file
// (zgun1.exsun). `numds` counts the displays; `eltun` is the element file. Returns whether any instruction
// was written.
bool zgpeac(bool extras_allowed, int& numds, int eltun, Status& status);

}  // namespace yarv
