#include "frame/log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "frame/allocation.h"
#include "frame/clock.h"
#include "frame/connection.h"
#include "frame/file_names.h"
#include "frame/input_files.h"
#include "frame/io_reports.h"
#include "frame/messages.h"
#include "frame/open_close.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/start_up.h"
#include "frame/stop_watchdog.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

// A name of the temporary LOG in the directory (empty: the current one). Only losing a name to another run is
// worth another try.
bool open_under_free_name(int unit, const std::string& directory, std::string_view suffix, Status& status) {
  constexpr int most_tries = 200;
  std::string name;
  for (int tries = 0; tries < most_tries; ++tries) {
    if (directory.empty()) {
      name = qvtmn2(suffix, name);
    } else {
      // qvtmn2 looks for a free name in the current directory only. Here the numbers are tried in turn and the
      // opening itself tells a name that is taken; each try has a name of its own, so past 99 the pattern goes
      // on rather than falling back on the stem.
      const int number = tries + 1;
      name = (std::filesystem::path(directory) /
              concat(number < 10 ? "qvxx" : "qvx", std::to_string(number), suffix)).string();
    }
    // Made only under a name that is free ("tmp"), where "nwk" would replace a LOG that another run made under
    // that name after it was chosen.
    if (opseq2(unit, name, "tmp", "formatted", 0, status)) return true;
    if (oseq.oiostat != EEXIST) break;
  }
  return false;
}

// A servant (started as "<program> -servant<k>=<directory> ...") has its temporary LOG in its own directory
// from the start, so that nothing of it is left in its master's folder whenever it ends, even before it has
// read its command line: its master removes the directory with all that it holds. Empty for any other run,
// and when the directory is not there (the command line then says what is wrong).
std::string servant_directory() {
  if (qvbas1::arguments.empty()) return {};
  const std::string& word = qvbas1::arguments.front();
  constexpr std::string_view key = "-servant";
  const std::size_t value = key.size() + 2;
  if (word.size() <= value || lower_case(word.substr(0, key.size())) != key || word[key.size()] < '1' ||
      word[key.size()] > '3' || word[key.size() + 1] != '=') {
    return {};
  }
  const std::string directory(trimmed(std::string_view(word).substr(value)));
  std::error_code error;
  if (directory.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(directory, error))) {
    return {};
  }
  return directory;
}

// Whether the name is free, or holds a plain file that begins as every LOG file does (write_log_heading).
bool free_or_earlier_log(const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status facts = std::filesystem::symlink_status(name, error);
  if (facts.type() == std::filesystem::file_type::not_found) return true;
  if (error || facts.type() != std::filesystem::file_type::regular) return false;
  std::ifstream file(name);
  std::string line;
  for (int number = 1; number <= 2 && std::getline(file, line); ++number) {
    if (line.starts_with(" This Morvane log file was created")) return true;
  }
  return false;
}

}  // namespace

bool pending_log_may_take_output() {
  return command_line_log_pending && qvlog().mode == temporary_log_mode() &&
         (input_files_noted || free_or_earlier_log(std::string(trimmed(qvbas1::logfil))));
}

void open_pending_log_at_stop() {
  if (!command_line_log_pending) return;
  command_line_log_pending = false;
  if (qvlog().mode != temporary_log_mode()) return;
  const std::string name(trimmed(qvbas1::logfil));
  if (!input_files_noted && !free_or_earlier_log(name)) {
    terminal_line("");
    terminal_line(concat(" (Did not replace the file '", name, "' with the LOG, since it may be an input"));
    terminal_line("  of this run: the run stopped before its input files were known.)");
    return;
  }
  // A LOG that cannot be opened leaves the output in the temporary LOG, which the summary names.
  Status own;
  const int unit = new_unit("", own);
  if (own.failed()) return;
  if (!opseq2(unit, name, "nwk", "formatted", 0, own) || own.failed()) {
    Status ignored;
    free_unit(unit, ignored);
    return;
  }
  qvplog(unit, own);
}

void write_log_heading(int unit, std::string_view program, Status& status) {
  qvtog('f', unit,
        {R"(\n This Morvane log file was created %t by the program)",
         R"(\n  %t\n which accesses some of the routines in)", R"( the Morvane software release\n  %t\n)"},
        {qvtdc(), program, relinf()}, status);
}

char temporary_log_mode(bool silent) { return silent || command_line_log_mode == 'l' ? 'l' : 'b'; }

char temporary_log_mode() { return temporary_log_mode(qvsil()); }

void set_log_mode(char mode, Status& status) {
  if (command_line_log_pending) {
    command_line_log_mode = mode;
    mode = temporary_log_mode();
  }
  qvslog(true, qvlog().unit, mode, status);
}

