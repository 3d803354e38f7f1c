#include "frame/answers.h"

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/internal/answer_failures.h"
#include "frame/io_reports.h"
#include "frame/machine.h"
#include "frame/operating_system.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/state_reset.h"
#include "frame/stop_signals.h"
#include "frame/words.h"

namespace yarv {
namespace {

constexpr int longest_answer = 500;

std::array<InputPosition, 2> input_positions;
const StateReset state_reset{[] { input_positions = {}; }};

// A line that ends in CR LF (from a file written on Windows and given as the program's input) is the
// line without its CR, as for the lines of a Stored-input file (Connection::read_line): the CR belongs to
// the line's end, not to the answer, and is not refused as a control character.
int read_terminal_line(std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(terminal::input)) != '\n'; line += static_cast<char>(c)) {
    if (c != EOF) continue;
    const int error = std::ferror(terminal::input) ? (errno != 0 ? errno : EIO) : iostat::ok;
    std::clearerr(terminal::input);
    if (error != iostat::ok) return error;
    if (line.empty()) return iostat::end_of_file;
    break;
  }
  if (line.ends_with('\r')) line.pop_back();
  return iostat::ok;
}

// An incomplete Stored-input file has run out: answers now come from the terminal and are added to it.
void switch_to_terminal(const Routine& routine, int unit) {
  Status& status = routine.status();
  qvssti('n', 0, status);
  qvssif(true, unit);
  if (qvlog().mode != 'n') qvslog(true, qvlog().unit, 'b', status);
  if (!endseq(unit, "formatted", status)) {
    if (!status.failed()) routine.fail("E-ENDSEQ failed");
    return routine.trace();
  }
  qviefn(0, unit, "Finished reading incomplete Stored-input file", status);
  routine.say(R"(\n  Please respond to the previous prompt \xand to all that follow.\n%s)",
              "  Your answers will be added to this Stored-input file.");
  if (!status.failed()) qvcpmt(status);
  routine.trace();
}

void handle_failed_read(const Routine& routine, ModeAndUnit source, int result) {
  if (result != iostat::end_of_file) {
    routine.say(R"(\n Error reading your input.)");
    if (routine.failed()) return;
    // Mends an endless loop: a Stored-input file that cannot be read now, or a terminal whose read failed other
    // than by an interruption, will not do better at the next try, so even in recovery mode it is not asked
    // again. The reading then ends as after a read error in non-recovery mode, with the same status, although
    // the run is in recovery mode: that is the one status for a read error that is not asked again.
    if (!qvrec() || source.mode != 'n' || result != EINTR) return routine.fail(unexpected_input);
    routine.say(R"(\n Please input it again.)");
    return routine.trace();
  }
  if (source.mode == 'a') return switch_to_terminal(routine, source.unit);
  if (source.mode == 'n') {
    routine.say(R"(\n  **STOP since end of file reached during\n%s)",
                "    a read statement from default input unit *.");
  } else if (source.mode != 'u') {
    return routine.internal_error("E-Unexpected ISSTI");
  } else {
    routine.say(
        R"(\n  ** END OF FILE reached during a read from\n    the Stored-input file on unit number %i.)",
        source.unit);
  }
  if (!routine.failed()) routine.fail("E--END OF FILE DURING READ");
}

// Without a line, the report is of a Control-Z remembered from an earlier line.
void refuse_control_character(const Routine& routine, char mode, char character, int line_number,
                              int position, std::optional<std::string_view> cleaned_line) {
  const bool control_z = character == machine::ctrlz;
  const std::string_view where = !cleaned_line ? "." : control_z ? R"( \n%t)" : R"(\n%t)";
  routine.say(concat(R"(\n \%\% Found a )", control_z ? "Control-Z character" : "Control Character",
                     R"( in the %t\n   at character position %i in line %i)", where,
                     R"(\n   Please remove this character and try again.\n)"),
              mode == 'a' || mode == 'u' ? "Stored-input file" : "terminal data (or input file)", position,
              line_number, cleaned_line.value_or(""));
  if (control_z) {
    routine.say(
        R"([Having such a character before the end of the file will\x  confuse some compilers and editors.]\n)");
  } else {
    routine.say(R"(   [The offending character has ICHAR value %i.]\n)", static_cast<int>(character));
  }
  if (!routine.failed()) routine.fail("E-Control character in Stored-input file/terminal input");
}

// Tabs become blanks. The only other control character allowed is a Control-Z that ends the input.
void clean_line(const Routine& routine, char mode, std::string& line) {
  InputPosition& source = qvstil(mode);
  if (source.svech == machine::ctrlz && !is_blank(line)) {
    return refuse_control_character(routine, mode, source.svech, source.svelno, source.svecno, std::nullopt);
  }
  const CleanedText cleaned = qvrmcc(line, "\t", "");
  if (cleaned.count > 0) {
    const char character = line[cleaned.first_position - 1];
    if (character != machine::ctrlz || cleaned.first_position != zbsll(line)) {
      return refuse_control_character(routine, mode, character, source.svecur, cleaned.first_position,
                                      cleaned.text);
    }
    source = {character, source.svecur, cleaned.first_position, source.svecur};
  }
  line = cleaned.text;
}

// Answers are stored through the formatter, as they are echoed. A line longer than the file's lines, which only
// a line read whole (below) can be, is written as it stands: the formatter would wrap it into two answers.
void store_answer(const Routine& routine, int unit, const std::string& line) {
  Status& status = routine.status();
  const int width = qvwide(unit, status);
  if (routine.failed()) return;
  if (std::ssize(trimmed(line)) <= width) return routine.say_to('f', unit, "%t", line);
  const int written = write_line(unit, trimmed(line));
  if (written != iostat::ok) qvwerr(unit, written, status);
}

