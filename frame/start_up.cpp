#include "frame/start_up.h"

#include <omp.h>

#include <algorithm>
#include <cfenv>
#include <fstream>
#include <string>
#include <vector>

#include "frame/allocation.h"
#include "frame/answers.h"
#include "frame/connection.h"
#include "frame/end_of_run.h"
#include "frame/file_names.h"
#include "frame/internal/settings_store.h"
#include "frame/log_file.h"
#include "frame/operating_system.h"
#include "frame/qvbas1.h"
#include "frame/random.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

// Every setting, the unit pool, the clock's origin and the arithmetic-problem state are given their start
// values here, before anything reads one of them; the order in which they are given therefore cannot show.
// The one-letter switches take theirs at once, as the store's initial state, rather than through each setter
// in turn.
void give_settings_their_start_values(std::string_view program_name, int version, Status& status) {
  settings::reset();
  qvspvi(version);
  qvsprn(program_name);
  qvscmp();
  qvstil('n') = qvstil('u') = {};
  int no_unit = 0;
  qvunit("begin", no_unit, status);

  nd_random_number::seed_random();
  // The start date is the day and year of the reading that is the origin of the elapsed time, not a conversion
  // of today's date text: the two cannot then fall on either side of midnight. A reading without a local date
  // leaves both at -1, as a date text that did not convert would.
  qvbas1::runstart = qvielaps();
  settings::integer(settings::start_day_number) = qvbas1::runstart.day_number;
  settings::integer(settings::start_year) = qvbas1::runstart.year;
  qvbas1::arithmeticproblemfatal = true;
  qvbas1::numberarithmeticproblemsfound = 0;
}

// How much the temporary LOG holds, while it takes the output.
std::int64_t temporary_log_size() {
  const Connection* log = qvlog().mode == temporary_log_mode() ? connection(qvlog().unit) : nullptr;
  return log == nullptr ? -1 : log->size();
}

// The temporary LOG while it takes the output alone (-lon, -los), with what it held when `said_before` was
// taken from temporary_log_size(); none otherwise.
Connection* log_alone(std::int64_t said_before) {
  const ModeAndUnit log = qvlog();
  return log.mode == 'l' && said_before >= 0 ? connection(log.unit) : nullptr;
}

// The lines that the LOG file took after its first `said_before` bytes, as far as memory allows (a lack of it
// ends the list). Each line of the LOG begins with the blank that terminal_line gives it, which is left out.
std::vector<std::string> lines_of(Connection& file, std::int64_t said_before) {
  std::vector<std::string> lines;
  file.flush();
  write_as_memory_allows([&] {
    std::ifstream said(file.path());
    said.seekg(said_before);
    for (std::string line; std::getline(said, line);)
      lines.push_back(line.substr(line.starts_with(' ') ? 1 : 0));
  });
  return lines;
}

// With -lon or -los the output has gone to the temporary LOG alone, and would stay there: the terminal gets
// what was said since its size was taken, and the rest of the run's output.
void show_why_log_failed(std::int64_t said_before, const Routine& routine) {
  Connection* file = log_alone(said_before);
  if (file == nullptr) return routine.trace();
  const ModeAndUnit log = qvlog();
  Status ignored;
  qvslog(false, log.unit, 'n', ignored);
  // The lines are shown as far as memory allows: a lack of it ends the showing, not the report of the LOG's
  // failure, whose trace line follows with the output back on the terminal.
  const std::vector<std::string> lines = lines_of(*file, said_before);
  write_as_memory_allows([&] {
    terminal_line(concat(" (The LOG file '", trimmed(qvbas1::logfil), "' could not be opened:)"));
    for (const std::string& line : lines) terminal_line(line);
  });
  qvssil(false);
  qvslog(true, log.unit, 'b', ignored);
  routine.trace();
}

void write_banner(const Routine& routine, std::string_view description) {
  Status& status = routine.status();
  // Two descriptions of the banner disagree: its three pieces are three calls of the formatter, or one line
  // that the formatter wraps at the output width. Three calls are made, as the formatter ends its lines at
  // the end of each: with this program's description the one line would break at the same two places, before
  // the sentence and before the release text, so the lines shown are the same.
  routine.say(R"(\n%t)", description);
  routine.say("  This program accesses some of the routines in the %s", "Morvane software release");
  routine.say(R"(%t\n)", relinf());
  if (!status.failed()) qvpncd(status);
  routine.say(" Compiler used: %t", concat(padded(qvccmp(), 6), qvccver().substr(0, 50)));
  if (!status.failed()) qv_echo_omp_info(status);
  if (!status.failed()) qveopsys(status);
}

}  // namespace

