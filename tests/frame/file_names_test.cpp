// Temporary names in the current directory, and the report line that names a unit's file.
#include <filesystem>
#include <string>

#include "frame/connection.h"
#include "frame/end_of_run.h"
#include "frame/file_names.h"
#include "frame/run_settings.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using FileNames = RunTest;
using ::testing::HasSubstr;

// Every case starts in an empty directory, and the later random-name check starts with all
// numbered names and the fallback taken.
TEST_F(FileNames, TemporaryNamesSkipTakenAndAvoidedNames) {
  struct Case {
    std::vector<std::string> existing;
    std::string suffix, avoid, expected;
  };
  std::vector<std::string> all;
  for (int number = 1; number <= 99; ++number) {
    // The stem stays five characters long: 9 gives "qvxx9.tmp" and 10 gives "qvx10.tmp".
    all.push_back(concat(number < 10 ? "qvxx" : "qvx", std::to_string(number), ".tmp"));
  }
  std::vector<std::string> all_and_stem = all;
  all_and_stem.push_back("qvxxx.tmp");
  const std::string too_long(300, 's');  // longer than the file system allows a name to be
  // The third case avoids "QVXX2.TMP" in capitals and still skips "qvxx2.tmp", so the comparison
  // ignores case. The last two reach the fallback stem "qvxxx": once because all 99 numbers are
  // taken, once because no name with that suffix can exist.
  const Case cases[] = {
      {{}, ".tmp", "", "qvxx1.tmp"},
      {{"qvxx1.tmp"}, ".tmp", "", "qvxx2.tmp"},
      {{"qvxx1.tmp"}, ".tmp", "QVXX2.TMP", "qvxx3.tmp"},
      {{"qvxx1.tmp", "qvxx2.tmp", "qvxx3.tmp", "qvxx4.tmp", "qvxx5.tmp", "qvxx6.tmp", "qvxx7.tmp", "qvxx8.tmp",
        "qvxx9.tmp"},
       ".tmp", "", "qvx10.tmp"},
      {all, ".tmp", "", "qvxxx.tmp"},
      {{}, too_long, "", "qvxxx" + too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 12));
    // Files left by the previous case would count as taken names and shift the expected number.
    for (const std::string& name : list_directory()) std::filesystem::remove(name);
    for (const std::string& name : c.existing) write_file(name, "");
    EXPECT_EQ(qvtmn2(c.suffix, c.avoid), c.expected);
  }
  for (const std::string& name : all_and_stem) write_file(name, "");
  const std::string random = qvtmpn(".tmp");
  // The final 4 is the length of ".tmp", which makes 25 characters in all.
  EXPECT_EQ(random.size(), 2u + 19 + 4) << random;
  EXPECT_FALSE(file_exists(random));
}

// The report names a unit's file; an inquiry that finds no file fails unless an error is being reported
// already, also while the run is stopping.
TEST_F(FileNames, TheReportFileNamesTheFileOfAUnit) {
  const int report = open_unit("report", "new");
  const int data = open_unit("data.har", "new");
  // This unit has a number but no file connected, so inquiring for its file name fails.
  const int unconnected = new_unit("TEST", status);
  qvsrpt(true, report);
  qvfnrp("Data file", data, status);
  ASSERT_FALSE(status.failed()) << status.text();

  struct Case {
    bool stopping;
    std::string_view status_before, status_after;
    bool reported;
  };
  const Case cases[] = {{false, "", "E-INQUIRE ERROR", true},
                        {true, "", "E-INQUIRE ERROR", true},
                        {false, "E-Earlier", "E-Earlier", false},
                        {true, "E-Earlier", "E-Earlier", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.stopping ? "stopping " : "", c.status_before));
    take_terminal();
    status = c.status_before;
    qvsstp(c.stopping);
    qvfnrp("Other file", unconnected, status);
    // Switched off before the checks, so that the stopping state does not reach the next case.
    qvsstp(false);
    EXPECT_EQ(status.text(), c.status_after);
    EXPECT_EQ(terminal().find(concat("   ** INQUIRE ERROR on unit number ", edit_i(unconnected, 6), ".\n")) !=
                  std::string::npos,
              c.reported)
        << terminal();
  }
  // The last case leaves "E-Earlier" in the status, which would make the assertion below fail.
  status.clear();
  qvsrpt(false, 0);
  qvfnrp("Data file", data, status);
  close_and_free(report, "keep", status);
  ASSERT_FALSE(status.failed()) << status.text();
  // A single line is expected: the failed inquiries add nothing, nor does the second call for the
  // same unit, made after reporting was turned off.
  EXPECT_EQ(read_file("report"), concat("Data file = ", file_name_of(data), "\n"));
}

}  // namespace
}  // namespace yarv::test
