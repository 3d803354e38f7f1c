// What the answer readers do after a bad answer.
#pragma once

#include "frame/routine.h"
#include "frame/run_settings.h"

namespace yarv {

constexpr std::string_view unexpected_input = "E-Unexpected input in non-recovery mode";

// In recovery mode writes the prompt and returns true; otherwise the routine fails with the reason. A status
// that failed already, as when the line about the answer could not be written, keeps its error: false.
template <class... Arguments>
bool ask_again(const Routine& routine, std::string_view reason, std::string_view prompt,
               const Arguments&... arguments) {
  if (routine.failed()) return false;
  if (!qvrec()) {
    routine.fail(reason);
    return false;
  }
  routine.say(prompt, arguments...);
  return !routine.failed();
}

}  // namespace yarv
