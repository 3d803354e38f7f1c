#include "frame/internal/settings_store.h"
#include <algorithm>
#include <cfenv>
#include <filesystem>
#include <functional>
#include <numeric>
#include <tuple>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "frame/operating_system.h"
#include "frame/start_up.h"

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Arguments = std::vector<std::string>;

class StartAndStop : public RunTest {
 protected:
  void start(Arguments arguments) {
    reset_all_state();
    handled.clear();
    qvbas1::arguments = std::move(arguments);
    qvbas1::pgmaxotherwordscommandline = 2;
    const BasicOptionsHandler handler{
        [&](char, std::string_view code, BasicOptions&, std::string_view, Status&) {
          return handled.emplace_back(code);
        },
        [&](bool bat, bool, Status&) { handled.push_back(bat ? "batch" : "interactive"); }};
    qvstrt("<test program>", false, "ZGPROG", 41000, handler, status);
  }

  int stop() {
    try {
      qvstop(status);
    } catch (const OrderlyStop& stop) {
      return stop.exit_code;
    }
  }

  std::vector<std::string> handled;
};

TEST_F(StartAndStop, CommandLineResults) {
  start({"-STI", "a b.sti", "-log", "#sti-x.log", "-p1=\"a b\"", "-stix"});
  EXPECT_EQ(qvbas1::stifil, "a b.sti");
  EXPECT_EQ(qvbas1::logfil, "a b-x.log");
  EXPECT_THAT(qvbas1::pgotherwordscommandline, ElementsAre("-p1=a b", "-stix"));
  EXPECT_THAT(handled, ElementsAre("sti", "batch"));  // the LOG waits for the inputs
  EXPECT_TRUE(command_line_log_pending);
  EXPECT_THAT(take_terminal(), HasSubstr(" LenThisWord for word '-p1=a b' is 7 [2]\n"));

  start({"-cmf", "job.cmf", "-los", "%CMF"});
  EXPECT_EQ(qvbas1::logfil, "job.log");
  EXPECT_TRUE(qvsil() && qvbas1::loncml);
  EXPECT_EQ(qvlog().mode, 'l');

  start({"-cmf", "job.cmf", "-p2=x y"});
  EXPECT_THAT(qvbas1::pgotherwordscommandline, ElementsAre("-p2=x y"));
  EXPECT_THAT(handled, ElementsAre());

  start({"-cmf", "a\tb.cmf", "-log", "", "data.har"});
  EXPECT_EQ(qvbas1::cmdfil, "a\tb.cmf");
  EXPECT_TRUE(is_blank(qvbas1::logfil)) << qvbas1::logfil;

  // Elsewhere an empty or blank argument is no word at all: it neither counts nor is reported.
  take_terminal();
  start({"", "-cmf", "job.cmf", " ", "-p1=a", "", "-p2=x", "  "});
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(qvbas1::cmdfil, "job.cmf");
  EXPECT_THAT(qvbas1::pgotherwordscommandline, ElementsAre("-p1=a", "-p2=x"));
  EXPECT_THAT(take_terminal(), Not(HasSubstr("OrigWord")));
}

TEST_F(StartAndStop, CommandLineRefusals) {
  const std::pair<Arguments, const char*> cases[] = {
      {{"-cmf"}, "E-File name missing on command line"},
      {{"-lon", "x", "-los", "y"}, "E-Repeated key on command line"},
      {{"-log", "a", "-lon", "b"}, "E-log and lon both on command line"},
      {{"-cmf", "a", "-sti", "b"}, "E-sti and cmf both on command line"},
      {{"-log", "%sti", "-sti", "a"}, "E-Need \"-sti\" first"},
      {{"-in=x"}, "E-No -in=<filename> allowed on the Command line here"},
      {{"a", "b", "c"}, "E-Too many extra words on the Command line"},
      {{"-p1=\"a", "b"}, "E-Did not find matching \" after -p1=\"a"},
      {{"-cmf", std::string(513, 'n')}, "E-Word too long on the command line"},
      // A name that is too long is refused only after the key itself has been accepted.
      {{"-sti", "a", "-sti", std::string(513, 'n')}, "E-Repeated key on command line"},
      {{"-sti", "a", "-cmf", std::string(513, 'n')}, "E-sti and cmf both on command line"},
      {{std::string(512, 'a'), std::string(512, 'b')}, "E-Command line too long"}};
  for (const auto& [arguments, reason] : cases) {
    start(arguments);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(stop(), 1);
  }
}

// Each refusal says first what it found on the command line.
TEST_F(StartAndStop, CommandLineRefusalsSayWhatTheyFound) {
  const struct {
    Arguments arguments;
    std::string_view reason, message;
  } cases[] = {
      {{"-lon", "x.log", "-los", "y.log"}, "E-Repeated key on command line",
       R"(%% "-lon" appears twice on the command line.)"},
      {{"-sti", "a", "-STI", "b"}, "E-Repeated key on command line",
       R"(%% "-sti" appears twice on the command line.)"},
      {{"-lon", "a", "-log", "b"}, "E-log and lon both on command line",
       R"(%% Both "-log" and "-lon" appear on the command line.)"},
      {{"-sti", "a", "-cmf", "b"}, "E-sti and cmf both on command line",
       R"(%% Both "-sti" and "-cmf" appear on the command line.)"},
      {{"-log", "#CMF.txt"}, R"(E-Need "-cmf" first)",
       R"(%% "-log #CMF.txt" can only appear after "-cmf" part of the command line.)"},
      {{"-lon", "%sti"}, R"(E-Need "-sti" first)",
       R"(%% "-log %sti" can only appear after "-sti" part of the command line.)"},
      {{"-In=x"}, "E-No -in=<filename> allowed on the Command line here", "%% Found -In=x on the Command line"},
      {{"-out=y"}, "E-No -out=<filename> allowed on the Command line here", "%% Found -out=y on the Command line"},
      {{"a", "b", "c"}, "E-Too many extra words on the Command line", "%% Found c on the Command line"},
      {{"-p1=\"a"}, "E-Did not find matching \" after -p1=\"a",
       R"(%% Processing command line. Did not find matching " after -p1="a.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    take_terminal();
    start(c.arguments);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_THAT(take_terminal(), HasSubstr(concat(" ", c.message, "\n")));
    EXPECT_EQ(stop(), 1);
  }
}

// Without words the command line leaves the run as it was: not silent, nothing named, no basic option.
TEST_F(StartAndStop, AnEmptyCommandLineNamesNothing) {
  start({});
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_FALSE(qvsil());
  EXPECT_FALSE(qvbas1::sticml || qvbas1::cmfcml || qvbas1::logcml || qvbas1::loncml);
  EXPECT_TRUE(qvbas1::pgotherwordscommandline.empty());
  EXPECT_THAT(handled, ElementsAre());
  EXPECT_EQ(qvlog().mode, 'b');
}

// The command-line options are processed at start-up after a Stored-input or LOG file, never after a Command
// file alone; a named LOG is opened later, once the run's input files are known.
TEST_F(StartAndStop, OptionsAreProcessedAfterAStoredInputOrLogFileOnly) {
  const std::pair<Arguments, std::vector<std::string>> cases[] = {
      {{"-sti", "a.sti"}, {"sti", "batch"}}, {{"-log", "a.log"}, {"interactive"}},
      {{"-lon", "a.log"}, {"interactive"}},  {{"-los", "a.log"}, {"interactive"}},
      {{"-cmf", "a.cmf"}, {}}};
  for (const auto& [arguments, replies] : cases) {
    SCOPED_TRACE(arguments.front());
    take_terminal();
    start(arguments);
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(handled, replies);
    // After -lon and -los the output goes to the LOG alone.
    const bool log_only = arguments.front() == "-lon" || arguments.front() == "-los";
    if (!log_only) {
      EXPECT_EQ(take_terminal().find("(Processing command line options.)") != std::string::npos, !replies.empty());
    }
    EXPECT_EQ(command_line_log_pending, arguments.front() != "-sti" && arguments.front() != "-cmf");
  }
}

// A LOG-only run whose LOG cannot be opened shows on the terminal what it had said, as far as memory allows:
// a lack of memory while showing it still leaves the output on the terminal and the failure traced as the
// LOG's. Every allocation of the showing is refused in turn (the buffer of the file read back among them).
TEST_F(StartAndStop, ALackOfMemoryWhileShowingWhyTheLogFailedLeavesTheOutputOnTheTerminal) {
  const BasicOptionsHandler failing{[](char, std::string_view, BasicOptions&, std::string_view, Status& own) {
                                      own = "E-Unable to open the LOG";
                                      return std::string();
                                    },
                                    [](bool, bool, Status&) {}};
  std::vector<std::size_t> sizes(512);
  std::iota(sizes.begin(), sizes.end(), 1);
  sizes.insert(sizes.end(), {1024, 4096, 8192});
  int refused = 0;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    start({"-lon", "x.log"});
    ASSERT_TRUE(status.blank()) << status.text();
    ASSERT_EQ(qvlog().mode, 'l');
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { open_command_line_log("<test program>", failing, false, status); });
    const std::string said = take_terminal();
    EXPECT_EQ(status.text(), "E-Unable to open the LOG");
    EXPECT_EQ(qvlog().mode, 'b');
    EXPECT_FALSE(qvsil());
    if (!refusal.used) continue;
    ++refused;
    if (!refusal.thrown) {
      EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: QVCBOP)"));
    }
  }
  EXPECT_GT(refused, 0);
  status.clear();
}

