// The name of the Command file in the names of other files.
#include "cmdfile/statement_access.h"

namespace yarv {

// The root is the front of the name itself, of its own length: no field can be too short for it, and finding
// it asks for no memory, so the routine cannot fail.
CommandFileRoot zgcmrt2(std::string_view file_name) {
  constexpr std::string_view suffix = ".cmf";
  const std::string_view name = trimmed(file_name);
  if (name.size() <= suffix.size() || !iccheq(name.substr(name.size() - suffix.size()), suffix)) return {};
  return {true, name.substr(0, name.size() - suffix.size())};
}

CommandFileRoot zgcmrt() { return zgcmrt2(qvbas1::cmdfil); }

namespace {

void replace_key(std::string_view key, bool allowed, std::string_view replacement, std::string& text,
                 const Routine& routine) {
  Status& status = routine.status();
  constexpr std::int64_t room = 1024;  // of the new text
  text = qvomq(text);
  if (text.find('<') == text.npos) return;
  const std::string_view old = trimmed(text);
  if (std::ssize(old) > room) return routine.internal_error("E-NEWSTR not long enough");
  replacement = trimmed(replacement);
  const auto key_at = [&](std::size_t at) {
    return old[at] == '<' && at + key.size() + 1 < old.size() && old[at + key.size() + 1] == '>' &&
           iccheq(old.substr(at + 1, key.size()), key);
  };
  std::string built;
  for (std::size_t at = 0; at < old.size();) {
    std::string_view piece = old.substr(at, 1);
    std::size_t taken = 1;
    if (key_at(at)) {
      if (!allowed) {
        if (!iccheq(key, "cmf")) return routine.fail("E-REPOK is false");
        routine.say(R"(\n \%\% You are not allowed to use "<cmf>" as a %s)"
                    R"(\n  Command file since its name does not end with ".cmf"\n)",
                    "replacement string in your");
        if (routine.failed()) return;
        return routine.fail("E-<cmf> replacement not allowed here");
      }
      piece = replacement;
      taken = key.size() + 2;
    }
    incpar(std::ssize(built) + std::ssize(piece), room, "SIZE OF NEWSTR IN QVREPS", status);
    if (routine.failed()) return;
    built += piece;
    at += taken;
  }
  text = built + text.substr(old.size());
}

}  // namespace

void qvreps(std::string_view key, bool allowed, std::string_view replacement, std::string& text,
            Status& status) {
  const Routine routine("QVREPS", status);
  // The new text is built as a text of its own: a lack of memory for it is this routine's allocation failure.
  with_work_arrays(routine, [&] { replace_key(key, allowed, replacement, text, routine); });
}

void zgecmf(std::string& text, Status& status) {
  const CommandFileRoot root = zgcmrt();
  qvreps("cmf", root.found, root.root, text, status);
  Routine("ZGECMF", status).trace();
}

}  // namespace yarv
