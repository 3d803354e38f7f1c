// The check of the extra statements makes its lines, texts and work lists on the heap: memory refused for one
// of them is the check's allocation failure, traced once, with its INF work file deleted as on its other ways
// out after a failure, and not an exception out of it.
#include <filesystem>
#include <string>
#include <string_view>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The INF work files left in the folder of the run.
int work_files_left() {
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    left += entry.path().extension() == ".inx";
  return left;
}

TEST(ExtraCheckMemory, EveryAllocationOfTheCheckIsItsAllocationFailure) {
  constexpr std::string_view kSets = "xset a (x1 - x3) ;\nxset b (y1 - y3) ;\nxset s = a + b ;\n";
  int failed = 0;
  // Size 0 refuses nothing: the check that the refusals cut short.
  for (std::size_t size = 0; size <= 512; ++size) {
    CommandRun run(kSets);
    Status& status = run.status;
    dqinc5::allig(10, status);
    dqinc5::allrig(6, status);
    dqinc5::allst("p", 6, status);
    zgbas1::zgantermnsing(6, status);
    dqinc5::allss("p", 6, status);
    dqinc5::allfl(6, status);
    // As for a model without set expressions of its own: each store holds one place.
    zgbas1::zgasetexparray(1, status);
    zgbas1::zgasetsingletonarray(1, status);
    zgbas1::zgasetexpstack(true, status);
    const int eltun = open_element_file(status);
    ASSERT_FALSE(status.failed()) << status.text();
    int displays = 0;
    run.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgpeac(true, displays, eltun, status); });
    const std::string shown = run.terminal();
    SCOPED_TRACE(size);
    if (size == 0) {
      ASSERT_FALSE(status.failed()) << shown;
      ASSERT_EQ(dqinc5::numst, 3);
      ASSERT_THAT(shown, HasSubstr(R"([Finished checking "extra" statements on the Command file.])"));
      continue;
    }
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    const std::vector<std::string> traced = traced_routines(shown);
    EXPECT_EQ(traced.empty() ? "" : traced.back(), "ZGPEAC") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPEAC)"), 1) << shown;
    EXPECT_EQ(work_files_left(), 0);
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace yarv::test