// The key that waits for its file name is named in lower case, and -los as the -lon that it is.
TEST_F(StartAndStop, AMissingFileNameNamesItsKey) {
  const std::pair<Arguments, const char*> cases[] = {
      {{"-STI"}, "Expected a file name to follow '-sti' on the command line."},
      {{"-Log"}, "Expected a file name to follow '-log' on the command line."},
      {{"-los"}, "Expected a file name to follow '-lon' on the command line."},
      {{"-LOS"}, "Expected a file name to follow '-lon' on the command line."}};
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments.front());
    take_terminal();
    start(arguments);
    EXPECT_EQ(status.text(), "E-File name missing on command line");
    EXPECT_THAT(take_terminal(), HasSubstr(concat("%% ", message, "\n")));
    EXPECT_EQ(stop(), 1);
  }
}

TEST_F(StartAndStop, CommandFileOnlyForProgramsThatReadOne) {
  qvbas1::arguments = {"-cmf", "job.cmf"};
  qvpcml("OTHER", status);
  EXPECT_EQ(status.text(), R"(E-"-cmf" not allowed here on command line)");
  EXPECT_FALSE(qvbas1::cmfcml);
  EXPECT_TRUE(is_blank(qvbas1::cmdfil));
  EXPECT_THAT(terminal(), HasSubstr(R"(%% "-cmf" cannot appear on the command line with this program.)"));
}

// Each report of the banner that cannot be written returns through its own trace line.
TEST_F(StartAndStop, BannerReportsThatCannotBeWrittenNameThemselves) {
  const std::pair<void (*)(Status&), std::vector<std::string>> cases[] = {
      {qvpncd, {"QVTOW", "QVTOG", "QVPNCD"}},
      {qv_echo_omp_info, {"QVTOW", "QVTOG", "QVTO1", "QV_ECHO_OMP_INFO"}},
      {qveopsys, {"QVTOW", "QVTOG", "QVTO", "QVEOPSYS"}}};
  for (const auto& [report, routines] : cases) {
    SCOPED_TRACE(routines.back());
    reset_all_state();
    status.clear();
    take_terminal();
    // A LOG open for reading only cannot take the report's line.
    const std::string log = concat(routines.back(), ".log");
    open_unit(log, "new");
    qvslog(true, open_unit(log, "old"), 'b', status);
    report(status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(traced_routines(take_terminal()), routines);
  }
}

// The report of the directory and path ends at a line it cannot write: the path is then not asked for, and
// stays unknown, as the stop that follows reports it.
TEST_F(StartAndStop, ADirectoryLineThatCannotBeWrittenEndsTheReportBeforeThePath) {
  const std::string log = "directory.log";
  open_unit(log, "new");
  qvslog(true, open_unit(log, "old"), 'b', status);
  take_terminal();
  qvpncd(status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(traced_routines(take_terminal()), (std::vector<std::string>{"QVTOW", "QVTOG", "QVPNCD"}));
  EXPECT_TRUE(qvbas1::currentdirectoryknown);
  EXPECT_FALSE(qvbas1::programfullpathnameknown);
  EXPECT_TRUE(qvbas1::programfullpathname.empty());
}

// Start-up and each report of its banner make their lines on the heap: a lack of memory for any of them is
// the failure of the routine that asked, reported with its trace line, and nothing leaves the call before its
// status holds the error.
TEST_F(StartAndStop, MemoryRefusedAtStartUpIsTheFailureOfTheRoutineThatAsked) {
  const auto remove_temporary_log = [] {
    Status closing;
    if (qvlog().mode != 'n' && connection(qvlog().unit)) close_and_free(qvlog().unit, "delete", closing);
  };
  const BasicOptionsHandler handler{
      [](char, std::string_view code, BasicOptions&, std::string_view, Status&) { return std::string(code); },
      [](bool, bool, Status&) {}};
  const auto start_up = [&](Status& s) { qvstrt("<test program>", false, "ZGPROG", 41000, handler, s); };
  const struct {
    const char* routine;
    Arguments arguments;
    std::function<void(Status&)> call;
  } cases[] = {{"QVSTRT", {}, start_up},
               {"QVSTRT", {"-sti", "a.sti"}, start_up},
               {"QVPNCD", {}, qvpncd},
               {"QV_ECHO_OMP_INFO", {}, qv_echo_omp_info},
               {"QVEOPSYS", {}, qveopsys}};
  for (const auto& each : cases) {
    int failed = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      SCOPED_TRACE(::testing::PrintToString(std::tuple(each.routine, each.arguments, size)));
      reset_all_state();
      status.clear();
      qvbas1::arguments = each.arguments;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { each.call(status); });
      const std::string said = take_terminal();
      remove_temporary_log();
      if (!refusal.used) continue;
      EXPECT_TRUE(!refusal.thrown || status.failed()) << said;
      if (refusal.thrown || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", each.routine, ")")), 1) << said;
    }
    EXPECT_GT(failed, 0) << each.routine;
  }
}

TEST_F(StartAndStop, TemporaryLogNeverTakesAnExistingName) {
  write_file("qvxxx.log", "keep");
  for (int n = 1; n <= 99; ++n)
    write_file(concat(n < 10 ? "qvxx" : "qvx", std::to_string(n), ".log"), "keep");
  start({});
  EXPECT_EQ(list_directory().size(), 101u);
  bool temporary = true;
  qvtlg(temporary, false, status);
  EXPECT_EQ(qvlog().mode, 'n');
  EXPECT_EQ(list_directory().size(), 100u);
  for (const std::string& name : list_directory()) EXPECT_EQ(read_file(name), "keep");
}

// Settling the temporary LOG: it is kept as the run's LOG or deleted with the LOG switched off, only while it
// is in use, and only in the mode that the run gives it (LOG only in a silent run); the report file names the
// LOG that is left.
TEST_F(StartAndStop, TemporaryLogIsSettledOnceInTheModeOfTheRun) {
  const struct {
    bool temporary, keep, silent;
    char mode;
    const char* status;
    bool file_left;
  } cases[] = {{false, false, false, 'b', "", true},
               {true, false, false, 'b', "", false},
               {true, true, false, 'b', "", true},
               {true, false, true, 'l', "", false},
               {true, false, true, 'b', "E-Unexpected TLOGCH", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(c.temporary, c.keep, c.silent, c.mode)));
    start({});
    ASSERT_TRUE(status.blank()) << status.text();
    const int log = qvlog().unit;
    const std::string name = connection(log)->path();
    qvssil(c.silent);
    qvslog(true, log, c.mode, status);
    const int report = open_unit("report.txt", "new");
    qvsrpt(true, report);
    take_terminal();
    bool temporary = c.temporary;
    qvtlg(temporary, c.keep, status);
    EXPECT_EQ(status.text(), c.status);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, status.failed());
    EXPECT_EQ(temporary, c.temporary && status.failed());
    EXPECT_EQ(file_exists(name), c.file_left);
    EXPECT_EQ(qvlog().mode, c.file_left ? c.mode : 'n');
    EXPECT_EQ(occurrences(take_terminal(), "(ERROR RETURN FROM ROUTINE: QVTLG)"), status.failed() ? 1 : 0);
    Status closing;
    close_and_free(report, "keep", closing);
    const std::string reported = read_file("report.txt");
    EXPECT_EQ(reported, c.file_left && !status.failed() ? concat("Log file = ", name, "\n") : "") << reported;
  }
}