void qvstrt(std::string_view description, bool force_options, std::string_view program_name, int version,
            const BasicOptionsHandler& handler, Status& status) {
  const Routine routine("QVSTRT", status);
  status.clear();
  // The lines of start-up and of its banner are made on the heap: a lack of memory for one is this routine's
  // allocation failure, with its trace line, and not an end of the run past it. The routines it calls that
  // report one of their own do so first, under their names.
  with_work_arrays(routine, [&] {
    give_settings_their_start_values(program_name, version, status);
    // Without working exception flags a wrong result would pass for a right one.
    if (std::feclearexcept(FE_ALL_EXCEPT) != 0)
      return routine.fail("E-Unable to use the floating-point flags");
    qvtlog(description, status);
    if (routine.failed()) return;
    qvpcml(program_name, status);
    if (routine.failed()) return;
    // The options taken here always come from the command line, and the program never forces them, so their
    // selection is always applied at the end: qvcbop takes neither flag.
    if (force_options || qvbas1::sticml || qvbas1::logcml || qvbas1::loncml)
      qvcbop(description, handler, status);
    if (routine.failed()) return;
    write_banner(routine, description);
  });
  routine.trace();
}

void qvcbop(std::string_view description, const BasicOptionsHandler& handler, Status& status) {
  const Routine routine("QVCBOP", status);
  BasicOptions options{.bat = qvbas1::sticml || qvbas1::cmfcml};
  const auto select = [&](std::string_view code) {
    if (!status.failed()) routine.say(R"(%t\n)", handler.qvpbop('+', code, options, description, status));
  };

  // The lines and the handler's reply are made on the heap: a lack of memory for them is this routine's
  // allocation failure, with its trace line.
  with_work_arrays(routine, [&] {
    routine.say(R"(\n (Processing command line options.)\n)");
    // The LOG option is not selected here: a LOG named on the command line could name one of the run's input
    // files, and opening it now would empty that file. open_command_line_log opens it, and settles the
    // temporary LOG, once the input files are known; until then the temporary LOG holds everything.
    if (qvbas1::sticml) select("sti");
    if (!status.failed()) handler.qvsbop(options.bat, options.bpr, status);
  });
  routine.trace();
}

void open_command_line_log(std::string_view description, const BasicOptionsHandler& handler, bool keep_temporary,
                           Status& status) {
  // The LOG step of qvcbop, made later: its trace line is qvcbop's.
  const Routine routine("QVCBOP", status);
  if (!command_line_log_pending) return;
  command_line_log_pending = false;
  // Its name is given, so nothing is asked. A LOG that cannot be opened ends a batch run; an interactive run
  // goes on without it, unless it is a LOG-only run (-lon, -los, or the answer L to the question of the LOG
  // mode), which would then have shown nothing and kept nothing: that one ends too. The Stored-input mode is the
  // run's own by now: a run that the options screen has set to take its answers from a Stored-input file is in
  // batch too, and cannot be asked again either.
  BasicOptions options{.bat = qvbas1::sticml || qvbas1::cmfcml || command_line_log_mode == 'l',
                       .stored_input_mode = qvsti().mode};
  const std::int64_t said_before = temporary_log_size();
  // The reply and its line are made on the heap: a lack of memory for them is this routine's allocation
  // failure, with its trace line, and one that leaves the LOG unopened is shown as the LOG's failure.
  bool opened = false;
  with_work_arrays(routine, [&] {
    const std::string reply = handler.qvpbop('+', "log", options, description, status);
    if (status.failed()) return;
    opened = true;
    routine.say(R"(%t\n)", reply);
    if (routine.failed()) return;
    qvtlg(options.temporary_log, keep_temporary, status);
  });
  if (!opened && status.failed()) return show_why_log_failed(said_before, routine);
  routine.trace();
}

std::int64_t said_to_log_alone() {
  const std::int64_t said = temporary_log_size();
  return log_alone(said) ? said : -1;
}

std::vector<std::string> lines_log_alone_took(std::int64_t said_before) {
  Connection* file = log_alone(said_before);
  return file == nullptr ? std::vector<std::string>{} : lines_of(*file, said_before);
}

