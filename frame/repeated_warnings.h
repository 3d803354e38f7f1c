// Warnings that a modeller must not miss among the many lines of a run.
#pragma once

#include <initializer_list>
#include <string_view>

#include "frame/messages.h"
#include "frame/routine.h"
#include "frame/status.h"

namespace yarv {

// Keeps a warning, given as for the message formatter, to be said again among the run's last lines. Without
// the memory for its copy, nothing is kept and std::bad_alloc goes to the caller, which guards its work
// memory.
void repeat_at_end(std::string_view format, std::initializer_list<MessageArgument> arguments);

// Says a warning where it arises, and again at the end of the run.
template <class... Arguments>
void warn_and_repeat_at_end(const Routine& routine, std::string_view format, const Arguments&... arguments) {
  routine.say(format, arguments...);
  if (!routine.status().failed()) repeat_at_end(format, {MessageArgument(arguments)...});
}

// The number of warnings kept so far.
int warnings_to_repeat();

// Called by the orderly stop just before its summary: says the warnings kept, in the order they came (the
// first `kMostWarningsRepeated`, then how many more there were), on the terminal and in the LOG.
inline constexpr int kMostWarningsRepeated = 20;
void write_repeated_warnings();

}  // namespace yarv
