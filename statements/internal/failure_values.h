#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// What one report has put on the values file of failures.
struct SavedValues {
  bool coefficients = false;
  bool variables = false;
  std::string headers;  // header "0001", or headers "0001" to "0003"; empty when there are none
};

// Writes each object (a coefficient number, or minus a variable number) as the file's next header, with the
// long name "Values of ", its name, `words` and `label`.
SavedValues save_failure_values(std::span<const int> objects, std::string_view words, std::string_view label,
                                const Routine& routine);

}  // namespace yarv
