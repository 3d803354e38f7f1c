#include "files/units/ask_and_open.h"

#include <algorithm>

#include "files/units/open_file.h"

namespace yarv {
namespace {

constexpr std::string_view not_recovering = "E-Unexpected input in non-recovery mode";

// Nothing for an answer that is refused, and after a failure.
std::optional<std::string> ask_for_name(const OpenRequest& request, const Routine& routine) {
  if (request.suffix) {
    routine.say(R"(\n Input the full name (excluding suffix) of this file.)");
    routine.say(R"(  (The suffix '%s' will be \xappended automatically to your input.))", trimmed(*request.suffix));
  } else {
    routine.say(R"(\n Input the full name (INCLUDING suffix) of this file.)");
  }
  if (routine.status().failed()) return std::nullopt;
  if (request.default_name) {
    if (is_blank(*request.default_name)) {
      routine.internal_error("E-Unexpected DEFNM");
      return std::nullopt;
    }
    // A default name and its suffix longer together than a file name can be would be cut, and the file
    // asked for would be opened under another name.
    if (request.suffix && trimmed(*request.default_name).size() +
                                  std::max<std::size_t>(trimmed(*request.suffix).size(), 1) >
                              max_file_name_length) {
      routine.internal_error("E-DEFNM plus SUFFIX too long");
      return std::nullopt;
    }
    routine.say(R"(   Enter a CARRIAGE-RETURN to use the name \b   '%t'.)", *request.default_name);
    if (routine.status().failed()) return std::nullopt;
  }
  const std::string answer = qvincs(routine.status());
  if (routine.status().failed()) return std::nullopt;
  if (request.default_name) return is_blank(answer) ? std::string(*request.default_name) : answer;
  if (!answer.empty() && answer[0] != ' ') return answer;
  routine.say(" Filenames should not begin with a blank character.");
  return std::nullopt;
}

// A blank name is an empty one, since trailing blanks carry no meaning: the suffix alone names its file, not
// a blank followed by the suffix.
std::string full_name(std::string_view name, const OpenRequest& request) {
  name = trimmed(name);
  const std::string_view suffix = trimmed(request.suffix.value_or(""));
  const bool has_suffix = name.size() >= suffix.size() && iccheq(name.substr(name.size() - suffix.size()), suffix);
  return concat(name, has_suffix ? "" : suffix);
}

// A name that is too long is refused: cutting it could lead to another file. A given name comes from the
// Command file or the command line, so it too is refused as the user's error, not reported as the program's.
// The given name and the full name are held to one length, that of a file name, so a given name too long for
// either is said in one way, "E-NAME too long".
bool length_is_valid(std::string_view candidate, std::string_view name, const Routine& routine) {
  if (name.size() <= max_file_name_length) return true;
  routine.fail(trimmed(candidate).size() > max_file_name_length ? "E-NAME too long" : "E-NAME plus SUFFIX too long");
  return false;
}

// The folder that a name puts its file in, when that folder is not there: no answer can help then.
std::string missing_folder(std::string_view name) {
  const std::string_view path = trimmed(name);
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos || slash == 0) return "";
  const std::string folder(path.substr(0, slash));
  return qvjobs::qvdirexists(folder) ? "" : folder;
}

// The status words of opsfpn that create a file.
bool is_new_status(std::string_view word) {
  return iccheq(word, "new") || iccheq(word, "nwk") || iccheq(word, "tmp") || iccheq(word, "res");
}

OpenResult open_as_requested(int unit, const OpenRequest& first_request, const Routine& routine);

OpenResult traced(std::string_view routine_name, int unit, const OpenRequest& request, Status& status) {
  OpenResult result = opsfl(unit, request, status);
  Routine(routine_name, status).trace();
  return result;
}

}  // namespace

OpenResult opsfl(int unit, const OpenRequest& first_request, Status& status) {
  const Routine routine("OPSFL ", status);
  // The name asked for or given, the full name made of it and the reports of a failure are texts made on the
  // heap: a lack of memory for one is this routine's allocation failure, and the file is then not opened.
  OpenResult result;
  with_work_arrays(routine, [&] { result = open_as_requested(unit, first_request, routine); });
  return result;
}

