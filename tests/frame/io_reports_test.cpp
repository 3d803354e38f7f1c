/*
 * Runs the reports of failed file operations, and the lines that name a unit's file, through the
 * `RunTest` fixture and compares the terminal text, the status and, for text output, the file
 * written. The fixture's `status` is shared by the helper calls and the routine tested, so what it
 * holds on entry is part of each case. `terminal()` looks at the captured text, while
 * `take_terminal()` also empties it, which is how a test drops the output of its own setup.
 */
#include "frame/internal/settings_store.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using IoReports = RunTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(IoReports, BackspacingByNoRecordsDoesNothing) {
  const int unit = open_unit("a.txt", "new");
  write_line(unit, "one");
  // Taken after a line has been written: at the start of a file a backspace has no effect, so a
  // wrong move would go unseen there.
  const std::int64_t position = connection(unit)->position();
  // Emptied once, before the loops, so the check after them covers all four passes, on the
  // connected unit and on the one without a file.
  take_terminal();
  for (const char* before : {"", "E-Earlier"}) {
    for (const int records : {0, -3}) {
      status = before;
      qvbsp(unit, records, status);
      qvbsp(new_unit("NOFILE", status), records, status);
      EXPECT_EQ(status.text(), before) << records;
      EXPECT_EQ(connection(unit)->position(), position) << records;
    }
  }
  EXPECT_EQ(terminal(), "");
}

TEST_F(IoReports, FailedRewindIsSilentOnlyWhileAnErrorIsPassedUp) {
  const int unit = new_unit("NOFILE", status);
  // Set only after the unit has been obtained, so that the rewind is the first call to meet the
  // earlier error.
  status = "E-Earlier";
  qvrew(unit, status);
  EXPECT_EQ(status.text(), "E-Earlier");
  EXPECT_EQ(terminal(), "");

  // The same failing rewind, now entered without an error, has to set its own status, print its
  // report and name QVREW once.
  status = Status();
  qvrew(unit, status);
  EXPECT_EQ(status.text(), "E-ERROR REWINDING FILE");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("\n    ** ERROR rewinding file attached to unit number " + edit_i(unit, 6) + ".\n"));
  EXPECT_THAT(shown, HasSubstr("\n       (IOSTAT value is "));
  EXPECT_EQ(occurrences(shown, "QVREW"), 1);
}

TEST_F(IoReports, NameOfAUnitWithoutAFileIsAnInquiryErrorWithValueZero) {
  const int unit = new_unit("NOFILE", status);
  qviefn(0, unit, "Equations file is", status);
  EXPECT_EQ(status.text(), "E-INQUIRE ERROR");
  const std::string shown = terminal();
  // The value is edited in six characters like the unit number: one separating space, five blanks
  // and the 0.
  EXPECT_THAT(shown, HasSubstr("\n    ** INQUIRE ERROR on unit number " + edit_i(unit, 6) + ".\n" +
                               "       (IOSTAT value is      0.)\n"));
  EXPECT_EQ(occurrences(shown, "QVIEFN"), 1);

  // The status is deliberately not cleared: the second call enters with the first one's error and
  // must add nothing to the emptied terminal.
  take_terminal();
  qviefn(0, unit, "Equations file is", status);
  EXPECT_EQ(status.text(), "E-INQUIRE ERROR");
  EXPECT_EQ(terminal(), "");
}

// With the 17-character prefix, a 52-character name gives 4 + 17 + 2 + 52 + 3 = 78 characters and
// stays on one line; one more makes 79, and the name moves to a second comment line.
TEST_F(IoReports, NameLineInATextFileIsACommentAndSplitWhenLong) {
  const int text = open_unit("out.txt", "new");
  const std::string prefix(17, 'p');
  const std::string name(52, 'n');
  qviefn(text, open_unit(name, "new"), prefix, status);
  qviefn(text, open_unit(name + "n", "new"), prefix, status);
  EXPECT_FALSE(status.failed()) << status.text();
  // The file is closed, and kept, before its text is read back and compared.
  clfile(text, "Keep", status);
  EXPECT_THAT(lines_of(read_file("out.txt")),
              ElementsAre(" ! (" + prefix + " '" + name + "'.)", " ! (" + prefix, " ! '" + name + "n'.)"));
}