// The first free number names the temporary LOG, and file openings are echoed once it is open, whatever the
// setting was before.
TEST_F(StartAndStop, TemporaryLogTakesTheFirstFreeNumberAndLeavesOpeningsEchoed) {
  write_file("qvxx1.log", "keep");
  qvsefo(false);
  qvtlog("program", status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(qvefo());
  EXPECT_EQ(qvlog().mode, 'b');
  EXPECT_EQ(connection(qvlog().unit)->path(), "qvxx2.log");
  EXPECT_EQ(read_file("qvxx1.log"), "keep");
}

TEST_F(StartAndStop, UnusableDirectoryFailsAtOnce) {
  std::filesystem::remove(directory());
  start({});
  EXPECT_EQ(status.text(), "E-Unable to open temporary log file");
}

// The echo of file openings, off while the temporary LOG is being made, is on again when it cannot be made.
TEST_F(StartAndStop, TemporaryLogThatCannotBeMadeLeavesOpeningsEchoed) {
  std::filesystem::remove(directory());
  take_terminal();
  qvtlog("program", status);
  EXPECT_EQ(status.text(), "E-Unable to open temporary log file");
  EXPECT_TRUE(qvefo());
  EXPECT_EQ(qvlog().mode, 'n');
  EXPECT_EQ(occurrences(take_terminal(), "(ERROR RETURN FROM ROUTINE: QVTLOG)"), 1);
}

// The temporary LOG's unit comes from the pool through qvunit, whose trace line follows the pool's when the
// pool has none left.
TEST_F(StartAndStop, TemporaryLogWithoutAUnitLeftIsTracedThroughThePool) {
  for (int unit = first_unit; unit <= last_unit; ++unit) new_unit("", status);
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  qvtlog("program", status);
  EXPECT_EQ(status.text(), "E - No unit numbers left");
  EXPECT_EQ(qvlog().mode, 'n');
  EXPECT_THAT(traced_routines(take_terminal()), ElementsAre("QVUNI2", "QVUNIT", "QVTLOG"));
}

TEST_F(StartAndStop, NamedLogReceivesEverythingFromTheStart) {
  start({});
  const std::string banner = terminal();
  const int unit = open_unit("run.log", "new");
  qvplog(unit, status);
  qvslog(true, unit, 'l', status);
  qvto("log only", status);
  EXPECT_EQ(stop(), 0);

  EXPECT_THAT(list_directory(), ElementsAre("run.log"));
  const std::vector<std::string> log = lines_of(read_file("run.log"));
  EXPECT_THAT(log.at(1), ::testing::MatchesRegex(" This Morvane log file was created at .* by the program"));
  EXPECT_EQ(log.at(2), "  <test program>");
  EXPECT_EQ(log.at(4), "  <Morvane Release 11.4.004   October 2016>");
  EXPECT_EQ(log.at(7), lines_of(banner).at(1));
  EXPECT_THAT(log.back(), HasSubstr("This run ended at "));
  EXPECT_THAT(log, ::testing::Contains(" log only"));
  // The end marker of the copy stays behind in the deleted temporary LOG.
  EXPECT_THAT(log, Not(::testing::Contains(::testing::HasSubstr("$$$XYXYXY$$$"))));
  EXPECT_THAT(terminal(), Not(HasSubstr("log only")));
  EXPECT_THAT(terminal(), HasSubstr("(The program has completed without error.)"));
}

// The copy takes every line up to the end marker, which it writes itself, and it is made only in the LOG mode
// that the run's silence calls for.
TEST_F(StartAndStop, TemporaryLogIsCopiedUpToItsEndMarkerInTheModeOfTheRun) {
  const struct {
    bool silent;
    char mode;           // of the temporary LOG when it is copied
    std::string reason;  // empty: copied
  } cases[] = {{false, 'b', ""}, {true, 'l', ""}, {true, 'b', "E-Unexpected TLOGCH"}, {false, 'l', "E-Unexpected TLOGCH"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(c.silent, c.mode)));
    start({});
    ASSERT_TRUE(status.blank()) << status.text();
    const int temporary = qvlog().unit;
    qvssil(c.silent);
    qvslog(true, temporary, c.mode, status);
    // A blank line is copied as one blank; a line that only holds the marker after a blank is no marker.
    ASSERT_EQ(write_line(temporary, ""), iostat::ok);
    ASSERT_EQ(write_line(temporary, " $$$XYXYXY$$$"), iostat::ok);
    ASSERT_EQ(write_line(temporary, "last line"), iostat::ok);
    const std::string temporary_name = connection(temporary)->path();
    const int unit = open_unit("run.log", "new");
    qvplog(unit, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.reason.empty());
    EXPECT_EQ(file_exists(temporary_name), !c.reason.empty());
    if (c.reason.empty()) {
      Status closing;
      close_and_free(unit, "keep", closing);
      const std::vector<std::string> log = lines_of(read_file("run.log"));
      const std::vector<std::string> written{" ", " $$$XYXYXY$$$", "last line"};
      EXPECT_NE(std::search(log.begin(), log.end(), written.begin(), written.end()), log.end())
          << ::testing::PrintToString(log);
    } else {
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVPLOG)"));
      EXPECT_TRUE(read_file("run.log").empty());
    }
  }
}

// A temporary LOG whose last line has no end takes the end marker into that line: the copy then reaches the
// end of the file without meeting the marker, says so, and leaves the temporary LOG in place.
TEST_F(StartAndStop, ACopyThatMeetsNoEndMarkerStopsAtTheEndOfTheTemporaryLog) {
  start({});
  ASSERT_TRUE(status.blank()) << status.text();
  const int temporary = qvlog().unit;
  const std::string temporary_name = connection(temporary)->path();
  ASSERT_EQ(write_line(temporary, "whole line"), iostat::ok);
  ASSERT_EQ(connection(temporary)->write("partial", 7), iostat::ok);
  const int unit = open_unit("run.log", "new");
  take_terminal();
  qvplog(unit, status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  const std::string said = take_terminal();
  EXPECT_THAT(said,
              HasSubstr(concat("\n   **STOP since end of file reached during\n",
                               "     a read statement from unit number ", std::to_string(temporary), ".\n")))
      << said;
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVPLOG)"), 1) << said;
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_TRUE(file_exists(temporary_name));
  Status closing;
  close_and_free(unit, "keep", closing);
  const std::vector<std::string> copied = lines_of(read_file("run.log"));
  EXPECT_THAT(copied, ::testing::Contains("whole line"));
  EXPECT_THAT(copied, ::testing::Contains("partial$$$XYXYXY$$$"));
}

