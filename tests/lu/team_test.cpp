// The team's threads: a thread that the team has made has its allocator arena before the budget goes on, and
// the budget gives a team under an address-space limit that leaves room for the store to grow by a fifth.
#include <omp.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "frame/common/zgmnz.h"
#include "frame/frame.h"
#include "lu/team.h"
#include "lu/thread_budget.h"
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

// Sets the address-space limit to what the process has mapped and room more.
bool limit_room(std::int64_t room) {
  rlimit limit{};
  limit.rlim_cur = static_cast<rlim_t>(address_space_in_use() + room);
  limit.rlim_max = RLIM_INFINITY;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// In a child process (see above), with wanted threads: the members given under a limit that first leaves a
// quarter of a GiB free, then 2 GiB, beside a store of 3 GiB whose pages are never touched. Exit code 0 when
// they are 1 and then wanted.
[[noreturn]] void team_beside_a_large_store(int wanted) {
  constexpr std::int64_t gib = std::int64_t{1} << 30;
  omp_set_num_threads(wanted);
  constexpr std::int64_t entries = gib / 4;
  if (!zgmnz::eqcoef.try_allocate({entries}) || !zgmnz::eqrow.try_allocate({entries}) ||
      !zgmnz::eqcol.try_allocate({entries}))
    std::_Exit(2);
  if (!limit_room(gib / 4)) std::_Exit(3);
  const int first = lu::team_members(wanted, 0);
  if (first != 1) {
    std::fprintf(stderr, "with a quarter of a GiB free: %d members\n", first);
    std::_Exit(4);
  }
  if (!limit_room(2 * gib)) std::_Exit(3);
  const int later = lu::team_members(wanted, 0);
  if (later != wanted) {
    std::fprintf(stderr, "with 2 GiB free: %d members of %d\n", later, wanted);
    std::_Exit(1);
  }
  std::_Exit(0);
}

// The store cannot grow as large again in 2 GiB, but it can by a fifth beside a team of four; and a limit that
// first leaves room for the caller alone is asked again at the next call, once it has been raised.
TEST(Team, TheBudgetKeepsRoomForTheStoreToGrowByAFifthAndAsksTheLimitAgain) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no limit leaves a known room";
#endif
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
    GTEST_SKIP() << "one processor: the team has one member whatever the memory";
  const int wanted = std::min(4, CPU_COUNT(&allowed));
  // The budget is the process's own: a child forked after other tests of this program have made the team
  // would find it made, without its threads. A child that starts the program again has a budget of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(team_beside_a_large_store(wanted), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yarv::test
