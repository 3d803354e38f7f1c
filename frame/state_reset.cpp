/*
 * Keeps registered reset functions in one list and runs them in registration order.
 */
#include "frame/state_reset.h"

#include <vector>

namespace yarv {
namespace {

// Constructed on first call, so static initializers in other files can already register.
std::vector<void (*)()>& reset_functions() {
  static std::vector<void (*)()> functions;
  return functions;
}

}  // namespace

StateReset::StateReset(void (*reset)()) { reset_functions().push_back(reset); }

void reset_all_state() {
  for (const auto reset : reset_functions()) reset();
}

}  // namespace yarv
