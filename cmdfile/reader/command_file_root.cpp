// The name of the Command file in the names of other files.
#include "cmdfile/statement_access.h"

namespace yarv {

// The root is returned as a string of its own length, so no field can be too short for it and the routine
// cannot fail.
CommandFileRoot zgcmrt2(std::string_view file_name) {
  constexpr std::string_view suffix = ".cmf";
  const std::string_view name = trimmed(file_name);
  if (name.size() <= suffix.size() || !lower_case(name).ends_with(suffix)) return {};
  return {true, std::string(name.substr(0, name.size() - suffix.size()))};
}

CommandFileRoot zgcmrt() { return zgcmrt2(qvbas1::cmdfil); }

void qvreps(std::string_view key, bool allowed, std::string_view replacement, std::string& text,
            Status& status) {
  const Routine routine("QVREPS", status);
  text = qvomq(text);
  const std::string marker = lower_case(concat("<", key, ">"));
  replacement = trimmed(replacement);
  for (std::size_t at = 0; (at = lower_case(text).find(marker, at)) != text.npos; at += replacement.size()) {
    if (allowed) {
      text.replace(at, marker.size(), replacement);
      continue;
    }
    if (marker != "<cmf>") return routine.fail("E-REPOK is false");
    routine.say(R"(\n \%\% You are not allowed to use "<cmf>" as a %s)"
                R"(\n  Command file since its name does not end with ".cmf"\n)",
                "replacement string in your");
    if (routine.failed()) return;
    return routine.fail("E-<cmf> replacement not allowed here");
  }
}

void zgecmf(std::string& text, Status& status) {
  const CommandFileRoot root = zgcmrt();
  qvreps("cmf", root.found, root.root, text, status);
  Routine("ZGECMF", status).trace();
}

}  // namespace yarv