// Mends lost data: a line is taken whole, not to the first 512 characters of a read buffer, so that what lies
// beyond them makes the line too long (here, or for the number readers of a text unit) instead of being
// dropped without a word.
std::optional<std::string> read_interactive_line(const Routine& routine) {
  Status& status = routine.status();
  bool prompt = true;
  while (!status.failed()) {
    if (prompt) {
      qvcpmt(status);
      if (routine.failed()) break;
    }
    const ModeAndUnit source = qvsti();
    ++qvstil(source.mode).svecur;
    std::string line;
    const int result = source.mode == 'n' ? read_terminal_line(line) : read_line(source.unit, line);
    // A stop signal interrupts the wait for an answer (stop_signals.h): the run stops for it, and the read is
    // neither a bad answer nor asked again.
    if (result == EINTR && stop_signal_pending()) {
      stop_for_signal(routine);
      break;
    }
    // No memory for the buffer of the file's lines is this routine's lack of memory, not a line that cannot
    // be read: it is neither asked again nor said to be an error of the input.
    if (result == iostat::allocation_failed) {
      fail_allocation(routine);
      break;
    }
    if (result != iostat::ok) {
      handle_failed_read(routine, source, result);
      // After the switch to the terminal, the question is answered there without a new prompt.
      prompt = source.mode != 'a' || result != iostat::end_of_file;
      continue;
    }
    prompt = true;
    // A tab or a Control-Z at the end is read as a blank but still counts in the length of the answer.
    const int significant_length = zbsll(line);
    clean_line(routine, source.mode, line);
    if (status.failed()) break;
    line.resize(static_cast<std::size_t>(significant_length));
    routine.say("%t", line);
    if (const OptionalUnit store = qvsif(); store.on && !status.failed()) store_answer(routine, store.unit, line);
    if (!routine.failed()) return line;
  }
  return std::nullopt;
}

// Whole, like an interactive line (above), and for the same reason. Two descriptions disagree on what a
// failed read of a text unit says: one gives the number readers, at an end of file or a read error, the words
// of the free-form read ("End of file reached unexpectedly while reading ..."). We follow the line reader's
// own, one line for both, and in non-recovery mode the status of a bad answer; the free-form read keeps its
// own words.
std::optional<std::string> read_text_unit_line(const Routine& routine, int unit) {
  std::string line;
  const int result = read_line(unit, line);
  if (result == iostat::ok) return line;
  // As for an interactive line: a lack of memory for the file's buffer is not the end of the data.
  if (result == iostat::allocation_failed) {
    fail_allocation(routine);
    return std::nullopt;
  }
  routine.say(R"(\n Error reading from file.)");
  if (!routine.failed() && !qvrec()) routine.fail(unexpected_input);
  return std::nullopt;
}

std::optional<std::string> read_answer(const Routine& routine, int unit) {
  while (std::optional<std::string> line =
             unit == 0 ? read_interactive_line(routine) : read_text_unit_line(routine, unit)) {
    if (is_blank(*line)) return "";
    if (unit != 0) line->resize(trimmed(*line).size());
    const int length = qvisex(*line);
    if (length == 0) continue;
    if (unit != 0 || length <= longest_answer) return std::string(trimmed(*line));
    routine.say(R"(\n \%\% Problem reading input from terminal (or STI file).)"
                R"(\n  Maximum number of characters accepted is %i but)"
                R"(\n   input line has at least %i non-comment characters.\n)",
                longest_answer, length);
    if (!routine.failed()) routine.fail("E-Terminal input too long");
    break;
  }
  return std::nullopt;
}

}  // namespace

InputPosition& qvstil(char stored_input_mode) { return input_positions[stored_input_mode == 'n' ? 0 : 1]; }

// The line is read whole, so its room grows with it: a lack of memory for it is this routine's failure.
std::optional<std::string> qvinc2(int unit, Status& status) {
  const Routine routine("QVINC2", status);
  std::optional<std::string> answer;
  with_work_arrays(routine, [&] { answer = read_answer(routine, unit); });
  return answer;
}

// The answer is handed on, not copied, so that passing it needs no memory that could be refused.
std::string qvincs(Status& status) {
  std::optional<std::string> answer = qvinc2(0, status);
  const Routine routine("QVINCS", status);
  if (routine.failed()) return "";
  if (!answer) routine.internal_error("E-DONEOK problem");
  return answer ? std::move(*answer) : std::string();
}

// The answer is returned as one character, so its length is always 1 and there is no length to check.
char ansck(std::string_view choices, Status& status) {
  constexpr std::size_t most_choices_listed = 20;
  const Routine routine("ANSCK", status);
  for (;;) {
    const char answer = padded(qvincs(status), 1).front();
    if (routine.failed()) return ' ';
    for (const char candidate : {answer, chcs1(answer)}) {
      if (choices.find(candidate) != std::string_view::npos) return candidate;
    }
    routine.say(" Your choice '%t' is not one of those expected.", answer);
    // Two descriptions disagree on when the choices are listed: in recovery mode only, or in either mode. We
    // follow the reader's own, either mode: a batch run that stops here shows what it would have taken.
    if (choices.size() <= most_choices_listed) {
      std::string list;
      for (const char& choice : choices) list += right_aligned({&choice, 1}, 3);
      routine.say(R"( Your choice must be one of the following:\n%t)", list);
    }
    if (!ask_again(routine, "E-Unexpected choice in batch", "Please enter your choice again.")) return ' ';
  }
}

}  // namespace yarv
