#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using MappingEntries = RunTest;

TEST_F(MappingEntries, AMappingIsRecordedOncePerNeed) {
  zbzgcom1::zbalmf("p", 1, status);
  table::zbaddmf("t", 3, 7, status);
  table::zbaddmf("t ", 3, 7, status);
  table::zbaddmf("g", 3, 7, status);
  table::zbaddmf("t", 7, 3, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbzgcom1::nummf, 3);
  EXPECT_EQ(zbzgcom1::mfneededforzgordq(2), 'g');
  EXPECT_EQ(zbzgcom1::mfdomain(3), 7);
  EXPECT_EQ(zbzgcom1::mfcodomain(3), 3);
  for (const std::string_view code : {"", "x", "tg"}) {
    table::zbaddmf(code, 1, 2, status);
    EXPECT_EQ(status.text(), trimmed(concat("E-Unexpected NeededFor: ", code)));
    status.clear();
  }
  EXPECT_EQ(zbzgcom1::nummf, 3);

  // The table is full; it grows to twice its capacity plus one and keeps what it holds.
  ASSERT_EQ(zbzgcom1::mmnmf, 3);
  table::zbaddmf("g", 7, 3, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbzgcom1::mmnmf, 7);
  EXPECT_EQ(zbzgcom1::nummf, 4);
  for (int mapping = 1; mapping <= 4; ++mapping) {
    const int domain = mapping <= 2 ? 3 : 7;
    const char needed_for = mapping == 2 || mapping == 4 ? 'g' : 't';
    EXPECT_EQ(zbzgcom1::findmfnumber(domain, 10 - domain, needed_for), mapping);
  }
}

// The refusal of a need code is made of a string and reported in a notice: every allocation that it makes is
// refused in turn, and each refusal that fails the addition is its own allocation failure, traced once under its
// name, never an exception out of it.
TEST_F(MappingEntries, EveryAllocationOfTheRefusalOfANeedCodeIsItsOwnFailure) {
  int failed = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { table::zbaddmf("x", 3, 7, status); });
    const std::string said = take_terminal();
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    if (!refusal.used) continue;
    ++failed;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBADDMF)"), 1) << said;
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(zbzgcom1::nummf, 0);
}

}  // namespace
}  // namespace yarv::test
