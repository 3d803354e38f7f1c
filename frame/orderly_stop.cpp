#include <algorithm>
#include <new>

#include "frame/allocation.h"
#include "frame/arithmetic.h"
#include "frame/checks.h"
#include "frame/end_of_run.h"
#include "frame/internal/arithmetic_limits.h"
#include "frame/io_reports.h"
#include "frame/log_file.h"
#include "frame/messages.h"
#include "frame/number_edits.h"
#include "frame/open_close.h"
#include "frame/qvbas1.h"
#include "frame/repeated_warnings.h"
#include "frame/result_files.h"
#include "frame/routine.h"
#include "frame/run_lock.h"
#include "frame/run_settings.h"
#include "frame/unwind_check.h"

namespace yarv {
namespace {

constexpr std::size_t summary_width = 75;

// Memory refused to one step of the stop before the files to delete are settled is an error of that step,
// written into the status like any other error of the routines called here (an error already there stays);
// after them a refusal only loses lines (see qvstop). Either way the later steps still run, so that the
// standing files are closed and the run ends with its exit code, not by an exception past them. The report of
// the refusal is made in memory too: when that is refused as well, the status is set without it.
template <class Step>
void stop_step(Status& status, Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    if (status.failed()) return;
    try {
      fail_allocation(Routine("QVSTOP", status));
    } catch (const std::bad_alloc&) {
      if (!status.failed()) status = insufficient_memory;
    }
  }
}

void report_raised_flags(Status& status) {
  const std::string problem = qvaprb(true);
  if (problem.empty()) return;
  const bool fatal = qvbas1::arithmeticproblemfatal;
  terminal_line(concat(fatal ? "%%" : "%%WARNING.", " Have encountered the arithmetic problem:"));
  if (!status.failed()) status = fatal ? "E-Arithmetic problem" : "W-Arithmetic problem";
  terminal_line(problem);
}

void report_arithmetic_warnings(Status& status) {
  const int count = qvbas1::numberarithmeticproblemsfound;
  if (qvbas1::arithmeticproblemfatal || count <= 0) return;
  terminal_line("");
  terminal_line(
      concat(" %%WARNING. There have been ", edit_i(count, count < 10000 ? 4 : 9), " arithmetic problems."));
  const bool all_shown = count <= most_arithmetic_problems_shown;
  terminal_line(
      concat(R"( Search for "arithmetic problem" in your LOG file)", all_shown ? " to see them." : ""));
  if (!all_shown)
    terminal_line(concat("  to see the first ", edit_i(most_arithmetic_problems_shown, 5), " of these."));
  if (status.failed()) return;
  count_warning();
  status = "W-Have been arithmetic problems";
}

void close_stored_input(Status& status) {
  if (const ModeAndUnit stored = qvsti(); stored.mode != 'n') clseq(stored.unit, "keep", status);
}

void close_stored_answers(Status& status) {
  if (const OptionalUnit storing = qvsif(); storing.on) {
    qviefn(0, storing.unit, "Inputs are stored on file", status);
    clseq(storing.unit, "keep", status);
  }
}

// The file goes or stays by the status as the step begins. The results have taken their names by then, so it
// is the status the run ends with unless a later closing step fails on its own (a file that cannot be closed,
// say; see qvstop). The name and the lines are made in memory: a refusal of one loses what is left of them,
// and the file is closed, and goes or stays, all the same.
void settle_file_to_delete(bool if_ok, Status& status) {
  const bool remove = if_ok != status.failed();
  FileToDelete file;
  write_as_memory_allows([&] {
    qvdfro(if_ok ? "?o" : "?e", file, status);
    if (!file.named || !remove) return;
    terminal_line("");
    terminal_line(concat("(Ran ", if_ok ? "ok" : "with error", " so deleting specified file)"));
    terminal_line(concat("(Specified file is ", file.name));
  });
  if (file.named) clseq(file.unit, remove ? "delete" : "keep", status);
}

// Mends partial or empty results left under their names by a failed run, and the loss of the earlier run's
// files of those names: the results take their names only when the run has done all that it was asked; what
// is not finished goes.
// Results written in full by a run that fails for what they may hold take their names too; a result that
// cannot then take its name is reported under its temporary name, and the run's own error stays.
void settle_result_files(Status& status) {
  if (status.failed() && results_kept_despite_failure()) {
    Status own;
    commit_result_files(own);
  }
  if (!status.failed()) commit_result_files(status);
  if (status.failed()) discard_result_files();
}

// LOG only: the closing summary also goes to the terminal, unless the run is silent.
void show_summary_on_terminal(Status& status) {
  if (qvlog().mode == 'l' && !qvsil()) qvslog(true, qvlog().unit, 'b', status);
}

// Both lines are given as the terminal layout has them (one more leading blank), so that writing them asks
// for no memory: the line that tells the outcome is always shown.
void write_completion_line(const Status& status) {
  terminal_line_laid_out("  ");
  terminal_line_laid_out(status.failed() ? "  (The program terminated with an error.)"
                                         : "  (The program has completed without error.)");
}

void write_warning_lines(const Status& status) {
  const int warnings = qvwrn("hm");
  if (warnings <= 0) return;
  // A count too large for its field cannot make the line.
  const std::string count = edit_i(warnings, 9);
  terminal_line(count.starts_with('*') ? " (There have been warnings.)"
                                       : concat(" (There were ", count, " warnings.)"));
  terminal_line(" (If you have a LOG file, search for '%%W' to see them.)");
  if (!status.warned()) return;
  const std::string_view text = status.text();
  const std::string_view warning = text.substr(std::min<std::size_t>(2, text.size()));
  terminal_line(" (The last was:");
  terminal_line(concat("  '", warning, "')").substr(0, summary_width));
}

void write_elapsed_time(Status& status) {
  // Two routines' descriptions differ on the report file here: the stop's account has nothing between the
  // lines of the end of the run and its closing lines, while this elapsed-time report also writes the seconds
  // there ("TotalElapsedSeconds = "). We keep that line: it is the report's one figure of the run's length.
  qvrelaps({" Total elapsed time is:"}, qvbas1::runstart, status);
  terminal_line("");
}

void close_log(Status& status) {
  const ModeAndUnit log = qvlog();
  if (log.mode == 'n') return;
  qvslog(false, 0, 'n', status);
  // The last lines are made in memory: after the completion line a refusal of one loses the lines it was for
  // (see qvstop), and the LOG is closed all the same.
  write_as_memory_allows([&] {
    if (!qvsil()) qviefn(0, log.unit, "Output has also been written to log file", status);
    qvtowe('f', log.unit, 'x', "");
    // The date and time are of fixed width, so the cut takes nothing from the line as it is.
    qvtowe('f', log.unit, 'x', concat(" This run ended ", qvtdc()).substr(0, summary_width));
  });
  clseq(log.unit, "keep", status);
}

void close_report(Status& status) {
  using namespace qvbas1;
  const OptionalUnit report = qvrpt();
  if (!report.on) return;
  const auto fact = [](std::string_view label, bool value) {
    report_line(concat(label, value ? " = yes" : " = no"));
  };
  // The status lines are the ones that a calling script reads: memory refused to the lines before them does
  // not keep them out, and the report is closed in any case. A refusal loses the lines it was for and leaves
  // the status as the completion line told it (see qvstop).
  write_as_memory_allows([&] {
    fact("Full path name of EXE known", programfullpathnameknown);
    if (programfullpathnameknown) report_line(concat("Full path name of EXE = ", programfullpathname));
    fact("Current directory known", currentdirectoryknown);
    if (currentdirectoryknown) report_line(concat("CurrentDirectory = ", currentdirectory));
    fact("Internal error", qvinternalerroroccurred);
  });
  write_as_memory_allows([&] {
    report_line(status.failed() ? "Status = error" : "Status = ok");
    if (status.failed()) report_line(concat("Error = ", status.text()));
  });
  clseq(report.unit, "keep", status);
}

int exit_code(const Status& status) {
  if (qvbas1::qvinternalerroroccurred) return 4;
  if (status.text().starts_with("E2")) return 2;
  return status.failed() ? 1 : 0;
}

}  // namespace