// The release text and the compiler's version come back as texts of their own length, not in a text of the
// caller's: a caller that keeps one in a field of its own pads or cuts it there.
std::string relinf() {
  const std::string digits = std::to_string(library_release);
  return concat("<Morvane Release ", digits.substr(0, 2), ".", digits.substr(2, 1), ".", digits.substr(3),
                "   October 2016>");
}

// The version text is kept to the 60 characters that it may have; the banner shows the first 50.
std::string qvccver() { return std::string(YARV_COMPILER_VERSION).substr(0, 60); }

void qvpncd(Status& status) {
  using namespace qvbas1;
  const Routine routine("QVPNCD", status);
  currentdirectoryknown = programfullpathnameknown = false;
  currentdirectory.clear();
  programfullpathname.clear();
  // The names and the lines are made on the heap: a lack of memory for them is this routine's allocation
  // failure, with its trace line. A name is known only once it is held whole.
  with_work_arrays(routine, [&] {
    // A directory too long to lead to any file name is not known: the run goes on without naming it.
    currentdirectory = qvjobs::qvgetcurrentdirectory(max_file_name_length).value_or("");
    currentdirectoryknown = !currentdirectory.empty();
    routine.say(
        currentdirectoryknown ? R"(\n Current directory is: %t\n)" : R"(\n Cannot find current directory.\n)",
        currentdirectory);
    if (routine.failed()) return;
    // So is a program path too long to be a file name: the Auxiliary files beside it are then named by the
    // Command file ("auxiliary files ="), as they could not be by the path.
    programfullpathname = qvjobs::qvgetprogrampathname().value_or("");
    if (programfullpathname.size() > max_file_name_length) programfullpathname.clear();
    programfullpathnameknown = !programfullpathname.empty();
    routine.say(programfullpathnameknown ? R"(\n Full path name of running EXE is: %t)"
                                         : R"(\n Cannot find full pathname of running EXE.)",
                programfullpathname);
  });
  routine.trace();
}

// The threads that a parallel region with the default number would have, found without starting one: OpenMP
// would keep those threads for the whole run, and cannot start them at all under a tight memory limit.
void qv_echo_omp_info(Status& status) {
  const Routine routine("QV_ECHO_OMP_INFO", status);
  const int threads = std::max(1, std::min(omp_get_max_threads(), omp_get_thread_limit()));
  // The line is made on the heap: a lack of memory for it is this routine's allocation failure.
  with_work_arrays(routine, [&] { qvto1(" OPENMP number of threads: %i", "", threads, status); });
  routine.trace();
}

std::string_view windows_name(int platform, int major, int minor) {
  struct Known {
    int platform, major, minor;
    std::string_view name;
  };
  static constexpr Known known[] = {
      {2, 3, 51, "Windows NT 3.51"}, {2, 4, 0, "Windows NT 4.0"},  {2, 5, 0, "Windows 2000"},
      {2, 5, 1, "Windows XP"},       {2, 5, 2, "Windows Server 2003"}, {2, 6, 0, "Windows Vista"},
      {2, 6, 1, "Windows 7"},        {2, 6, 2, "Windows 8"},       {2, 6, 3, "Windows 8.1"},
      {1, 4, 0, "Windows 95"},       {1, 4, 10, "Windows 98"},     {1, 4, 90, "Windows Me"}};
  if (platform == 2 && major == 6 && minor >= 4) return "a successor to Windows 8.1";
  for (const Known& k : known) {
    if (k.platform == platform && k.major == major && k.minor == minor) return k.name;
  }
  return {};
}

void qveopsys(Status& status) {
  const Routine routine("QVEOPSYS", status);
  const std::string_view system = qvwopsys();
  // The line is made on the heap: a lack of memory for it is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    if (system == "unix") {
      qvto(" Operating system is Unix", status);
    } else if (system == "windows") {
      // Never taken here, where the word is always "unix"; a version not had, or not in the table, prints
      // nothing.
      const std::optional<qvjobs::OsVersion> version = qvjobs::qvosversion();
      const std::string_view name =
          version ? windows_name(version->platform, version->major, version->minor) : "";
      if (!name.empty()) routine.say(" Operating system is %t", name);
    } else {
      routine.internal_error({"E-Unexpected OpSystem:", system});
    }
  });
  routine.trace();
}

}  // namespace yarv
