#include "frame/allocation.h"
#include "frame/file_names.h"
#include "frame/log_file.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/start_up.h"
#include "frame/words.h"

namespace yarv {
namespace {

using namespace qvbas1;

constexpr std::size_t longest_command_line = 1024;

// The word that an empty (or all-blank) argument becomes on the gathered line.
constexpr std::string_view blank_argument = R"(" ")";

// Walks the words of the command line. A method that fails has written the trace; the walk then ends.
class CommandLineParser {
 public:
  CommandLineParser(const Routine& routine, std::string_view program_name)
      : routine_(routine), program_name_(trimmed(program_name)) {}

  // Returns whether the run is to be silent.
  bool parse() {
    while (!routine_.status().failed()) {
      std::optional<std::string> word = next_word();
      if (!word) break;
      if (word->starts_with('-') && word->find("=\"") != std::string::npos) unquote_value(*word);
      if (!routine_.status().failed()) take_word(*word);
    }
    return silent_;
  }

 private:
  std::optional<std::string> next_word() {
    const std::optional<Word> word = qvgnw3(qvcommandline, position_, "", true);
    if (!word) return std::nullopt;
    position_ = word->end + 1;
    return std::string(word->text);
  }

  template <class... Arguments>
  void refuse(std::string_view reason, std::string_view format, const Arguments&... arguments) const {
    routine_.say(format, arguments...);
    if (!routine_.failed()) routine_.fail(reason);
  }

  // The value of -key="..." may run on past blanks.
  void unquote_value(std::string& word) {
    const std::size_t opening = word.find("=\"") + 1;
    const bool runs_on = word.find('"', opening + 1) == std::string::npos;
    if (runs_on) {
      const auto rest = static_cast<std::size_t>(position_ - 1);
      const std::size_t closing = qvcommandline.find('"', rest);
      if (closing == std::string::npos) {
        return refuse(concat("E-Did not find matching \" after ", word),
                      R"(\n \%\% Processing command line. Did %t " after %t.)", "not find matching", word);
      }
      word += qvcommandline.substr(rest, closing + 1 - rest);
      position_ = static_cast<int>(closing) + 2;
    }
    word.erase(word.find('"', opening + 1), 1).erase(opening, 1);
    if (runs_on) routine_.say("LenThisWord for word '%t' is %i [2]", word, word.size());
  }

  void take_word(const std::string& word) {
    std::string key = lower_case(word);
    if (key.starts_with("-in=")) return take_file_word(word, "-in=", pginfiles, pgmaxallowedinfiles);
    if (key.starts_with("-out=")) return take_file_word(word, "-out=", pgoutfiles, pgmaxallowedoutfiles);
    if (key != "-sti" && key != "-cmf" && key != "-log" && key != "-lon" && key != "-los") {
      return take_further_word(word);
    }

    // -los is a silent -lon, and is named so from here on.
    const bool silent_key = key == "-los";
    if (silent_key) key = "-lon";
    const std::optional<std::string> name = next_word();
    if (!name) {
      return refuse("E-File name missing on command line",
                    R"(\n \%\% Expected a file name to follow '%t' %s.)", key, "on the command line");
    }
    if (key == "-sti" || key == "-cmf") return take_input_file(key == "-sti", qvomq(*name));
    silent_ = silent_ || silent_key;
    take_log_file(key == "-log", qvomq(*name));
  }

  // Cut to the length of a name, a longer word would name another file.
  bool short_enough(std::string_view word) const {
    if (word.size() <= max_file_name_length) return true;
    refuse("E-Word too long on the command line",
           R"(\n \%\% A name or option on the command line has %i characters. The most allowed is %i.)",
           word.size(), max_file_name_length);
    return false;
  }

  void take_file_word(std::string_view word, std::string_view key, std::vector<std::string>& names,
                      int most) {
    if (std::ssize(names) >= most) {
      return refuse(most == 0 ? concat("E-No ", key, "<filename> allowed on the Command line here")
                              : concat("E-Too many ", key, "<filename> on the Command line"),
                    R"( \%\% Found %t on the Command line)", word);
    }
    if (short_enough(word.substr(key.size()))) names.emplace_back(word.substr(key.size()));
  }

  void take_further_word(std::string_view typed) {
    // An empty argument is kept as a word only so that a key before it takes it for its file name. Anywhere
    // else it names nothing, as it would if the line had been gathered without it.
    if (typed == blank_argument) return;
    if (typed.starts_with('"') && typed.ends_with('"')) {
      routine_.say("QVPCML. OrigWord='%t', LenThisWord=%i", typed, typed.size() - 2);
    }
    const std::string word = qvomq(typed);
    if (pgmaxotherwordscommandline == 0) {
      return refuse("E-No extra words allowed on the Command line",
                    R"( \%\% Found unexpected word %t on the Command line.)", word);
    }
    if (std::ssize(pgotherwordscommandline) >= pgmaxotherwordscommandline) {
      return refuse("E-Too many extra words on the Command line", R"( \%\% Found %t on the Command line)",
                    word);
    }
    if (short_enough(word)) pgotherwordscommandline.push_back(word);
  }

