// The available-memory estimate under a lack of memory: its two lines are only a report, whose problems never
// reach its caller.
// (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using EstimateMemory = RunTest;

// Every allocation that the two lines make is refused in turn: none of them ends the estimate or its caller,
// and the estimate is still returned.
TEST_F(EstimateMemory, ARefusalWhilePrintingTheEstimateDoesNotReachTheCaller) {
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    SCOPED_TRACE(size);
    take_terminal();
    float megabytes = -1;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { megabytes = qvhmem("at the start"); });
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_GT(megabytes, 0);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
