// Turning the loaded lines of the Command file into checked, normalised statements.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Reads qvcm::cmflines against the prototypes; true when every statement was accepted. A faulty statement
// does not set the status. With count_only nothing is echoed or stored, and the sizes that the store needs
// are left in qvcm::ncm and qvcm::cmst(1).
bool cmrdf(std::span<const std::string_view> prototypes, bool count_only, Status& status);

}  // namespace yarv
