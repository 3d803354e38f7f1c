// The "start with" statements are read as words made on the heap, and their report is a line made there:
// memory refused for one of them is the reader's allocation failure, traced once, not an exception out of it.
#include "frame/common/zgmemwf.h"
#include "frame/common/zgstmnz.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(StartSizesMemory, EveryAllocationOfTheStatementsIsTheReadersOwnFailure) {
  const std::string text = "start with mmnz2 = 500 ; start with mmnz1 = 300 ; start with mmnz = 40 ;";
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    CommandRun run(text);
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgsnz(true, run.status); });
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !run.status.failed()) continue;
    ++refused;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    const std::vector<std::string> traced = traced_routines(shown);
    EXPECT_EQ(traced.empty() ? "" : traced.back(), "ZGSNZ") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSNZ)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
  // With the memory, the sizes are taken and reported.
  CommandRun run(text);
  zgsnz(true, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ((std::vector{zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2}), (std::vector{300, 300, 500}));
  EXPECT_EQ(run.lines_with("with MMNZ=").size(), 1u) << run.terminal();
}

}  // namespace
}  // namespace yarv::test
