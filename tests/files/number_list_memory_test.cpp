// A free-form read of numbers from a text file gathers them in a list before it stores them. A refusal of the
// memory for that list is the reader's own allocation failure, reported under its name.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <vector>

#include "frame/answers.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using NumberListMemory = RunTest;

TEST_F(NumberListMemory, WithoutRoomForTheListTheReadFailsUnderItsName) {
  constexpr int count = 1000;
  write_file("data.txt", "1000*1.5\n");
  const int unit = open_unit("data.txt", "old");
  std::vector<float> values(count);
  bool done = true;
  const allocations::Refusal refusal = allocations::refuse_allocation(
      count * sizeof(float), [&] { done = qvinra(unit, "ft", values, 1, count, 1, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(done);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVINRA)"), 1);
  EXPECT_EQ(values, std::vector<float>(count));
}

// A line of a text file with more values than the list takes is reported with the line, a marker under its
// last value and what was expected; a free-form read that stops says why. Memory refused for any of that, or
// for the line, is the reader's own allocation failure, traced once, and not an exception past its trace.
TEST_F(NumberListMemory, EveryAllocationOfTheReportOfAFaultyListIsTheReadersFailure) {
  struct Case {
    std::string_view style, text, said;
  };
  for (const Case& c : {Case{"qv", "-1 -2 -3\n", "Expecting 2 real numbers but found (at least) 3."},
                        Case{"ft", "-1\n", "End of file reached unexpectedly"}}) {
    SCOPED_TRACE(c.style);
    write_file("data.txt", c.text);
    {
      // Without a refusal the read fails with its report.
      const int unit = open_unit("data.txt", "old");
      std::vector<float> values(2);
      EXPECT_FALSE(qvinra(unit, c.style, values, 1, 2, 1, status));
      EXPECT_THAT(take_terminal(), HasSubstr(c.said));
      Status closing;
      close_and_free(unit, "keep", closing);
    }
    int refused = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      status.clear();
      const int unit = open_unit("data.txt", "old");
      take_terminal();
      std::vector<float> values(2);
      bool done = true;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { done = qvinra(unit, c.style, values, 1, 2, 1, status); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      EXPECT_FALSE(done);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVINRA)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
