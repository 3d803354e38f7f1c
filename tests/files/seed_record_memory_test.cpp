// The record of the uniform generator's seed takes its memory on the first call. A refusal of that memory is
// the recording routine's own allocation failure; the record is then not there, and a later call makes it.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <atomic>
#include <cstddef>

#include "frame/random.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using SeedRecordMemory = RunTest;

TEST_F(SeedRecordMemory, WithoutRoomForTheRecordTheCallFails) {
  allocations::refused_size = sizeof(int);
  qvsrnd(true, status);
  allocations::refused_size = 0;
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVSRND)"), 1);
  EXPECT_TRUE(zbzgcom1::origseedvalues.empty());

  // With the memory, the record is made, and the seed put back gives the same sequence again.
  Status again;
  qvsrnd(true, again);
  EXPECT_TRUE(again.blank()) << again.text();
  EXPECT_EQ(zbzgcom1::origseedvalues.size(), 1u);
  const float first = uniform_random();
  restore_random_seed();
  EXPECT_EQ(uniform_random(), first);

  // Once made, the record is kept: a later call needs no memory and only stores the seed of that moment.
  allocations::refused_size = sizeof(int);
  qvsrnd(false, again);
  const std::size_t still_refused = allocations::refused_size.exchange(0);
  EXPECT_TRUE(again.blank()) << again.text();
  EXPECT_EQ(still_refused, sizeof(int));
  const float next = uniform_random();
  restore_random_seed();
  EXPECT_EQ(uniform_random(), next);
}

}  // namespace
}  // namespace yarv::test
