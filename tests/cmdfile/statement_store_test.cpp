#include "cmdfile/statement_store.h"

#include <string>
#include <tuple>

#include "frame/qvbas1.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace qvcm;

class StatementStore : public RunTest {
 protected:
  std::string take_status() {
    const std::string text(status.text());
    status.clear();
    return text;
  }
};

TEST_F(StatementStore, ActionsAreTheWholeWordWithTrailingBlanksIgnored) {
  qvalcm("p ", 2, 5, status);
  ASSERT_EQ(take_status(), "");
  EXPECT_EQ(std::tuple(mmcm, mmcmch, cmst.size(), cmen.size(), cmch.size()), std::tuple(2, 5, 2, 2, 5));
  for (const char* action : {"P", "pd", "x", "?", " d"}) {
    SCOPED_TRACE(action);
    qvbas1::qvinternalerroroccurred = false;
    qvalcm(action, 7, 9, status);
    EXPECT_EQ(take_status(), "E-Unexpected ACTION");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVALCM)\n   (E-Unexpected ACTION)\n"));
    EXPECT_EQ(std::tuple(mmcm, mmcmch, cmst.size(), cmch.size()), std::tuple(2, 5, 2, 5));
  }
  qvalcm("d  ", 3, 4, status);
  EXPECT_EQ(take_status(), "");
  EXPECT_EQ(std::tuple(mmcm, mmcmch, cmst.size(), cmen.size(), cmch.size()), std::tuple(3, 4, 3, 3, 4));
}

// A "p" finds any of the three arrays still there, and a "d" any of them missing.
TEST_F(StatementStore, EachArrayOfTheStoreIsCheckedBeforeItIsFreedOrMade) {
  qvalcm("d", 2, 5, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  EXPECT_THAT(take_terminal(), HasSubstr("%% Trying to deallocate something not allocated.\n  (IOSTAT value is 1.)"));
  EXPECT_EQ(std::tuple(mmcm, mmcmch), std::tuple(0, 0));

  cmch = Array<char>(3);  // the characters alone are still there
  qvalcm("p", 2, 5, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  const std::string told = take_terminal();
  EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
  EXPECT_THAT(told, HasSubstr("(ERROR RETURN FROM ROUTINE: QVALCM)"));
  EXPECT_EQ(std::tuple(mmcm, mmcmch, cmch.size()), std::tuple(2, 5, 3));  // the request is kept, the array too

  cmch.release();
  cmst = Array<int>(2);  // the starts alone are still there: the ends are found missing after them
  qvalcm("d", 4, 6, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  EXPECT_FALSE(cmst.allocated());
  EXPECT_EQ(std::tuple(mmcm, mmcmch), std::tuple(2, 5));

  // Each group's length is set as that group is made: the starts and ends come first, and when they cannot be
  // had the characters are not asked for and keep their length.
  cmst = Array<int>(2);
  qvalcm("p", 7, 9, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_EQ(std::tuple(mmcm, mmcmch, cmch.allocated()), std::tuple(7, 5, false));
}

}  // namespace
}  // namespace yarv::test
