#include "cmdfile/basic_options.h"

#include <algorithm>
#include <array>

#include "cmdfile/menus/log_start.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgdebg.h"

namespace yarv {

namespace {

// One selection or deselection. Each method returns the reply to the user.
class BasicOptionChange {
 public:
  BasicOptionChange(BasicOptions& options, StepwiseRoutine& routine) : options_(options), routine_(routine) {}

  std::string select(std::string_view code, std::string_view program_identification) {
    if (code == "sti" || code == "asi") return take_stored_input(code == "asi");
    if (code == "log") return open_log(program_identification);
    if (code == "sif") return store_inputs();
    if (code == "rpt") return open_report_file();
    if (code == "dro" || code == "dre") return choose_file_to_delete(code == "dro");
    if (code == "sh2") return set_version2_writing();
    if (code == "rh2") return report_version2_writing();
    return invalid_option();
  }

  std::string deselect(std::string_view code) {
    if (code == "sti") {
      refuse_when_stored_input(R"(\n Cannot turn off Stored-input file input.)");
      return "Not taking inputs from a Stored-input file";
    }
    if (code == "asi") {
      refuse_when_stored_input(R"(\n Cannot turn off adding to Stored-input file.)");
      return "Not adding to an incomplete Stored-input file";
    }
    if (code == "sif") return stop_storing_inputs();
    if (code == "log") return close_log();
    if (code == "rpt") return close_report_file();
    return invalid_option();
  }

 private:
  static bool log_on_command_line() { return qvbas1::logcml || qvbas1::loncml; }
  // 'l' with -lon, else 'b', unless the user has chosen another for that LOG before it opened.
  static char log_mode_of_command_line() { return command_line_log_mode; }

  std::string invalid_option() {
    if (cannot_ask_again(options_)) routine_.refuse(unexpected_input, R"(\n Invalid option)");
    return "Invalid option";
  }

  void refuse_when_stored_input(std::string_view message) {
    if (options_.stored_input_mode != 'n') routine_.refuse(unexpected_input, message);
  }

  std::string not_opened(std::string_view reply) {
    if (cannot_ask_again(options_)) routine_.fail(unexpected_input);
    return std::string(reply);
  }

  // Opens a text file on a new unit, asking for its name unless that is given; 0 when it is not opened. The
  // callers write their heading before the unit is taken: the pool fails only when it has no unit left, and
  // the heading then says which file could not be had.
  int open_text_file(std::string_view status_word, std::string& name, bool name_given,
                     std::string_view width = "") {
    int unit = routine_.call(new_unit, "");
    if (!width.empty()) routine_.call(qvunit, width, unit);
    if (open_named_or_asked(unit, status_word, name, name_given, routine_)) return unit;
    // A unit whose file did not open goes back to the pool in every case, a refusal in batch included: kept,
    // it would be lost to the run, since nothing else knows of it.
    routine_.call(free_unit, unit);
    return 0;
  }

  void enter_batch_mode() {
    options_.bat = true;
    qvsrec(false);
  }

  std::string take_stored_input(bool adding) {
    refuse_when_stored_input(" Input is already being taken from a Stored-input file.");
    if (!routine_.ok()) return {};
    // Settled first, because later answers come from the file.
    char log_mode = ' ';
    if (options_.log && !adding)
      log_mode = qvbas1::sticml ? log_mode_of_command_line() : ask_log_mode(routine_);

    const bool name_given = qvbas1::sticml && !adding;
    if (!qvbas1::sticml) routine_.say(R"(\n STORED-INPUT FILE TO USE)");
    if (name_given) routine_.say(R"(\n (Opening Stored-input file '%t'))", qvbas1::stifil);
    qvseci(false);
    const int unit = open_text_file(adding ? "wro" : "old", qvbas1::stifil, name_given, adding ? "w512" : "");
    // On again whatever came of the open, so that one that failed does not silence the creation information
    // of the files that the run opens later.
    qvseci(true);
    if (unit == 0) return not_opened("(Not taking inputs from a Stored-input file)");

    if (log_mode != ' ') routine_.call(set_log_mode, log_mode);
    if (adding) stop_storing_inputs();
    options_.stored_input_mode = adding ? 'a' : 'u';
    routine_.call(qvssti, options_.stored_input_mode, unit);
    enter_batch_mode();
    return adding ? "Adding to incomplete Stored-input file" : "Taking inputs from a Stored-input file";
  }

