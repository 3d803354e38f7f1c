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
    EXPECT_TRUE(traced_last_and_once(shown, "ZGPEAC")) << shown;
    EXPECT_EQ(work_files_left(), 0);
  }
  EXPECT_GT(failed, 0);
}

// The names of the two work files are the Command file's root with their suffixes. A root too long to be held
// in place makes each name on the heap (joined, then cut to its room) in the routine that opens the files:
// memory refused for one of them is that routine's allocation failure, traced under it and then under the
// check, and not an exception past it. No other request of the check has the size of these names, so each
// request of that size is refused in turn, those of the opener that copies the name included.
TEST(ExtraCheckMemory, ARefusedNameOfAWorkFileIsTheOpeningsAllocationFailure) {
  const std::string folder = std::string(150, 'f') + "/" + std::string(141, 'g');
  const std::string root = folder + "/sim";
  const std::size_t name_size = root.size() + std::string_view(".exs").size() + 1;
  std::size_t refused = 0;
  for (std::size_t passed = 0;; ++passed) {
    CommandRun run;
    std::filesystem::create_directories(folder);
    run.read("cpu = yes ;\n", root + ".cmf");
    Status& status = run.status;
    dqinc5::allig(1, status);
    dqinc5::allst("p", 1, status);
    dqinc5::allss("p", 1, status);
    dqinc5::allfl(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    int displays = 0;
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        name_size, [&] { zgpeac(true, displays, 0, status); }, passed);
    if (!refusal.used) break;
    ++refused;
    const std::string shown = run.terminal();
    SCOPED_TRACE(passed);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    std::vector<std::string> traced = traced_routines(shown);
    ASSERT_GE(traced.size(), 2u) << shown;
    EXPECT_EQ(traced.end()[-2], "ZGPEBG") << shown;
    EXPECT_EQ(traced.back(), "ZGPEAC") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPEBG)"), 1) << shown;
    EXPECT_FALSE(std::filesystem::exists(root + ".inx"));
  }
  // The two names, joined and cut, at least.
  EXPECT_GE(refused, 4u);
}

}  // namespace
}  // namespace yarv::test
