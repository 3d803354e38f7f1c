#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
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

}  // namespace
}  // namespace yarv::test
