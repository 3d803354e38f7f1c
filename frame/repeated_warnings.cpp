#include "frame/repeated_warnings.h"

#include <string>
#include <utility>
#include <vector>

#include "frame/state_reset.h"

namespace yarv {
namespace {

// A warning with copies of its texts, since the caller's may be gone by the end of the run.
struct KeptWarning {
  std::string format;
  std::vector<std::string> texts;
  std::vector<MessageArgument> arguments;  // the texts point into `texts`
};

std::vector<KeptWarning> kept;
const StateReset kept_reset{[] { kept.clear(); }};

}  // namespace

void repeat_at_end(std::string_view format, std::initializer_list<MessageArgument> arguments) {
  // The copy is made aside and kept only when whole: a refusal of its memory leaves no warning half made,
  // whose repetition would fail at the stop as a fault of the program.
  KeptWarning warning;
  warning.format = format;
  warning.texts.reserve(arguments.size());
  for (const MessageArgument& argument : arguments) {
    if (argument.kind == MessageArgument::Kind::text) warning.texts.emplace_back(argument.text);
  }
  std::size_t text = 0;
  for (const MessageArgument& argument : arguments) {
    switch (argument.kind) {
      case MessageArgument::Kind::text: warning.arguments.emplace_back(warning.texts[text++]); break;
      case MessageArgument::Kind::integer: warning.arguments.emplace_back(argument.integer); break;
      case MessageArgument::Kind::real: warning.arguments.emplace_back(argument.real); break;
    }
  }
  kept.push_back(std::move(warning));
}

int warnings_to_repeat() { return static_cast<int>(kept.size()); }

void write_repeated_warnings() {
  if (kept.empty()) return;
  // The run may be ending on an error: these lines have a status of their own.
  Status own;
  const int count = warnings_to_repeat();
  qvtog('t', 0, {R"(\n (Warnings of this run, repeated from above: %i.))"}, {MessageArgument(count)}, own);
  for (int k = 0; k < count && k < kMostWarningsRepeated && !own.failed(); ++k) {
    const KeptWarning& warning = kept[static_cast<std::size_t>(k)];
    qvtog_list('t', 0, warning.format, warning.arguments, own);
  }
  if (count > kMostWarningsRepeated && !own.failed()) {
    qvtog('t', 0, {" (and %i more, in the lines above.)"}, {MessageArgument(count - kMostWarningsRepeated)},
          own);
  }
}

}  // namespace yarv