// The temporary LOG's names and heading, the words of the command line, each line copied from the temporary
// LOG and the report of a copy that found no end marker, and the lines of the command-line options, take
// memory: each allocation of these routines, refused in turn, is that routine's own failure, traced under its
// name, and no std::bad_alloc leaves it. The temporary LOG whose copy failed stays.
TEST_F(StartAndStop, MemoryRefusedAtTheStartOfTheLogIsTheFailureOfTheRoutineThatAsked) {
  const auto remove_temporary_log = [] {
    Status closing;
    if (qvlog().mode != 'n' && connection(qvlog().unit)) close_and_free(qvlog().unit, "delete", closing);
  };
  const std::string long_line(200, 'x');
  struct Case {
    const char* routine;
    std::function<void(Status&)> prepare;
    std::function<void(Status&)> call;
    const char* own_failure = "";  // the status of the call when nothing is refused
  };
  int unit = 0;
  std::string temporary_name;
  // Replies long enough to be made on the heap.
  const BasicOptionsHandler handler{
      [](char, std::string_view code, BasicOptions&, std::string_view, Status&) {
        return concat("The option ", code, " has been selected for this run.");
      },
      [](bool, bool, Status&) {}};
  const Case cases[] = {
      {"QVTLOG", [](Status&) {}, [](Status& s) { qvtlog("<test program>", s); }},
      {"QVPCML",
       [&](Status& s) {
         qvtlog("<test program>", s);
         qvbas1::arguments = {"-cmf", "a-command-file-name.cmf", "-log", "%cmf",
                              R"(-p1="a b c d e f g h i j")", "-p2=a-further-word-of-some-length"};
         qvbas1::pgmaxotherwordscommandline = 2;
       },
       [](Status& s) { qvpcml("ZGPROG", s); }},
      {"QVPLOG",
       [&](Status& s) {
         qvtlog("<test program>", s);
         temporary_name = connection(qvlog().unit)->path();
         ASSERT_EQ(write_line(qvlog().unit, long_line), iostat::ok);
         unit = open_unit("run.log", "new");
       },
       [&](Status& s) { qvplog(unit, s); }},
      // A last line without its end runs into the end marker, so that the copy meets the end of the file.
      {"QVPLOG",
       [&](Status& s) {
         qvtlog("<test program>", s);
         temporary_name = connection(qvlog().unit)->path();
         ASSERT_EQ(write_line(qvlog().unit, long_line), iostat::ok);
         ASSERT_EQ(connection(qvlog().unit)->write("partial", 7), iostat::ok);
         unit = open_unit("run.log", "new");
       },
       [&](Status& s) { qvplog(unit, s); }, "E--END OF FILE DURING READ"},
      {"QVCBOP",
       [&](Status& s) {
         qvtlog("<test program>", s);
         qvbas1::arguments = {"-sti", "a.sti"};
         qvpcml("ZGPROG", s);
       },
       [&](Status& s) { qvcbop("<test program>", handler, s); }},
      {"QVCBOP",
       [&](Status& s) {
         qvtlog("<test program>", s);
         qvbas1::arguments = {"-log", "run.log"};
         qvpcml("ZGPROG", s);
       },
       [&](Status& s) { open_command_line_log("<test program>", handler, false, s); }},
  };
  for (const Case& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      SCOPED_TRACE(::testing::PrintToString(std::tuple(c.routine, size)));
      reset_all_state();
      status.clear();
      c.prepare(status);
      ASSERT_TRUE(status.blank()) << status.text();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(status); });
      const std::string said = take_terminal();
      if (refusal.used) {
        ++refused;
        EXPECT_FALSE(refusal.thrown);
        if (status.failed()) {
          EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
        }
        // A line of the copy that the new LOG had no room to hold is a lack of memory, not a write error
        // that asks whether the disk is full.
        if (std::string_view(c.routine) == "QVPLOG" && status.failed() && status.text() != c.own_failure) {
          EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
          EXPECT_THAT(said, Not(HasSubstr("Is the disk full?"))) << said;
        }
      }
      // The room for the long line, in one piece.
      if (std::string_view(c.routine) == "QVPLOG" && size == long_line.size() + 1) {
        EXPECT_TRUE(refusal.used);
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
        EXPECT_TRUE(file_exists(temporary_name));
      }
      remove_temporary_log();
      if (unit != 0) {
        Status closing;
        if (connection(unit)) close_and_free(unit, "delete", closing);
        unit = 0;
      }
    }
    EXPECT_GT(refused, 0) << c.routine;
  }
}

TEST_F(StartAndStop, StatusDecidesExitCodeReportAndDeletion) {
  const struct {
    const char* status;
    bool internal;
    int exit_code;
    const char* report_end;
  } cases[] = {{"", false, 0, "Internal error = no\nStatus = ok\n"},
               {"W-Careful", false, 0, "Status = ok\n"},
               {"E-Bad", false, 1, "Status = error\nError = E-Bad\n"},
               {"E2 Bad", false, 2, "Error = E2 Bad\n"},
               {"", true, 4, "Internal error = yes\nStatus = ok\n"}};
  for (const auto& c : cases) {
    start({});
    qvsrpt(true, open_unit("report", "new"));
    FileToDelete if_ok{true, open_unit("if-ok", "new"), "if-ok"},
        if_error{true, open_unit("if-error", "new"), "if-error"};
    qvdfro("so", if_ok, status);
    qvdfro("se", if_error, status);
    if (c.internal) qvpger(0);
    status = c.status;
    EXPECT_EQ(stop(), c.exit_code);
    EXPECT_THAT(read_file("report"), ::testing::EndsWith(c.report_end));
    EXPECT_EQ(file_exists("if-ok"), status.failed());
    EXPECT_NE(file_exists("if-error"), status.failed());
  }
}

// A result that cannot take its name makes the end of the run an error, and that error, not the good status
// that came before it, decides which named file goes: the completion line, the report and the exit code tell
// the same.
TEST_F(StartAndStop, AResultThatCannotTakeItsNameDecidesWhichFileToDeleteGoes) {
  start({});
  results_held_until_the_end = true;
  qvsrpt(true, open_unit("report", "new"));
  FileToDelete if_ok{true, open_unit("if-ok", "new"), "if-ok"},
      if_error{true, open_unit("if-error", "new"), "if-error"};
  qvdfro("so", if_ok, status);
  qvdfro("se", if_error, status);
  clseq(open_unit("result.har", "res", "unformatted"), "keep", status);
  // A folder that is not empty now has the result's name, so the result cannot replace it.
  std::filesystem::create_directories("result.har/inside");
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  EXPECT_EQ(stop(), 1);
  EXPECT_EQ(status.text(), "E-Unable to rename result file");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(Ran with error so deleting specified file)"));
  EXPECT_THAT(shown, Not(HasSubstr("Ran ok")));
  EXPECT_THAT(shown, HasSubstr("(The program terminated with an error.)"));
  EXPECT_LT(shown.find("Unable to give the result file"), shown.find("deleting specified file")) << shown;
  EXPECT_TRUE(file_exists("if-ok"));
  EXPECT_FALSE(file_exists("if-error"));
  EXPECT_THAT(read_file("report"),
              ::testing::EndsWith("Status = error\nError = E-Unable to rename result file\n"));
}

// The stop says which named file it deletes, and where the answers typed were stored.
TEST_F(StartAndStop, StopNamesTheFileItDeletesAndTheFileOfStoredAnswers) {
  const struct {
    const char* status;
    const char* deleted;
    const char* said;
  } cases[] = {{"", "if-ok", "\n  \n (Ran ok so deleting specified file)\n (Specified file is if-ok\n"},
               {"E-Bad", "if-error",
                "\n  \n (Ran with error so deleting specified file)\n (Specified file is if-error\n"}};
  for (const auto& c : cases) {
    start({});
    FileToDelete if_ok{true, open_unit("if-ok", "new"), "if-ok"},
        if_error{true, open_unit("if-error", "new"), "if-error"};
    qvdfro("so", if_ok, status);
    qvdfro("se", if_error, status);
    const int answers = open_unit("answers.sti", "new");
    qvssif(true, answers);
    take_terminal();
    status = c.status;
    stop();
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, ::testing::StartsWith(" (Inputs are stored on file 'answers.sti'.)\n")) << c.status;
    EXPECT_THAT(shown, HasSubstr(c.said));
    EXPECT_EQ(shown.find("deleting specified file"), shown.rfind("deleting specified file")) << shown;
    EXPECT_FALSE(file_exists(c.deleted));
    EXPECT_TRUE(file_exists("answers.sti"));
    EXPECT_EQ(connection(answers), nullptr);
  }
}

