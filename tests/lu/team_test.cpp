// The team's threads: a thread that the team has made has its allocator arena before the budget goes on.
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "frame/frame.h"
#include "lu/team.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The budget of the LU's threads probes the room for a thread and its BLAS buffer, then maps the buffer:
// address space that a thread made earlier takes later (its arena, at its first allocation) could fill that
// room between the two, and OpenBLAS, refused, asks again for ever. On one processor a new thread runs late,
// as on a loaded machine.
TEST(Team, AThreadMadeHasItsArenaWhenAddMemberReturns) {
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  for (int thread = 0; thread < 8; ++thread) {
    ASSERT_TRUE(lu::Team::add_member());
    const std::int64_t returned = address_space_in_use();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(address_space_in_use(), returned) << "thread " << thread;
  }
  sched_setaffinity(0, sizeof before, &before);
}

}  // namespace
}  // namespace yarv::test