namespace {

void make_temporary_log(const Routine& routine, std::string_view program) {
  Status& status = routine.status();
  int unit = 0;
  qvunit("new", unit, status);
  if (routine.failed()) return;
  const std::string suffix = qvsuf("log", status);
  if (routine.failed()) return;
  const std::string directory = servant_directory();
  qvsefo(false);
  // A name that cannot be opened is the opener's false result. It fails with a status of its own only for a
  // unit outside the pool or an opening word or form it does not know, none of which can be met here.
  bool opened = !directory.empty() && open_under_free_name(unit, directory, suffix, status);
  if (!opened && !status.failed()) opened = open_under_free_name(unit, "", suffix, status);
  if (!opened) {
    // The run cannot start without it, and the user can mend only what he is told: the directory and the
    // reason come first. Nothing can go to a LOG yet, so they go to the terminal alone.
    std::error_code unknown;
    const std::filesystem::path directory = std::filesystem::current_path(unknown);
    const std::string reason = oseq.ohaveios ? std::strerror(oseq.oiostat)
                               : oseq.omess == Oseq::cannot_write ? "cannot write to the file"
                                                                   : "reason unknown";
    terminal_line("");
    terminal_line(" %% Unable to create the temporary LOG file in the current directory");
    terminal_line(unknown ? concat("   (whose name cannot be found): ", reason, ".")
                          : concat("   '", directory.string(), "': ", reason, "."));
    terminal_line("   (The program writes its files there: run it in a directory you can write to.)");
    routine.fail("E-Unable to open temporary log file");
    // The echo goes back on as after a LOG that was made: only the LOG mode and its heading need the file.
    qvsefo(true);
    return;
  }
  qvsefo(true);
  qvslog(true, unit, 'b', status);
  write_log_heading(unit, program, status);
  routine.trace();
}

}  // namespace

void qvtlog(std::string_view program, Status& status) {
  const Routine routine("QVTLOG", status);
  // The names tried and the heading's texts take memory: a lack of it is this routine's allocation failure,
  // after which the echo of file openings is on again, as after a LOG that could not be made.
  try {
    make_temporary_log(routine, program);
  } catch (const std::bad_alloc&) {
    if (!routine.failed()) fail_allocation(routine);
    qvsefo(true);
  }
}

void move_temporary_log_into(std::string_view directory) {
  Connection* const log = qvlog().mode == 'n' ? nullptr : connection(qvlog().unit);
  if (log == nullptr) return;
  const std::filesystem::path name(log->path());
  std::error_code error;
  if (std::filesystem::equivalent(name.parent_path().empty() ? "." : name.parent_path(),
                                  std::string(trimmed(directory)), error)) {
    return;
  }
  if (log->move_to((std::filesystem::path(trimmed(directory)) / name.filename()).string()) == iostat::ok) {
    note_log_file(log->path());
  }
}

void qvplog(int unit, Status& status) {
  const Routine routine("QVPLOG", status);
  const ModeAndUnit temporary = qvlog();
  // 'l' in a silent run, else 'b'; and 'l' too while the temporary LOG stands in for a LOG named on the
  // command line that is to take the output alone, whose mode it has taken until that LOG opens.
  if (temporary.mode != temporary_log_mode()) return routine.internal_error("E-Unexpected TLOGCH");
  // The copy ends at this line, written only now: terminal and heading lines begin with a blank and never equal it.
  constexpr std::string_view end_marker = "$$$XYXYXY$$$";
  // A line that a file's buffer had no room to hold, here and in the copy below, is this routine's lack of
  // memory, not a write error that asks whether the disk is full.
  if (const int result = write_line(temporary.unit, end_marker); result == iostat::allocation_failed) {
    return fail_allocation(routine);
  } else if (result != iostat::ok) {
    qvwerr(temporary.unit, result, status);
    return routine.fail_as_reported();
  }
  qvrew(temporary.unit, status);
  if (routine.failed()) return;

  std::string line;
  int read_result = iostat::ok;
  int write_result = iostat::ok;
  // Each line is copied whole, however long: a line cut short would lose what the output said. Its room grows
  // with it, so a lack of memory for it is this routine's allocation failure, not a fault of the file.
  const auto read_next = [&] {
    try {
      read_result = read_line(temporary.unit, line);
    } catch (const std::bad_alloc&) {
      read_result = iostat::allocation_failed;
    }
    return read_result == iostat::ok;
  };
  while (read_next()) {
    if (trimmed(line) == end_marker) {
      // Nothing uses the temporary LOG's unit again, so it goes back to the pool rather than staying taken for
      // the rest of the run; and the LOG must not point at that closed unit, so it goes on in the new file at
      // once, in the same mode, until the caller sets the mode it was asked for.
      close_and_free(temporary.unit, "delete", status);
      qvslog(true, unit, temporary.mode, status);
      return routine.trace();
    }
    write_result = write_line(unit, is_blank(line) ? " " : trimmed(line));
    if (write_result != iostat::ok) break;
  }

  // The report goes to the end of the temporary LOG, which stays. Its lines are made on the heap: a lack of
  // memory for them is this routine's allocation failure, with its trace line.
  connection(temporary.unit)->seek(connection(temporary.unit)->size());
  with_work_arrays(routine, [&] {
    if (write_result == iostat::allocation_failed || read_result == iostat::allocation_failed) {
      return fail_allocation(routine);
    } else if (write_result != iostat::ok) {
      qvwerr(unit, write_result, status);
    } else if (read_result == iostat::end_of_file) {
      Status own;
      qvto2(R"(\n  **STOP since end of file reached during)", R"(\n    a read statement from unit number %i.)",
            " ", " ", temporary.unit, 0, own);
      status = "E--END OF FILE DURING READ";
    } else {
      Status own;
      qvto2(R"(\n  **STOP since error during read from unit number %i.)", R"(\n     (IOSTAT value is %i.))",
            " ", " ", temporary.unit, read_result, own);
      status = "E--READ ERROR";
    }
    routine.fail_as_reported();
  });
}

}  // namespace yarv
