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
}

}  // namespace
}  // namespace yarv::test
