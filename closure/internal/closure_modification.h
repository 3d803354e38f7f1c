// Modifying the closure at the terminal.
#pragma once

#include "frame/frame.h"

namespace yarv::closure_internal {

// The command dialogue on the current closure (excmp, endcmp, exlst, endlst). True when the user finished
// with a valid closure (the lists rebuilt); false when the user aborted or the status failed.
bool enmod(Status& status);

}  // namespace yarv::closure_internal
