// Shocks chosen and typed at the terminal.
#pragma once

#include "frame/frame.h"

namespace yarv::closure_internal {

// Chooses the shocked components among the exogenous ones through the menu and reads their values:
// fills the shocked counts and list and the shock values. A step of the shock routine of the simulation,
// whose trace line it writes, once, on an error.
void choose_terminal_shocks(const Routine& routine);

}  // namespace yarv::closure_internal