TEST_F(StartAndStop, FilesToDeleteAreSetQueriedAndCleared) {
  FileToDelete set{true, 77, std::string(600, 'n')}, asked;
  qvdfro("so", set, status);
  qvdfro("?o", asked, status);
  EXPECT_TRUE(asked.named);
  EXPECT_EQ(asked.unit, 77);
  EXPECT_EQ(asked.name, std::string(512, 'n'));
  qvdfro("?e", asked, status);
  EXPECT_FALSE(asked.named);
  EXPECT_EQ(asked.name, "");

  FileToDelete cleared{false, 78, "other"};
  qvdfro("so", cleared, status);
  qvdfro("?o", asked, status);
  EXPECT_FALSE(asked.named);
  EXPECT_EQ(asked.unit, -1000);
  EXPECT_EQ(asked.name, "");
  EXPECT_TRUE(status.blank());

  qvdfro("xx", asked, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION xx");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  // An error already being reported is left as it is.
  qvdfro("yy", asked, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION xx");
}

// Setting a file to delete keeps its name in a field of its own and asks for no memory: with the memory for a
// copy of a long name refused (the whole name, or its first 512 characters), the flag, the unit and the name
// are all set, and nothing is thrown.
TEST_F(StartAndStop, SettingAFileToDeleteNeedsNoMemory) {
  for (const std::size_t size : {std::size_t{601}, std::size_t{513}}) {
    reset_all_state();
    FileToDelete set{true, 77, std::string(600, 'n')}, asked;
    EXPECT_FALSE(allocations::throws_when_refused(size, [&] { qvdfro("se", set, status); })) << size;
    qvdfro("?e", asked, status);
    EXPECT_TRUE(asked.named) << size;
    EXPECT_EQ(asked.unit, 77) << size;
    EXPECT_EQ(asked.name, std::string(512, 'n')) << size;
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

TEST_F(StartAndStop, FatalArithmeticProblems) {
  std::feraiseexcept(FE_UNDERFLOW | FE_INEXACT);
  EXPECT_FALSE(qvapw2("here", "", true, status));
  std::feraiseexcept(FE_INVALID);
  EXPECT_TRUE(qvapw2("here", "", false, status));
  EXPECT_TRUE(status.blank());

  std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_TRUE(qvapsc(
      true, [](Status&) { return "x(1)"; }, "while adding", " for", status));
  EXPECT_EQ(status.text(), "E-Arithmetic problem -  arithmetic overflow, division by zero");
  EXPECT_THAT(terminal(), HasSubstr("This problem occurred  while adding\n   for x(1)."));

  // One that no routine looked at still fails the run.
  status.clear();
  std::feraiseexcept(FE_INVALID);
  EXPECT_EQ(stop(), 1);
}

// The problems are named in one order, whatever the order of the operations that raised them; an integer
// overflow comes last, or alone without its leading blank.
TEST_F(StartAndStop, ArithmeticProblemsAreNamedInAFixedOrder) {
  volatile float zero = 0.0f, three = 3.0f, huge = 3.0e38f;
  volatile float result = 0.0f;
  const struct {
    const char* what;
    std::function<void()> operations;
    bool integer_overflow;
    const char* status;
  } cases[] = {
      {"division, then overflow", [&] { result = three / zero; result = huge * three; }, false,
       "E-Arithmetic problem -  arithmetic overflow, division by zero"},
      {"overflow, then division", [&] { result = huge * three; result = three / zero; }, false,
       "E-Arithmetic problem -  arithmetic overflow, division by zero"},
      {"integer overflow alone", [] {}, true, "E-Arithmetic problem - integer overflow"},
      {"invalid and integer overflow", [&] { result = zero / zero; }, true,
       "E-Arithmetic problem -  invalid operation, integer overflow"},
  };
  for (const auto& c : cases) {
    status.clear();
    qvbas1::intarithproblem = c.integer_overflow;
    c.operations();
    EXPECT_TRUE(qvapw2("here", "", true, status)) << c.what;
    EXPECT_EQ(status.text(), c.status) << c.what;
  }
  EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 4);
}

// Underflow and inexact results are no problem, but every report clears them with the rest, the
// denormal-operand flag too; the control bits stay.
TEST_F(StartAndStop, EveryReportClearsAllTheStickyFlags) {
  volatile float tiny = 1.0e-30f;
  volatile float result = tiny * tiny;
  ASSERT_NE(std::fetestexcept(FE_UNDERFLOW | FE_INEXACT), 0);
#if defined(__x86_64__)
  volatile float denormal = 1.0e-40f;
  result = denormal * 3.0f;
  constexpr unsigned int denormal_operand = 0x02, sticky_flags = 0x3F;
  ASSERT_NE(_mm_getcsr() & denormal_operand, 0u);
  const unsigned int control = _mm_getcsr() & ~sticky_flags;
#endif
  EXPECT_FALSE(qvapw2("here", "", true, status));
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 0);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
#if defined(__x86_64__)
  EXPECT_EQ(_mm_getcsr() & sticky_flags, 0u);
  EXPECT_EQ(_mm_getcsr() & ~sticky_flags, control);
#endif
  EXPECT_THAT(take_terminal(), ::testing::Not(HasSubstr("arithmetic problem")));
  static_cast<void>(result);
}

// A look without clearing leaves the flags for the next test: a component check that reports clears them,
// so that the test after it finds nothing more.
TEST_F(StartAndStop, AProblemIsReportedByTheFirstTestThatClears) {
  qvbas1::arithmeticproblemfatal = false;
  volatile float zero = 0.0f, one = 1.0f;
  volatile float result = one / zero;
  EXPECT_EQ(qvaprb(false), " division by zero");
  EXPECT_EQ(qvaprb(false), " division by zero");
  EXPECT_FALSE(qvapsc(false, [](Status&) { return "x(1)"; }, "while adding", " for", status));
  EXPECT_FALSE(qvapw2("here", "", true, status));
  EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 1);
  EXPECT_EQ(status.text(), "W-Arithmetic problem -  division by zero");
  const std::string shown = take_terminal();
  EXPECT_EQ(occurrences(shown, "Have encountered the following arithmetic problem(s)"), 1) << shown;
  EXPECT_THAT(shown, HasSubstr("for x(1)."));
  EXPECT_EQ(qvaprb(false), "");
  static_cast<void>(result);
}

// A statement's own report sets the status; the reporter keeps it and only adds its name to the trace.
TEST_F(StartAndStop, FatalProblemInAStatementKeepsTheStatementReportStatus) {
  std::feraiseexcept(FE_DIVBYZERO);
  const auto report = [](Status& report_status) { report_status = "E-Statement report"; };
  EXPECT_TRUE(qvapw3(report, "here", "", true, status));
  EXPECT_EQ(status.text(), "E-Statement report");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Arithmetic error report"));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("This problem occurred")));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVAPW3)"), 1) << shown;
}

// A fatal problem whose report cannot be written ends the check with the write error: the problem is counted
// but not taken as found, whether or not the check was to set the status.
TEST_F(StartAndStop, AFatalProblemWhoseReportCannotBeWrittenIsNotFound) {
  for (const bool set_error : {true, false}) {
    SCOPED_TRACE(set_error);
    reset_all_state();
    status.clear();
    take_terminal();
    // A LOG open for reading only cannot take the report's lines.
    open_unit("problem.log", "new");
    qvslog(true, open_unit("problem.log", "old"), 'b', status);
    std::feraiseexcept(FE_DIVBYZERO);
    EXPECT_FALSE(qvapw2("here", "", set_error, status));
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 1);
    const std::vector<std::string> traced = traced_routines(take_terminal());
    EXPECT_THAT(traced, ::testing::IsSupersetOf({"QVAPW3", "QVAPW2"}));
    EXPECT_EQ(std::ranges::count(traced, "QVAPW3"), 1);
  }
}