  char choose_log_mode() {
    const bool interactive = !cannot_ask_again(options_) && !options_.sif;
    if (interactive || log_on_command_line()) return log_mode_of_command_line();
    const bool recovery = qvrec();
    qvsrec(false);
    const char mode = ask_log_mode(routine_);
    qvsrec(recovery);
    return mode;
  }

  std::string open_log(std::string_view program_identification) {
    if (options_.log) {
      routine_.say(" There is already a log file in use.");
      // No reply: the menu shows only the message above, rather than repeat the reply of an earlier selection.
      return not_opened("");
    }
    const char mode = choose_log_mode();
    if (log_on_command_line()) {
      routine_.say(R"(\n (Opening log file '%t'))", qvbas1::logfil);
    } else {
      routine_.say(R"(\n FILE TO WRITE OUTPUT TO)");
    }
    const int unit = open_text_file("nwk", qvbas1::logfil, log_on_command_line());
    if (unit == 0) return not_opened("(Not sending output to a log file)");
    options_.log = true;
    start_log(unit, mode, options_.temporary_log, program_identification, routine_);
    return mode == 'b' ? "Sending output to a log file (and the terminal)"
                       : "Sending output just to a log file";
  }

  std::string close_log() {
    if (log_on_command_line()) return "Cannot turn off since -LOG or -LON was on command line";
    if (options_.log) {
      options_.log = false;
      const int unit = qvlog().unit;
      // The LOG is switched off before its file is closed, so that no line of the close (its own report of a
      // failure included) is sent to a file that is going.
      routine_.call(qvslog, false, 0, ' ');
      routine_.call(close_and_free, unit, "delete");
    }
    return "Not sending output to a log file";
  }

  std::string store_inputs() {
    routine_.say(R"(\n FILE TO STORE INPUTS ON)");
    std::string name;
    const int unit = open_text_file("nwk", name, false, "w512");
    if (unit == 0) return not_opened("(Not storing inputs on a file)");
    // The answers go on in the new file. The earlier one is closed and kept now, with what it holds,
    // rather than left open, its unit lost, until the end of the run.
    if (options_.sif) routine_.call(close_and_free, qvsif().unit, "keep");
    options_.sif = true;
    qvssif(true, unit);
    enter_batch_mode();
    routine_.call(qvtow, 'f', unit, 'a', R"(bat  !  This runs the program in "batch" mode)");
    return "Storing inputs on a file";
  }

  std::string stop_storing_inputs() {
    if (options_.sif) {
      options_.sif = false;
      routine_.call(close_and_free, qvsif().unit, "delete");
      // The unit goes back to the pool even when the close fails, so the run stops storing answers on it
      // whatever came of the close: the run's stop would otherwise name and close a unit given back.
      qvssif(false, 0);
    }
    return "Not storing inputs on a file";
  }

  // A report file, or a file to delete, that cannot be opened leaves the option off with its reply, in batch
  // too: unlike the Stored-input, SIF and LOG files, neither carries the run's answers or its output.
  std::string open_report_file() {
    if (qvrpt().on) return "Is already a report file open";
    routine_.say(R"(\n FILE TO WRITE REPORTS TO)");
    std::string name;
    const int unit = open_text_file("nwk", name, false, "w612");
    if (unit == 0) return "(Not writing a report file)";
    qvsrpt(true, unit);
    report_line("[Result]");
    // The library release integer is a positive constant of the build, so its line is always written; only the
    // program version integer needs the test.
    static_assert(library_release > 0);
    report_line("QVVer Large = " + qvaitc(library_release));
    if (qvpvi() > 0) report_line("PRVer Integer = " + qvaitc(qvpvi()));
    report_line(qvccmp());
    return "Writing a report file";
  }

  std::string close_report_file() {
    if (const OptionalUnit report = qvrpt(); report.on) {
      // Recorded as closed before it is closed, as the LOG is: a close that fails ends the run, whose end
      // would otherwise write its report lines to a unit whose file is gone.
      qvsrpt(false, 0);
      routine_.call(close_and_free, report.unit, "delete");
    }
    return "Not writing a Report file";
  }