void qvstop(Status& status) {
  qvsstp(true);
  const auto step = [&status](auto action) { stop_step(status, [&] { action(status); }); };
  step([](Status& status) {
    char unused = ' ';
    qvdphs("m", unused, unused, 0, status);
  });
  step(report_raised_flags);
  step(report_arithmetic_warnings);
  step(close_stored_input);
  step(close_stored_answers);
  // A LOG named on the command line waits until the run's inputs are known, so that it replaces none of them;
  // a run that stops before then would otherwise lose its output with the temporary LOG. The report file names
  // the LOG that then holds the output: the temporary one is gone once copied.
  step([](Status& status) {
    if (!command_line_log_pending) return;
    open_pending_log_at_stop();
    qvlfrp(status);
  });
  // The results take their names before the files to delete are settled: a result that cannot take its name
  // makes the run's end an error, and it is the status the run ends with that decides which of those files
  // goes, as it decides the completion line, the report's status line and the exit code.
  step(settle_result_files);
  // The file to delete that goes cannot come back, and the completion line, the exit code and the report's
  // status line must say what its going said: from here on memory refused to a line loses that line (and
  // what is left of its step), whether it goes up or a routine reports it as its own lack of memory, but is
  // no error of the run. Any other error of the closing steps is still written into the status, as in every
  // step of the stop, and decides only the steps after it: a close that fails once a file to delete has gone
  // still makes the run's end an error.
  const auto closing = [&status](auto action) {
    Status own = status;
    write_as_memory_allows([&] { action(own); });
    if (status.failed() || !lacks_memory(own)) status = own;
  };
  closing([](Status& status) { settle_file_to_delete(true, status); });
  closing([](Status& status) { settle_file_to_delete(false, status); });
  closing(show_summary_on_terminal);
  // Warnings that a modeller must not miss (such as values of a file left unread, or a failed range test that
  // only warns) are said again here, where the summary draws the eye, since the lines of a long run bury them
  // where they arose. They go where the summary goes, so they come after the LOG mode is settled; they have a
  // status of their own and change neither the run's status nor its count of warnings.
  closing([](Status&) { write_repeated_warnings(); });
  closing(write_completion_line);
  closing(write_warning_lines);
  closing(write_elapsed_time);
  closing(close_log);
  closing(close_report);
  // The locks go, with the lock files that the run made, so that a run that ended in order leaves none that
  // the next run would take for those of a run that was killed.
  closing([](Status&) { release_run_lock(); });
  note_orderly_stop();
  throw OrderlyStop{exit_code(status)};
}

}  // namespace yarv