// The component is named within the 128 characters of the second location text, prefix included.
TEST_F(StartAndStop, ArithmeticProblemNamesAComponentInAtMost128Characters) {
  qvbas1::arithmeticproblemfatal = false;
  for (const int length : {100, 200}) {
    const std::string name = concat("x(", std::string(length, 'z'), ")");
    std::feraiseexcept(FE_OVERFLOW);
    EXPECT_FALSE(qvapsc(false, [&](Status&) { return name; }, "while adding", " for", status));
    const std::string shown = take_terminal();
    EXPECT_EQ(std::ranges::count(shown, 'z'), std::min(length, 128 - 7)) << shown;
    EXPECT_EQ(shown.find("z).") != std::string::npos, length <= 128 - 7) << shown;
  }
}

// Naming the component and making the location of the report take memory: each allocation of the component
// check, refused in turn, is the check's own failure, traced under its name, and no std::bad_alloc leaves it.
TEST_F(StartAndStop, MemoryRefusedToAComponentCheckIsItsOwnFailure) {
  qvbas1::arithmeticproblemfatal = false;
  const std::string name = concat("x(", std::string(60, 'z'), ")");
  int refused = 0;
  for (std::size_t size = 1; size <= 200; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    std::feraiseexcept(FE_OVERFLOW);
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      static_cast<void>(qvapsc(false, [&](Status&) { return name; }, "while adding", " for", status));
    });
    const std::string said = take_terminal();
    std::feclearexcept(FE_ALL_EXCEPT);
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed()) << status.text();
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVAPSC)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(StartAndStop, ArithmeticWarningsAreCountedAndTheFirstTwentyShown) {
  qvbas1::arithmeticproblemfatal = false;
  qvbas1::intarithproblem = true;
  for (int problem = 1; problem <= 25; ++problem) {
    EXPECT_FALSE(qvapw2("here", "", true, status));
    EXPECT_EQ(take_terminal().empty(), problem > 20);
  }
  EXPECT_EQ(status.text(), "W-Arithmetic problem - integer overflow");
  EXPECT_EQ(stop(), 0);
  for (const char* text : {"There have been   25 arithmetic problems.", "to see the first    20 of these.",
                           "(There were        26 warnings.)", "'Have been arithmetic problems')"}) {
    EXPECT_THAT(terminal(), HasSubstr(text));
  }
}

// Only a count above 0 is a count of problems to tell of; one below it says nothing and counts no warning.
TEST_F(StartAndStop, OnlyACountOfProblemsAboveZeroIsToldAtTheStop) {
  qvbas1::arithmeticproblemfatal = false;
  qvbas1::numberarithmeticproblemsfound = -1;
  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(terminal(), Not(HasSubstr("arithmetic problems.")));
  EXPECT_EQ(qvwrn("hm"), 0);
}

// Warnings kept to be repeated come, in their order and with their own texts, just before the summary: the
// first twenty, then how many more.
TEST_F(StartAndStop, WarningsKeptAreRepeatedBeforeTheSummary) {
  for (int warning = 1; warning <= 22; ++warning) {
    std::string name = concat("file", std::to_string(warning));
    warn_and_repeat_at_end(Routine("TEST", status), R"( \%\%WARNING. Warning %i of "%t" with %r.)", warning,
                           name, 0.5f * static_cast<float>(warning));
    name = "gone";  // the kept copy does not depend on the caller's text
  }
  EXPECT_EQ(warnings_to_repeat(), 22);
  const std::string said = take_terminal();
  const std::size_t first = said.find(R"(%%WARNING. Warning 1 of "file1" with )");
  ASSERT_NE(first, std::string::npos) << said;
  const std::string first_line = said.substr(first, said.find('\n', first) - first);
  EXPECT_EQ(stop(), 0);
  const std::string end = terminal();
  const std::size_t heading = end.find("(Warnings of this run, repeated from above: 22.)");
  ASSERT_NE(heading, std::string::npos) << end;
  std::size_t at = heading;
  for (int warning = 1; warning <= 20; ++warning) {
    at = end.find(concat("%%WARNING. Warning ", std::to_string(warning), " of \"file",
                         std::to_string(warning), "\" with "),
                  at);
    ASSERT_NE(at, std::string::npos) << warning << end;
    if (warning == 1) {
      EXPECT_EQ(end.substr(at, first_line.size() + 1), first_line + "\n");
    }
  }
  EXPECT_THAT(end, Not(HasSubstr("Warning 21 of")));
  const std::size_t more = end.find("(and 2 more, in the lines above.)", at);
  ASSERT_NE(more, std::string::npos) << end;
  EXPECT_LT(more, end.find("(The program has completed without error.)"));
}

// A warning is kept whole or not at all: when memory for its copy is refused, the refusal goes to the caller,
// which guards its work memory, and the stop repeats only the warnings kept before it.
TEST_F(StartAndStop, AWarningWithoutMemoryToKeepItIsNotRepeated) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    repeat_at_end(" Kept %t.", {MessageArgument("before the refusal")});
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      repeat_at_end(R"( \%\%WARNING. Values of "%t" and "%t" are %r.)",
                    {MessageArgument("a text longer than a string holds in place"),
                     MessageArgument("another text longer than that"), MessageArgument(0.5f)});
    });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_TRUE(refusal.thrown);
    EXPECT_EQ(warnings_to_repeat(), 1);
    take_terminal();
    EXPECT_EQ(stop(), 0);
    const std::string end = take_terminal();
    EXPECT_THAT(end, HasSubstr("(Warnings of this run, repeated from above: 1.)"));
    EXPECT_THAT(end, HasSubstr("Kept before the refusal."));
    EXPECT_THAT(end, Not(HasSubstr("internal program error")));
  }
  EXPECT_GT(refused, 0);
}

TEST_F(StartAndStop, WithoutWarningsKeptNothingIsRepeated) {
  EXPECT_EQ(stop(), 0);
  EXPECT_THAT(terminal(), Not(HasSubstr("Warnings of this run")));
}

// A flag still raised at the stop fails the run or warns, by the setting; the count of the problems reported
// during the run follows only when they are warnings.
TEST_F(StartAndStop, FlagRaisedAtTheStopDecidesTheStatus) {
  const struct {
    bool fatal;
    const char* status;
    int exit_code;
    const char* heading;
    const char* completion;
  } cases[] = {{true, "E-Arithmetic problem", 1, "\n %% Have encountered the arithmetic problem:\n",
                "(The program terminated with an error.)"},
               {false, "W-Have been arithmetic problems", 0,
                "\n %%WARNING. Have encountered the arithmetic problem:\n",
                "(The program has completed without error.)"}};
  for (const auto& c : cases) {
    start({});
    qvbas1::arithmeticproblemfatal = c.fatal;
    qvbas1::numberarithmeticproblemsfound = 3;
    std::feraiseexcept(FE_DIVBYZERO);
    EXPECT_EQ(stop(), c.exit_code);
    EXPECT_EQ(status.text(), c.status);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(concat(c.heading, "  division by zero\n"))) << c.status;
    EXPECT_THAT(shown, HasSubstr(c.completion));
    EXPECT_EQ(shown.find("arithmetic problems.") != std::string::npos, !c.fatal) << shown;
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0);
  }
  // An error that arrives stays.
  start({});
  status = "E-Own";
  std::feraiseexcept(FE_OVERFLOW);
  EXPECT_EQ(stop(), 1);
  EXPECT_EQ(status.text(), "E-Own");
}

