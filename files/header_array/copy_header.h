#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Copies one header to the current position of another file, written under the run's current options.
void qvtrhd(int from_unit, std::string_view header, int to_unit, Status& status);

}  // namespace yarv
