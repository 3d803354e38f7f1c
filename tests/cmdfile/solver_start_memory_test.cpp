// The "start with" statements are read as words made on the heap, and their report is a line made there:
// memory refused for one of them is the reader's allocation failure, traced once, not an exception out of it.
#include <functional>

#include "frame/common/newtl.h"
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
    EXPECT_TRUE(traced_last_and_once(shown, "ZGSNZ")) << shown;
  }
  EXPECT_GT(refused, 0);
  // With the memory, the sizes are taken and reported.
  CommandRun run(text);
  zgsnz(true, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ((std::vector{zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2}), (std::vector{300, 300, 500}));
  EXPECT_EQ(run.lines_with("with MMNZ=").size(), 1u) << run.terminal();
}

// The refusal of Newton's method with another method than Euler's, and the question of the corrections, are
// lines and answers made on the heap: memory refused for one is the routine's own allocation failure, traced
// once, and not an exception out of it.
TEST(NewtonPassMemory, EveryAllocationOfTheRefusalAndTheQuestionIsTheRoutinesOwnFailure) {
  const struct {
    const char* what;
    const char* method;
    const char* answers;
    bool recovery;
    std::string_view reason;  // with all the memory
  } cases[] = {
      {"other method", "midpt", "", false, "E - Newton solution needs Euler method"},
      {"question", "euler", "c\n3\n", false, ""},
      {"answer refused in batch", "euler", "x\n", false, "E-Unexpected choice in batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      for (std::size_t passed = 0; passed < 2; ++passed) {
        SCOPED_TRACE(concat(qvaitc(static_cast<int>(size)), " after ", qvaitc(static_cast<int>(passed))));
        CommandRun run;
        qvsrec(c.recovery);
        newtl.ask_each_step = true;
        run.type(c.answers);
        int steps = 2;
        const NewtonContext context{true, true, false, c.method, 1};
        const allocations::Refusal refusal = allocations::refuse_allocation(
            size, [&] { zgnewt(context, steps, run.status); }, passed);
        EXPECT_FALSE(refusal.thrown);
        const std::string shown = run.terminal();
        if (run.status.text() != "E-Insufficient memory") {
          EXPECT_EQ(run.status.text(), c.reason) << shown;
          continue;
        }
        ++refused;
        EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
        EXPECT_TRUE(traced_last_and_once(shown, "ZGNEWT")) << shown;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