// Memory refused to a step of the stop before the files to delete are settled is an error of the run like any
// other, and one refused after that loses a line but leaves the outcome: the later steps still run, every
// standing file is closed (also when a line or a name that its step makes just before the close is refused),
// and the process ends with the exit code that the completion line (always shown) and the report's status
// line announce. The file to delete that goes, and whether the result takes its name, are what that exit code
// says. The names of the files to delete are long enough to be copied on the heap.
TEST_F(StartAndStop, MemoryRefusedAtTheStopStillEndsTheRunWithItsCode) {
  const std::string if_ok_name = "file-to-delete-if-the-run-is-ok",
                    if_error_name = "file-to-delete-if-the-run-fails";
  int refused = 0;
  for (std::size_t size = 1; size <= 400; ++size) {
    SCOPED_TRACE(size);
    start({});
    const int report = open_unit("report", "new");
    qvsrpt(true, report);
    const int log = open_unit("run.log", "new");
    qvplog(log, status);
    qvslog(true, log, 'b', status);
    FileToDelete if_ok{true, open_unit(if_ok_name, "new"), if_ok_name},
        if_error{true, open_unit(if_error_name, "new"), if_error_name};
    qvdfro("so", if_ok, status);
    qvdfro("se", if_error, status);
    qvwrn("in", 2);
    results_held_until_the_end = true;
    std::filesystem::remove("result.har");
    clseq(open_unit("result.har", "res", "unformatted"), "keep", status);
    ASSERT_TRUE(status.blank()) << status.text();
    status = "W-Careful";
    int code = -1;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { code = stop(); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(code, status.failed() ? 1 : 0) << status.text();
    EXPECT_THAT(read_file("report"), HasSubstr("Status = ")) << status.text();
    // What the completion line and the report's status line announce is what the exit code says: a refusal
    // after them loses a line at most.
    EXPECT_THAT(shown, HasSubstr(code == 0 ? "\n  (The program has completed without error.)\n"
                                           : "\n  (The program terminated with an error.)\n"))
        << shown;
    if (read_file("report").find("Status = ok") != std::string::npos) {
      EXPECT_EQ(code, 0) << status.text();
    }
    for (const int unit : {log, report, if_ok.unit, if_error.unit}) {
      EXPECT_EQ(connection(unit), nullptr) << unit << " " << status.text();
    }
    EXPECT_EQ(file_exists(if_ok_name), code != 0) << status.text();
    EXPECT_EQ(file_exists(if_error_name), code == 0) << status.text();
    EXPECT_EQ(file_exists("result.har"), code == 0) << shown;
  }
  EXPECT_GT(refused, 0);
}

// A LOG-only run shows its closing summary on the terminal too, unless it is silent.
TEST_F(StartAndStop, LogOnlyRunShowsItsSummaryUnlessSilent) {
  for (const bool silent : {false, true}) {
    start({});
    const int unit = open_unit("run.log", "new");
    qvplog(unit, status);
    qvssil(silent);
    qvslog(true, unit, 'l', status);
    take_terminal();
    EXPECT_EQ(stop(), 0);
    const std::string shown = take_terminal();
    EXPECT_EQ(shown.find("(The program has completed without error.)") != std::string::npos, !silent)
        << shown;
    EXPECT_EQ(shown.find("(Output has also been written to log file '") != std::string::npos, !silent)
        << shown;
    const std::string log = read_file("run.log");
    EXPECT_THAT(log, HasSubstr("\n  (The program has completed without error.)\n")) << silent;
    EXPECT_THAT(log, HasSubstr(" Total elapsed time is:"));
    EXPECT_THAT(log, Not(HasSubstr("Output has also been written")));
    EXPECT_THAT(lines_of(log).back(), ::testing::StartsWith("  This run ended at "));
  }
}

TEST_F(StartAndStop, SummaryQuotesTheLastWarning) {
  const char* cases[][2] = {
      {"W-Have been duplicate headers", " (The last was:\n   'Have been duplicate headers')\n"},
      {"W-", " (The last was:\n   '')\n"},
      {"W", " (The last was:\n   '')\n"}};
  for (const auto& c : cases) {
    start({});
    qvwrn("in", 3);
    status = c[0];
    EXPECT_EQ(stop(), 0);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("(There were         3 warnings.)\n"));
    EXPECT_THAT(shown, HasSubstr(c[1])) << c[0];
  }
}

// The total elapsed time at the stop is measured from the reading that start-up took.
TEST_F(StartAndStop, TheTotalElapsedTimeRunsFromTheStartUpsReading) {
  start({});
  EXPECT_GT(qvbas1::runstart.year, 0);
  EXPECT_GE(qvbas1::runstart.day_number, 1);
  qvbas1::runstart.monotonic_milliseconds -= 3725 * 1000;
  EXPECT_EQ(stop(), 0);
  // Five seconds and whatever the test itself took.
  EXPECT_THAT(take_terminal(),
              ::testing::ContainsRegex("\n  Total elapsed time is:  1 hours,  2 minutes, +[0-9]+ seconds\\.\n"));
}

// The count stands in nine characters; one that does not fit them gives the line without it.
TEST_F(StartAndStop, SummaryCountsTheWarningsInNineCharacters) {
  const std::pair<int, const char*> cases[] = {{999999999, "\n  (There were 999999999 warnings.)\n"},
                                               {1000000000, "\n  (There have been warnings.)\n"}};
  for (const auto& [count, line] : cases) {
    start({});
    qvwrn("st", count);
    EXPECT_EQ(stop(), 0);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(line)) << count;
    EXPECT_THAT(shown, HasSubstr("\n  (If you have a LOG file, search for '%%W' to see them.)\n"));
  }
}

// Start-up gives every switch its value; the positions that no setting uses keep '?'.
TEST_F(StartAndStop, RunSettingsAfterStartUp) {
  start({});
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(qvrec());
  EXPECT_EQ(qvapn(), ' ');
  EXPECT_TRUE(qvfprt());
  EXPECT_FALSE(qvcmdf());
  EXPECT_FALSE(qvsil());
  EXPECT_EQ(qvsti().mode, 'n');
  EXPECT_TRUE(qvtlf());
  EXPECT_FALSE(qvsif().on);
  EXPECT_TRUE(qvclf().convert);
  EXPECT_TRUE(qvclf().report);
  EXPECT_EQ(qveha(), "on");
  EXPECT_TRUE(qvefo());
  EXPECT_TRUE(qveci());
  EXPECT_EQ(qvlog().mode, 'b');  // the temporary LOG file is open
  EXPECT_FALSE(qvistp());
  EXPECT_FALSE(qvrpt().on);
  EXPECT_EQ(qvprn(), "ZGPROG");
  EXPECT_EQ(qvpvi(), 41000);
  EXPECT_TRUE(status.blank()) << status.text();
  const std::pair<int, char> letters[] = {{3, 'n'},  {16, 'd'}, {18, 'n'}, {20, 'n'}, {22, 'n'},
                                          {25, 'n'}, {27, 'G'}, {28, '6'}, {38, ' '}};
  for (const auto& [position, expected] : letters) {
    EXPECT_EQ(settings::letter(static_cast<settings::Position>(position)), expected) << position;
  }
  for (const int unused : {4, 6, 24, 29, 30, 39, 128}) {
    EXPECT_EQ(settings::letter(static_cast<settings::Position>(unused)), '?') << unused;
  }
}

TEST_F(StartAndStop, ProgramVersionAndNameAsStored) {
  EXPECT_EQ(qvpvi(), 1);  // not yet set
  const std::pair<const char*, const char*> names[] = {
      {"abc", "ABC"}, {"abcdefghij", "ABCDEFGH"}, {"Mixed_1z", "MIXED_1Z"}};
  for (const auto& [given, stored] : names) {
    qvsprn(given);
    EXPECT_EQ(qvprn(), stored) << given;
  }
  qvsprn("abc");
  EXPECT_EQ(std::string_view(&settings::letter(settings::program_name), 8), "ABC     ");
}

TEST_F(StartAndStop, ConversionOfForeignBinaryFormsIsReportedOnlyWhenAsked) {
  const std::tuple<bool, bool, char, bool, bool> cases[] = {
      {true, true, 'Y', true, true}, {true, false, 'y', true, false}, {false, true, 'n', false, false}};
  for (const auto& [convert, report, letter, read_convert, read_report] : cases) {
    qvsclf(convert, report);
    EXPECT_EQ(settings::letter(settings::convert_binary_form), letter);
    EXPECT_EQ(qvclf().convert, read_convert) << letter;
    EXPECT_EQ(qvclf().report, read_report) << letter;
  }
}

TEST_F(StartAndStop, EchoOfHeaderArraysTakesOnlyItsThreeWords) {
  qvseha("local", status);
  EXPECT_EQ(qveha(), "local");
  qvseha("on    ", status);
  EXPECT_EQ(status.text(), "E-LEN(EHA) problem");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(qveha(), "local");
  status.clear();
  qvseha("on ", status);
  EXPECT_EQ(qveha(), "on");
  qvseha("of", status);
  EXPECT_EQ(status.text(), "E-Unexpected EHA");
  EXPECT_EQ(qveha(), "on");
}