// The limit counts prefix and name together: 17 + 54 = 71 fits, 17 + 55 = 72 is split. The opening
// is two characters shorter than in a text file, so the longest whole line is again 78.
TEST_F(IoReports, NameLineOnTheTerminalIsSplitOnlyPastSeventyOneCharacters) {
  const std::string prefix(17, 'p');
  const std::string at_limit(54, 'n');
  const std::string past_limit(55, 'm');
  struct Case {
    std::string name;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {at_limit, {" (" + prefix + " '" + at_limit + "'.)"}},
      {past_limit, {" (" + prefix, "   '" + past_limit + "'.)"}},  // the second line is wrapped as a message
  };
  for (const Case& c : cases) {
    const int unit = open_unit(c.name, "new");
    take_terminal();
    qviefn(0, unit, prefix, status);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(lines_of(take_terminal()), c.lines) << c.name.size();
  }
}

// The four reports of a failed operation are written whatever the caller's status holds, and leave their own
// status: the unit's description and file where a unit is involved, then the run-time library's text of the value.
TEST_F(IoReports, ReportsOfFailedOperationsAreWrittenEvenWhileAnErrorIsPassedUp) {
  const int unit = open_unit("data.txt", "new");
  const std::string number = std::to_string(unit);
  const int value = iostat::short_record;
  const std::string shown_value = "      (IOSTAT value is " + std::to_string(value) + ".)";
  // The description is shown in its six characters.
  const std::vector<std::string> about_the_unit{"   [Unit is TEST  ]", "   File is: data.txt", "  "};
  const std::vector<std::string> about_the_value{"  ", " %% Run-time library error message is:",
                                                 " Attempted to read more data than exists in a record", "  "};
  struct Case {
    // A common signature lets one loop call all four reports; the lambdas capture nothing, so they
    // convert to function pointers, and each drops the argument its report does not take.
    void (*report)(int unit, int value, Status& status);
    const char* status;
    std::vector<std::string> opening;
    bool names_the_unit;
    bool explains_the_value;
  };
  const Case cases[] = {
      {[](int u, int v, Status& s) { qvrerr(u, v, s); }, "E-Read error",
       {"  ", "   **STOP since error during read from unit number " + number + ".", shown_value}, true, true},
      {[](int u, int, Status& s) { qveofe(u, s); }, "E--END OF FILE DURING READ",
       {"  ", "   **STOP since end of file reached during", "     a read statement from unit number " + number + "."},
       true, false},
      {[](int u, int v, Status& s) { qvwerr(u, v, s); }, "E-WRITE ERROR",
       {"  ", "   ** ERROR during write to unit number " + number + ".", shown_value, "  Is the disk full?", "  "},
       true, true},
      {[](int, int v, Status& s) { qviwer(v, s); }, "E-Internal write error",
       {"  ", "   ** ERROR during internal write.", shown_value}, false, true},
  };
  for (const Case& c : cases) {
    take_terminal();
    // Set again on each pass, because the previous report has replaced it with its own status.
    status = "E-Earlier";
    c.report(unit, value, status);
    EXPECT_EQ(status.text(), c.status);
    // The order is fixed: opening, unit, value. The read error thus expects 3 + 3 + 4 = 10 lines,
    // the end of file 6 and the internal write 7; since whole lists are compared, an extra line
    // fails too.
    std::vector<std::string> expected = c.opening;
    if (c.names_the_unit) expected.insert(expected.end(), about_the_unit.begin(), about_the_unit.end());
    if (c.explains_the_value) expected.insert(expected.end(), about_the_value.begin(), about_the_value.end());
    EXPECT_EQ(lines_of(take_terminal()), expected) << c.status;
  }
}

TEST_F(IoReports, WriteErrorIsRecordedInTheRunSettingsWhateverTheCallerDoesNext) {
  EXPECT_EQ(settings::letter(settings::write_error), 'n');
  qvwerr(new_unit("NOFILE", status), 28, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  // Clearing the status must leave the recorded letter at 'y', which shows that the record is kept
  // apart from the caller's status.
  status = Status();
  EXPECT_EQ(settings::letter(settings::write_error), 'y');
  EXPECT_THAT(terminal(), HasSubstr(" Is the disk full?"));
}

}  // namespace
}  // namespace yarv::test
