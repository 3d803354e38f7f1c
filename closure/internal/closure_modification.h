// Modifying the closure at the terminal.
#pragma once

#include "frame/frame.h"

namespace yarv::closure_internal {

// The command dialogue on the current closure (excmp, endcmp, exlst, endlst). True when the user finished
// with a valid closure (the lists rebuilt); false when the user aborted or the status failed. An Environment
// file saved in it records `creation`, the run identification, as the creator of the file.
bool enmod(std::string_view creation, Status& status);

}  // namespace yarv::closure_internal
