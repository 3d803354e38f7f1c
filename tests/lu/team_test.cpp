// The team's threads: a thread that the team has made has its allocator arena before the budget goes on.
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "frame/frame.h"
#include "lu/team.h"
#include "tests/support/run_test.h"
#include "tests/support/sanitizer.h"

namespace yarv::test {
namespace {

// The budget of the LU's threads probes the room for a thread and its BLAS buffer, then maps the buffer:
// address space that a thread made earlier takes later (its arena, at its first allocation) could fill that
// room between the two, and OpenBLAS, refused, asks again for ever. On one processor a new thread runs late,
// as on a loaded machine.
TEST(Team, AThreadMadeHasItsArenaWhenAddMemberReturns) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator has no arenas of the C library and maps memory as it pleases";
#endif
  // In a child process: the BLAS library's own threads, made as it is loaded, map their buffers whenever they
  // first run, which on a loaded machine can be at any moment of the measure; a forked child has none of them.
  EXPECT_EXIT(
      {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(2);
        for (int thread = 0; thread < 8; ++thread) {
          if (!lu::Team::add_member()) std::_Exit(3);
          const std::int64_t returned = address_space_in_use();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          const std::int64_t later = address_space_in_use();
          if (later != returned) {
            std::fprintf(stderr, "thread %d: %lld bytes more after add_member returned\n", thread,
                         static_cast<long long>(later - returned));
            std::_Exit(1);
          }
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yarv::test
