// The shock statements are taken with status lists of a place for every component: a refusal of that memory is
// the shock routine's own allocation failure, with its trace, not an exception out of it.
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(ShockStatementsMemory, WithoutRoomForTheStatusListsTheShocksFailWithTheirTrace) {
  ShockRun run("shock y = 1 ;");
  std::size_t components = 0;
  for (int v = 1; v <= dqinc1::numcvc; ++v) components += static_cast<std::size_t>(dqinc1::cvcncp(v));
  ASSERT_GT(components, 0U);
  allocations::refused_size = components;  // the first list: a character for each component
  bool thrown = false;
  try {
    run.read_shocks();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  allocations::refused_size = 0;
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CMCHSH", "ZGSHK"})) << shown;
}

}  // namespace
}  // namespace yarv::test
