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
  const std::int64_t position = connection(unit)->position();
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
  status = "E-Earlier";
  qvrew(unit, status);
  EXPECT_EQ(status.text(), "E-Earlier");
  EXPECT_EQ(terminal(), "");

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
  EXPECT_THAT(shown, HasSubstr("\n    ** INQUIRE ERROR on unit number " + edit_i(unit, 6) + ".\n" +
                               "       (IOSTAT value is      0.)\n"));
  EXPECT_EQ(occurrences(shown, "QVIEFN"), 1);

  take_terminal();
  qviefn(0, unit, "Equations file is", status);
  EXPECT_EQ(status.text(), "E-INQUIRE ERROR");
  EXPECT_EQ(terminal(), "");
}

TEST_F(IoReports, NameLineInATextFileIsACommentAndSplitWhenLong) {
  const int text = open_unit("out.txt", "new");
  const std::string prefix(17, 'p');
  const std::string name(52, 'n');
  qviefn(text, open_unit(name, "new"), prefix, status);
  qviefn(text, open_unit(name + "n", "new"), prefix, status);
  EXPECT_FALSE(status.failed()) << status.text();
  clfile(text, "Keep", status);
  EXPECT_THAT(lines_of(read_file("out.txt")),
              ElementsAre(" ! (" + prefix + " '" + name + "'.)", " ! (" + prefix, " ! '" + name + "n'.)"));
}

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

TEST_F(IoReports, WriteErrorIsRecordedInTheRunSettingsWhateverTheCallerDoesNext) {
  EXPECT_EQ(settings::letter(settings::write_error), 'n');
  qvwerr(new_unit("NOFILE", status), 28, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  status = Status();
  EXPECT_EQ(settings::letter(settings::write_error), 'y');
  EXPECT_THAT(terminal(), HasSubstr(" Is the disk full?"));
}

}  // namespace
}  // namespace yarv::test