  // Two keys of which at most one may appear, once. Returns whether the one found is acceptable.
  bool choose(bool first, std::string_view key1, bool& seen1, std::string_view key2, bool& seen2) const {
    if (first ? seen1 : seen2) {
      refuse("E-Repeated key on command line", R"(\n \%\% "-%t" appears twice on the command line.)",
             first ? key1 : key2);
    } else if (seen1 || seen2) {
      refuse(concat("E-", key1, " and ", key2, " both on command line"),
             R"(\n \%\% Both "-%t" and "-%t" appear on the command line.)", key1, key2);
    } else {
      (first ? seen1 : seen2) = true;
    }
    return !routine_.status().failed();
  }

  // The key is checked before its name, as for the LOG: a repeated or clashing key is the fault reported.
  void take_input_file(bool stored_input, const std::string& name) {
    if (!choose(stored_input, "sti", sticml, "cmf", cmfcml)) return;
    if (!stored_input && program_name_ != "DOVMIR" && program_name_ != "FENIK" && program_name_ != "ZGPROG") {
      cmfcml = false;
      return refuse(R"(E-"-cmf" not allowed here on command line)",
                    R"(\n \%\% "-cmf" cannot appear on the command line %s.)", "with this program");
    }
    if (short_enough(name)) (stored_input ? stifil : cmdfil) = name;
  }

  void take_log_file(bool with_terminal, const std::string& name) {
    if (!choose(with_terminal, "log", logcml, "lon", loncml)) return;
    logfil = name;
    derive_log_name(name, "sti", sticml, stifil);
    derive_log_name(name, "cmf", cmfcml, cmdfil);
    if (!routine_.status().failed()) short_enough(logfil);
  }

  // %sti and %cmf stand for that file's name with ".log"; #sti and #cmf with the text that follows them.
  void derive_log_name(std::string_view name, std::string_view key, bool given,
                       std::string_view input_name) const {
    if (!(name.starts_with('%') || name.starts_with('#')) || !iccheq(name.substr(1, 3), key)) return;
    if (!given) {
      return refuse(concat("E-Need \"-", key, "\" first"),
                    R"(\n \%\% "-log %t" can only appear after "-%t" part of \xthe command line.)", name,
                    key);
    }
    logfil = qvcfe(input_name, name.starts_with('%') ? ".log" : trimmed(name.substr(4)));
  }

  const Routine& routine_;
  std::string_view program_name_;
  int position_ = 1;
  bool silent_ = false;
};

// An empty argument stays a word, or the key before it would take the next argument for its file name. One
// that holds a tab is quoted like one that holds a blank, or it would become two words. One that holds double
// quotes of its own (-p1="a b", passed on as it was typed) is taken as it is: those quotes already hold it
// together, and a pair put around it would end at its first quote and split it.
std::string as_one_word(std::string_view argument) {
  if (argument.find('"') != std::string_view::npos) return std::string(argument);
  if (is_blank(argument)) return std::string(blank_argument);
  argument = trimmed(argument);
  return argument.find_first_of(" \t") == std::string_view::npos ? std::string(argument)
                                                                 : concat("\"", argument, "\"");
}

}  // namespace

std::string qvcml() {
  std::string text = " ";
  for (const std::string& argument : arguments) text += concat(" ", as_one_word(argument));
  return std::string(trimmed(text));
}

namespace {

void parse_command_line(const Routine& routine, std::string_view program_name) {
  Status& status = routine.status();
  reset_values(sticml, cmfcml, logcml, loncml, stifil, cmdfil, logfil, pginfiles, pgoutfiles,
               pgotherwordscommandline);
  qvcommandline = qvcml();
  // Cut to its length, a longer line would lose its last words without a word said.
  if (qvcommandline.size() > longest_command_line) {
    routine.say(R"(\n \%\% The command line has %i characters. The most allowed is %i.)",
                qvcommandline.size(), longest_command_line);
    if (routine.failed()) return;
    return routine.fail("E-Command line too long");
  }

  const bool silent = CommandLineParser(routine, program_name).parse();
  if (status.failed()) return;
  command_line_log_pending = qvbas1::logcml || qvbas1::loncml;
  command_line_log_mode = qvbas1::loncml ? 'l' : 'b';
  // Until the LOG named here opens, the temporary LOG stands in for it, in its mode.
  if (temporary_log_mode(silent) == 'l') {
    if (qvlog().mode != 'b') return routine.internal_error("E-Unexpected TLOGCH");
    qvslog(true, qvlog().unit, 'l', status);
  }
  qvssil(silent);
}

}  // namespace

void qvpcml(std::string_view program_name, Status& status) {
  const Routine routine("QVPCML", status);
  // The line and its words are texts made here: a lack of memory for them is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] { parse_command_line(routine, program_name); });
}

}  // namespace yarv
