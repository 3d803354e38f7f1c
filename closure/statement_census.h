// Which closure, shock and subtotal statements the Command file holds. These routines only look: they leave
// every statement for its own reader.
#pragma once

#include "frame/frame.h"

namespace yarv {

struct ClosureStatements {
  bool closure = false;
  bool shocks = false;            // never set without closure statements
  bool shocks_need_data = false;  // some shock is given in terms of levels or coefficient values
};

ClosureStatements zgclos();

// The number of subtotal statements; 0 without a Command file or without a simulation.
int zgcsbt(bool command_file_used, bool simulating, Status& status);

}  // namespace yarv
