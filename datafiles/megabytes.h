// Amounts of memory as the estimates print them.
#pragma once

#include <string>

#include "datafiles/memory_estimates.h"

namespace yarv {

inline float in_megabytes(double bytes) { return static_cast<float>(bytes / (1 << 20)); }

inline std::string amount_text(float amount, Status& status) {
  return zgr2dnc(amount, "F", 10, amount < 10000.0f ? 2 : 1, 0, status);
}

}  // namespace yarv
