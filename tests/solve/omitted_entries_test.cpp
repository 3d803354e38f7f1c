#include "frame/common/zgdebg.h"
#include "solve/internal/omitted_entries.h"
#include "tests/solve/small_system.h"

namespace yarv::test {
namespace {

using Entries = std::vector<std::tuple<int, int, float>>;

class OmittedEntries : public SmallSystem {
 protected:
  OmittedEntries() {
    describe(3, {1, 1, 1}, "nnn");
    fill({{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}});
    lhsnz = zgmnz::eqnz;
    take_terminal();
  }
  int lhsnz = 0;
};

TEST_F(OmittedEntries, ListedPositionsLeaveTheStoreAndThePointersFollow) {
  omit_entries_at({2, 4}, lhsnz, Routine("ZGSIM", status));
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lhsnz, 2);
  zgmnz::eqnz = lhsnz;
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 2, 3.0f}}));
  EXPECT_EQ((std::vector{dqinc5::colptr(1), dqinc5::colptr(2), dqinc5::colptr(3), dqinc5::colptr(4)}),
            (std::vector{1, 2, 3, 3}));
  EXPECT_TRUE(zgdebg::debg(20));
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Omitting entry number 4"));
  EXPECT_THAT(output, HasSubstr("After omitting 2, LHSNZ=2"));
}

TEST_F(OmittedEntries, APositionOutsideTheStoreIsRefusedBeforeAnythingMoves) {
  omit_entries_at({1, 5}, lhsnz, Routine("ZGSIM", status));
  EXPECT_EQ(status.text(), "E-Omit position out of range");
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
}

TEST_F(OmittedEntries, AnyOtherSizeOfLeftHandSideIsUntouched) {
  zgdebg::debg(39) = true;
  omit_listed_entries(lhsnz, true, Routine("ZGSIM", status));
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(terminal(), "");
}

}  // namespace
}  // namespace yarv::test