TEST_F(StartAndStop, DuplicateHeaderPolicy) {
  char policy = 'w', unchanged = ' ', occurred = 'y';
  qvdphs("s", policy, unchanged, 0, status);
  for (const char* name : {"first.har", "second.har"})
    qvdphs("o", policy, occurred, open_unit(name, "new"), status);
  EXPECT_EQ(stop(), 0);
  EXPECT_THAT(terminal(), HasSubstr("First such file is\n first.har\n"));
  EXPECT_EQ(status.text(), "W-Have been duplicate headers");

  reset_all_state();
  qvdphs("o", policy, occurred, 0, status);
  EXPECT_EQ(policy, 'd');
  EXPECT_EQ(status.text(), "E-Duplicate headers");
}

// Recording the first file with duplicates takes no memory: with the memory for a copy of its name refused,
// the occurrence and the file are still recorded, and the end of the run names the file.
TEST_F(StartAndStop, DuplicateHeaderPolicyRecordsTheFirstFileWithoutMemory) {
  const std::string name = "a_file_with_duplicate_headers_and_a_long_name.har";
  char policy = 'w', unchanged = ' ', occurred = 'y';
  qvdphs("s", policy, unchanged, 0, status);
  const int unit = open_unit(name, "new");
  allocations::refused_size = name.size() + 1;
  EXPECT_NO_THROW(qvdphs("o", policy, occurred, unit, status));
  allocations::refused_size = 0;
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(stop(), 0);
  EXPECT_THAT(terminal(), HasSubstr(concat("First such file is\n ", name, "\n")));
}

TEST_F(StartAndStop, DuplicateHeaderPolicyRefusesUnknownLetters) {
  char policy = 'w', unchanged = ' ', occurred = 'y';
  qvdphs("s", policy, unchanged, 0, status);
  qvdphs("o", policy, occurred, open_unit("first.har", "new"), status);
  // A refused policy leaves the occurrence and the first file as they were.
  char unknown = 'x', cleared = 'n';
  qvdphs("s", unknown, cleared, 0, status);
  EXPECT_EQ(status.text(), "E-Unexpected DUPFAT value to set");
  EXPECT_EQ(settings::letter(settings::duplicate_policy), 'd');
  EXPECT_EQ(settings::letter(settings::duplicate_occurred), 'y');

  const std::pair<settings::Position, const char*> queries[] = {
      {settings::duplicate_policy, "E-Unexpected value in QVRCON(16:16)"},
      {settings::duplicate_occurred, "E-Unexpected value in QVRCON(18:18)"}};
  for (const auto& [position, reason] : queries) {
    status.clear();
    settings::letter(position) = 'z';
    char read_policy = ' ', read_occurrence = ' ';
    qvdphs("?", read_policy, read_occurrence, 0, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(position == settings::duplicate_policy ? read_policy : read_occurrence, 'z');
    EXPECT_EQ(settings::letter(position), position == settings::duplicate_policy ? 'd' : 'n');
  }
}

// An error already in the status stays, and an unknown letter still falls back without cutting the action
// short: setting goes on to forget the first file and store the occurrence, and a query still checks the
// occurrence after the policy.
TEST_F(StartAndStop, DuplicateHeaderPolicyStoresTheSettingsPastAnEarlierError) {
  char policy = 'w', unchanged = ' ', occurred = 'y';
  qvdphs("s", policy, unchanged, 0, status);
  qvdphs("o", policy, occurred, open_unit("first.har", "new"), status);
  ASSERT_TRUE(status.blank()) << status.text();

  status = "E-Earlier error";
  char unknown = 'x', cleared = 'n';
  qvdphs("s", unknown, cleared, 0, status);
  EXPECT_EQ(status.text(), "E-Earlier error");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(settings::letter(settings::duplicate_policy), 'd');
  EXPECT_EQ(settings::letter(settings::duplicate_occurred), 'n');

  settings::letter(settings::duplicate_policy) = 'z';
  settings::letter(settings::duplicate_occurred) = 'z';
  char read_policy = ' ', read_occurrence = ' ';
  qvdphs("?", read_policy, read_occurrence, 0, status);
  EXPECT_EQ(status.text(), "E-Earlier error");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(std::string({read_policy, read_occurrence}), "zz");
  EXPECT_EQ(settings::letter(settings::duplicate_policy), 'd');
  EXPECT_EQ(settings::letter(settings::duplicate_occurred), 'n');

  // The first file was forgotten: the warning names the next file with duplicates.
  status.clear();
  settings::letter(settings::duplicate_policy) = 'w';
  qvdphs("o", policy, occurred, open_unit("second.har", "new"), status);
  EXPECT_EQ(stop(), 0);
  EXPECT_THAT(terminal(), HasSubstr("First such file is\n second.har\n"));
}

// The lines of the end-of-run warning and the reasons of the internal errors are made in memory. Every
// allocation of each action is refused in turn: no std::bad_alloc leaves the routine; a refusal that cuts the
// action short is its own allocation failure, traced once; an error already in the status stays, untraced.
TEST_F(StartAndStop, DuplicateHeaderPolicyTakesALackOfMemoryAsItsOwnFailure) {
  const std::string name = "a_file_with_duplicate_headers_and_a_name_longer_than_a_line_holds_in_place.har";
  struct Case {
    std::string_view what;
    std::string_view entry_status;
    std::string_view own_error;  // what the action leaves when no memory is refused
    std::function<void()> call;
  };
  const Case cases[] = {
      {"warning at the end", "", "W-Have been duplicate headers",
       [&] {
         char unused = ' ';
         qvdphs("m", unused, unused, 0, status);
       }},
      {"warning at the end after an error", "E-Earlier error", "E-Earlier error",
       [&] {
         char unused = ' ';
         qvdphs("m", unused, unused, 0, status);
       }},
      {"unknown action", "", "E-Unexpected ACTION=an-action-word-that-the-policy-does-not-know",
       [&] {
         char policy = ' ', occurrence = ' ';
         qvdphs("an-action-word-that-the-policy-does-not-know", policy, occurrence, 0, status);
       }},
      {"unknown policy", "", "E-Unexpected DUPFAT value to set",
       [&] {
         char policy = 'x', occurrence = ' ';
         qvdphs("s", policy, occurrence, 0, status);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      reset_all_state();
      status.clear();
      char policy = 'w', unchanged = ' ', occurred = 'y';
      qvdphs("s", policy, unchanged, 0, status);
      const int unit = open_unit(name, "new");
      qvdphs("o", policy, occurred, unit, status);
      ASSERT_TRUE(status.blank()) << status.text();
      status = c.entry_status;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      Status tidying;
      close_and_free(unit, "delete", tidying);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!c.entry_status.empty()) {
        EXPECT_EQ(status.text(), c.entry_status);
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVDPHS)"), 0) << said;
        continue;
      }
      if (status.text() != c.own_error) {
        EXPECT_EQ(status.text(), "E-Insufficient memory");
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      }
      if (status.failed()) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVDPHS)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
}

// The operating-system line of a Windows system names it by its version record; one outside the table, such as
// version 10.0, gives no line.
TEST(OperatingSystemLine, WindowsVersionsAreNamedByTheTable) {
  const std::tuple<int, int, int, std::string_view> cases[] = {
      {2, 3, 51, "Windows NT 3.51"}, {2, 5, 1, "Windows XP"},  {2, 6, 3, "Windows 8.1"},
      {2, 6, 4, "a successor to Windows 8.1"}, {2, 6, 9, "a successor to Windows 8.1"},
      {1, 4, 90, "Windows Me"},      {2, 10, 0, ""},            {1, 6, 4, ""},  {2, 4, 10, ""}};
  for (const auto& [platform, major, minor, name] : cases) {
    EXPECT_EQ(windows_name(platform, major, minor), name) << platform << " " << major << "." << minor;
  }
  EXPECT_FALSE(qvjobs::qvosversion().has_value());
}

}  // namespace
}  // namespace yarv::test