  std::string choose_file_to_delete(bool if_ok) {
    FileToDelete file;
    routine_.call(qvdfro, if_ok ? "?o" : "?e", file);
    if (file.named) return if_ok ? "DRO already chosen" : "DRE already chosen";
    routine_.say(R"(\n FILE TO DELETE IF RUN OK)");
    file.unit = open_text_file("wro", file.name, false);
    if (file.unit == 0) return "(Could not open file to delete)";
    file.named = true;
    routine_.call(qvdfro, if_ok ? "so" : "se", file);
    return if_ok ? "Deleting specified file if run ok" : "Deleting specified file if run with error";
  }

  std::string set_version2_writing() {
    routine_.say(R"(\n Enter N if never write V2 arrays, \n%t \n%t)",
                 " enter A if always write V2 arrays, or",
                 " enter Y (the default) if write V2 arrays if needed.");
    const char answer = routine_.call(ansck, "nay ");
    if (routine_.ok()) qvbas1::writehav2char = answer == ' ' ? 'y' : answer;
    return std::string("Set WriteHAV2Char=") + qvbas1::writehav2char;
  }

  // The setting only ever holds "n", "a" or "y" (SH2 and the Command file store no other), so no other is met.
  static std::string report_version2_writing() {
    if (qvbas1::writehav2char == 'n') return "Never writing V2 header arrays";
    if (qvbas1::writehav2char == 'a') return "Always writing V2 header arrays";
    return "Only writing V2 header arrays if needed";
  }

  BasicOptions& options_;
  StepwiseRoutine& routine_;
};

std::string change_option(char sign, std::string_view code, BasicOptions& options,
                          std::string_view program_identification, StepwiseRoutine& routine) {
  if (sign != '+' && sign != '-') {
    routine.internal_error("E-Unexpcted ONOFF");
    return {};
  }
  const MenuSwitch switches[] = {
      {"bat", options.bat, true, "Running in batch", "Not running in batch"},
      {"bpr", options.bpr, true, "Brief prompts", "Full prompts"},
      {"klg", options.keep_temporary_log, true, "Keeping temporary log file",
       "Not keeping temporary log file"},
      {"whs", qvbas1::writesparseha, true, "Writing Header Arrays in sparse format",
       "Not writing Header Arrays in sparse format"},
      {"esh", qvbas1::echosparseheaderreadswrites, true, "Echoing sparse header reads and writes",
       "Not echoing sparse header reads and writes"},
  };
  if (const std::string_view reply = apply_switch(switches, code, sign == '+'); !reply.empty()) {
    return std::string(reply);
  }
  BasicOptionChange change(options, routine);
  return sign == '+' ? change.select(code, program_identification) : change.deselect(code);
}

void apply_selection(bool bat, bool bpr, StepwiseRoutine& routine) {
  if (bat) qvsrec(false);
  if (bpr) qvsfpr(false);
  zgdebg::reset();
  constexpr std::size_t release_number_offset = 17;
  report_line("Release = " + relinf().substr(release_number_offset));
  if (const ModeAndUnit stored = qvsti(); stored.mode != 'n') {
    routine.call(qvfnrp, stored.mode == 'u' ? "STI file" : "ASI file", stored.unit);
  }
}

}  // namespace

bool qvbop(std::string_view code) {
  static constexpr std::array codes = {"bat", "bpr", "asi", "sti", "sif", "log", "rpt",
                                       "klg", "dro", "dre", "sh2", "rh2", "whs", "esh"};
  return std::find(codes.begin(), codes.end(), trimmed(code)) != codes.end();
}

std::string qvpbop(char sign, std::string_view code, BasicOptions& options,
                   std::string_view program_identification, Status& status) {
  StepwiseRoutine routine("QVPBOP", status);
  std::string reply;
  // The reply, the names asked for and the lines written are texts of their own: a lack of memory for one is
  // this routine's allocation failure.
  routine.with_work_arrays(
      [&] { reply = change_option(sign, code, options, program_identification, routine); });
  return reply;
}

void qvsbop(bool bat, bool bpr, Status& status) {
  StepwiseRoutine routine("QVSBOP", status);
  // The release line is a text of its own: a lack of memory for it is this routine's allocation failure.
  routine.with_work_arrays([&] { apply_selection(bat, bpr, routine); });
}

}  // namespace yarv
