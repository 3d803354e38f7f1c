#include "solve/internal/column_sort.h"
#include "solve/internal/right_hand_sides.h"
#include "tests/solve/small_system.h"

namespace yarv::test {
namespace {

class RightHandSides : public SmallSystem {
 protected:
  // x1 endogenous; x2 has two components, both shocked (3 and 5); x3 shocked (7) but with no entries.
  void set_up(int subtotals) {
    dqinc5::mmsbt = dqinc5::nsubto = subtotals;
    describe(2, {1, 2, 1}, "nsss");
    dqinc5::allsh(4, status);
    dqinc5::tshock = 3;
    dqinc5::shock(1) = 3.0f;
    dqinc5::shock(2) = 5.0f;
    dqinc5::shock(3) = 7.0f;
    for (int column = 1; column <= 4; ++column) {
      for (int set = 1; set <= subtotals + 1; ++set) dqinc5::shenv(column, set) = column == 1 ? 'n' : 's';
    }
    fill({{1, 1, 1.0f}, {1, 2, 2.0f}, {2, 2, -1.0f}, {2, 3, 4.0f}});
    mc20a(4, zgmnz::eqnz, status);
  }
};

TEST_F(RightHandSides, EachShockedColumnAddsItsEntriesTimesItsShock) {
  set_up(0);
  fqcirh(1, status);
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 1), dqinc5::cumcol(2, 1)), std::tuple(6.0f, 17.0f));
}

TEST_F(RightHandSides, SubtotalColumnsTakeTheirOwnShockedColumns) {
  // With subtotals: the first takes the second component of x2 only, the second the rest.
  set_up(2);
  dqinc5::shenv(2, 2) = dqinc5::shenv(4, 2) = 'x';
  dqinc5::shenv(3, 3) = 'x';
  for (int k = 1; k <= 3; ++k) zgstrh(k, 1);
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 1), dqinc5::cumcol(2, 1)), std::tuple(6.0f, 17.0f));
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 2), dqinc5::cumcol(2, 2)), std::tuple(0.0f, 20.0f));
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 3), dqinc5::cumcol(2, 3)), std::tuple(6.0f, -3.0f));
}

TEST_F(RightHandSides, TheListedShocksOfAPartlyShockedVariableMeetTheirOwnColumns) {
  // x1 endogenous; x2 has three components, the first and third shocked (3 and 5), the second endogenous;
  // x3 has two, the second shocked (7). The shocks found through the list and those found through the status
  // of the columns give the same column of the simulation.
  dqinc5::mmsbt = dqinc5::nsubto = 0;
  const std::string closure = "nsnsns";
  describe(2, {1, 3, 2}, closure);
  dqinc5::allsh(4, status);
  dqinc5::tshock = 3;
  dqinc5::shock(1) = 3.0f;
  dqinc5::shock(2) = 5.0f;
  dqinc5::shock(3) = 7.0f;
  for (int column = 1; column <= 6; ++column) dqinc5::shenv(column, 1) = closure[column - 1];
  // Every column has entries; those of the endogenous columns must not be added.
  fill({{1, 1, 100.0f}, {1, 2, 1.0f}, {2, 3, 100.0f}, {2, 4, 2.0f}, {1, 5, 100.0f}, {1, 6, -1.0f}, {2, 6, 4.0f}});
  mc20a(6, zgmnz::eqnz, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const auto expected = std::tuple(3.0f - 7.0f, 10.0f + 28.0f);
  fqcirh(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 1), dqinc5::cumcol(2, 1)), expected) << "through the list";
  dqinc5::cumcol(1, 1) = dqinc5::cumcol(2, 1) = -1.0f;
  zgstrh(1, 1);
  EXPECT_EQ(std::tuple(dqinc5::cumcol(1, 1), dqinc5::cumcol(2, 1)), expected) << "through the status";
}

}  // namespace
}  // namespace yarv::test
