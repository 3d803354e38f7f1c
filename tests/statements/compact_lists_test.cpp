// Compact lines of numbers: runs as ranges, and where the lines break.
#include "statements/compact_lists.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class CompactLists : public RunTest {
 protected:
  std::vector<std::string> lines(const std::vector<int>& numbers, int width) {
    std::vector<std::string> texts;
    for (int offset = 0; offset < std::ssize(numbers);) {
      const CompactLine line =
          prcmpc(numbers, static_cast<int>(numbers.size()) - offset, offset, width, status);
      EXPECT_GT(line.numbers, 0);
      if (line.numbers == 0) break;
      texts.push_back(line.text);
      offset += line.numbers;
    }
    return texts;
  }
};

TEST_F(CompactLists, JoinRunsOfThreeOrMoreIntoRanges) {
  EXPECT_THAT(lines({1, 2, 3, 5, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 78),
              ElementsAre("1 - 3, 5, 7, 8, 10 - 20"));
  EXPECT_THAT(lines({4}, 78), ElementsAre("4"));
  EXPECT_THAT(lines({1, 2}, 78), ElementsAre("1, 2"));
  EXPECT_THAT(lines({1, 2, 3}, 78), ElementsAre("1 - 3"));
}

TEST_F(CompactLists, BreakBeforeANumberAfterItsSeparatorAndBeforeARangeAfterAComma) {
  std::vector<int> odd;
  for (int n = 1; n <= 199; n += 2) odd.push_back(n);
  const std::vector<std::string> broken = lines(odd, 78);
  ASSERT_GE(broken.size(), 2u);
  EXPECT_EQ(broken[0], "1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41,");
  EXPECT_EQ(broken[0].size(), 78u);
  EXPECT_TRUE(broken[1].starts_with("43, 45,")) << broken[1];
  EXPECT_TRUE(broken[1].ends_with("77, 79, ")) << broken[1];
  // A range moves to the next line whole.
  EXPECT_THAT(lines({1, 3, 100, 101, 102}, 12), ElementsAre("1, 3,", "100 - 102"));
}

TEST_F(CompactLists, PrintsEachLineAfterABlankAndRefusesAWidthTooSmall) {
  prcmp(0, std::vector<int>{1, 2, 3, 5}, 4, 0, 500, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr(" 1 - 3, 5"));
  prcmp(0, std::vector<int>{12345}, 1, 0, 5, status);
  EXPECT_EQ(status.text(), "E-No room to write next part");
}

// A width above the longest line is the longest line: the odd numbers to 399 take five lines of up to 200
// characters, whatever wider width is asked for. (The formatter breaks each of them again at the terminal's width.)
TEST_F(CompactLists, PrintLinesOfAtMostTwoHundredCharacters) {
  std::vector<int> odd;
  for (int n = 1; n <= 399; n += 2) odd.push_back(n);
  const int count = static_cast<int>(odd.size());
  const std::vector<std::string> at_most_200 = lines(odd, 200);
  ASSERT_EQ(at_most_200.size(), 5u);
  // The line composer keeps to the longest line too, whatever width it is given.
  EXPECT_EQ(lines(odd, 500), at_most_200);
  const auto printed = [&](int width) {
    prcmp(0, odd, count, 0, width, status);
    EXPECT_EQ(status.text(), "") << width;
    return take_terminal();
  };
  const std::string at_200 = printed(200);
  EXPECT_THAT(at_200, HasSubstr(" 101,"));  // the end of the first line
  EXPECT_NE(printed(150), at_200);
  for (const int width : {201, 500}) EXPECT_EQ(printed(width), at_200) << width;
}

// An empty list is a fault of the caller: the line composer's count check stops the run.
TEST_F(CompactLists, RefuseAnEmptyList) {
  prcmp(0, std::vector<int>{1, 2}, 0, 0, 78, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("POSITION: 120"));
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string said = terminal();
  EXPECT_THAT(said, Not(HasSubstr(" 1, 2")));
  EXPECT_LT(said.find("PRCMPC"), said.find("PRCMP "));
}

// The checks of a line stop at the first that fails: its report and trace are the only ones.
TEST_F(CompactLists, StopAtTheFirstFailedCheck) {
  const std::vector<int> numbers{1, 2};
  prcmpc(numbers, 0, 0, 0, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("POSITION: 120"));
  const std::string said = terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: TSTLEI)"), 1) << said;
  EXPECT_EQ(occurrences(said, "should not have been greater"), 1) << said;
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: PRCMPC)"), 1) << said;
}

// The room for a line is taken before anything is written into it: a refusal of it is the composer's own
// allocation failure, traced through the printer, and nothing of the list is printed.
TEST_F(CompactLists, WithoutRoomForALineNothingIsPrinted) {
  std::vector<int> odd;
  for (int n = 1; n <= 49; n += 2) odd.push_back(n);
  // A line 30 wide takes room for 30 characters and its end.
  const allocations::Refusal refusal = allocations::refuse_allocation(
      31, [&] { prcmp(0, odd, static_cast<int>(odd.size()), 0, 30, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, Not(HasSubstr("1, 3, 5")));
  EXPECT_LT(said.find("(ERROR RETURN FROM ROUTINE: PRCMPC)"), said.find("(ERROR RETURN FROM ROUTINE: PRCMP )"));
}

// The lines are written through the formatter, which makes them in memory. Every allocation of 1 to 512 bytes
// that the printing of a list makes is refused in turn: each refusal is the printer's own allocation failure,
// traced once under its name, and no std::bad_alloc leaves it.
TEST_F(CompactLists, EveryAllocationOfThePrintingIsItsOwnFailure) {
  std::vector<int> odd;
  for (int n = 1; n <= 199; n += 2) odd.push_back(n);
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { prcmp(0, odd, static_cast<int>(odd.size()), 0, kCompactListWidth, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: PRCMP )"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