namespace {

OpenResult open_as_requested(int unit, const OpenRequest& first_request, const Routine& routine) {
  Status& status = routine.status();
  OpenRequest request = first_request;
  OpenResult result;
  // Trailing blanks carry no meaning, so a suffix of blanks is an empty one.
  if (request.suffix && is_blank(*request.suffix)) {
    routine.internal_error("E-Invalid SUFFIX");
    return result;
  }
  while (true) {
    const std::optional<std::string> candidate =
        request.name ? std::string(*request.name) : ask_for_name(request, routine);
    if (candidate) {
      // The full name is a trimmed text that carries its own length: no separate length is kept that could be
      // below 1 or disagree with it ("E-Invalid LUSNAM", "E-Unexpected NLFNAM value").
      result.name = full_name(*candidate, request);
      if (!length_is_valid(*candidate, result.name, routine)) return result;
      result.opened = opsfpn(unit, result.name, request.status_word, request.type, request.record_length, status);
    }
    if (routine.failed() || result.opened) return result;
    if (request.essential || !qvrec()) {
      // A name given in a file meets no unexpected input: its folder may simply not be there.
      if (const std::string folder = missing_folder(result.name); !folder.empty() && request.name) {
        routine.say(R"(\n \%\% The folder '%t' does not exist.)", folder);
        // A line that cannot be written ends the opening with the write error, which a failure would hide.
        if (routine.failed()) return result;
        if (!request.essential) {
          routine.fail("E-The folder of the file does not exist");
          return result;
        }
      }
      if (request.essential) {
        routine.fail("E-Unable to open an essential file");
      } else if (request.name) {
        // No answer was asked for: the status says what the line above it said.
        routine.fail(is_new_status(request.status_word) ? "E-Unable to create new file"
                                                        : "E-Unable to open existing file");
      } else {
        routine.fail(not_recovering);
      }
      return result;
    }
    const bool again = !request.name && qvdfnm(status);
    if (routine.failed() || !again) return result;
    if (request.default_name && full_name(*request.default_name, request) == result.name) {
      request.default_name.reset();
    }
  }
}

}  // namespace

OpenResult opflps(int unit, std::string_view status_word, std::string_view type, std::string_view name,
                  std::string_view suffix, Status& status) {
  return traced("OPFLPS", unit, {status_word, type, name, suffix}, status);
}

OpenResult opfile(int unit, std::string_view status_word, std::string_view type, Status& status) {
  return traced("OPFILE", unit, {status_word, type}, status);
}

OpenResult opapps(int unit, std::string_view status_word, std::string_view type, std::string_view suffix,
                  Status& status) {
  return traced("OPAPPS", unit, {.status_word = status_word, .type = type, .suffix = suffix}, status);
}

std::optional<std::string> ask_for_file_name(Status& status) {
  const Routine routine("OPSFL ", status);
  // As in opsfl: a lack of memory for the question or the answer is this routine's allocation failure.
  std::optional<std::string> name;
  with_work_arrays(routine, [&] { name = ask_for_name({}, routine); });
  if (routine.failed() || (name && !length_is_valid(*name, *name, routine))) return std::nullopt;
  return name;
}

// The question, the answer and the line that gives up are made in memory: a lack of it is this routine's own
// allocation failure, with its trace, and not an exception past it.
bool qvdfnm(Status& status) {
  const Routine routine("QVDFNM", status);
  if (!qvrec()) {
    routine.fail(not_recovering);
    return false;
  }
  bool again = false;
  with_work_arrays(routine, [&] {
    routine.say(R"(\n Do you wish to enter a different file name?    [Y/n])");
    again = !status.failed() && ansck(" yn", status) != 'n';
    if (!again) routine.say("  (Not attempting again to open the file.)");
  });
  return !routine.failed() && again;
}

bool ask_again_after_failed_opening(std::string_view wrapper, Status& status) {
  if (qvrec()) return qvdfnm(status);
  Routine("OPSFL ", status).fail(not_recovering);
  if (!wrapper.empty()) Routine(wrapper, status).trace();
  return false;
}

}  // namespace yarv
