// The details of a unit and the report of a unit without a file are lines made in memory. Every allocation that
// they make is refused in turn: no std::bad_alloc leaves their lines, the details are cut short at most, and the
// report still fails under its own name, or, in clean-up, keeps the first error.
// (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include <functional>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using UnitDetailsMemory = RunTest;

TEST_F(UnitDetailsMemory, ARefusedAllocationStaysInsideTheReport) {
  const int unit = open_unit("a file with a name longer than a string holds in place.txt", "new");
  const int no_file = new_unit("NOFILE", status);
  take_terminal();
  qvtun(unit);
  const std::string details = take_terminal();
  ASSERT_THAT(details, HasSubstr("File is: a file with a name"));
  struct Case {
    std::string_view routine;
    std::string first_error;  // the status on entry
    std::function<void()> call;
  };
  const Case cases[] = {
      {"QVTUN", "", [&] { qvtun(unit); }},
      {"QVFLATUN", "", [&] { qvflatun(no_file, true, "fatal", status); }},
      {"QVFLATUN", "E-First", [&] { qvflatun(no_file, true, "fatal", status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.first_error));
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status = c.first_error;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      // The trace writer's own lack of memory ends the run as any lack of memory does: only then, once the
      // report's error is set, may std::bad_alloc come out.
      EXPECT_TRUE(!refusal.thrown || status.text() == "E-No file connected to unit") << status.text();
      if (refusal.thrown) continue;
      if (c.routine == "QVTUN") {
        EXPECT_TRUE(details.starts_with(said)) << said;
      } else if (c.first_error.empty()) {
        EXPECT_TRUE(status.failed());
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVFLATUN)"), 1) << said;
      } else {
        EXPECT_EQ(status.text(), c.first_error);
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE:"), 0) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
  close_and_free(unit, "keep", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// A close makes nothing in memory that could be refused: whatever allocation is refused meanwhile, the file
// is closed and kept, no std::bad_alloc leaves it, and the status is the one it had.
TEST_F(UnitDetailsMemory, AFileIsClosedWhateverAllocationIsRefused) {
  const std::string name = "a closed file with a name longer than a string holds in place.txt";
  for (const std::string_view first_error : {"", "E-First"}) {
    SCOPED_TRACE(first_error);
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const int unit = open_unit(name, "new");
      ASSERT_TRUE(status.blank()) << status.text();
      status = first_error;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { clfile(unit, "keep", status); });
      take_terminal();
      Status freeing;
      free_unit(unit, freeing);
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(connection(unit), nullptr);
      EXPECT_EQ(status.text(), first_error);
      EXPECT_TRUE(file_exists(name));
    }
  }
}

}  // namespace
}  // namespace yarv::test
