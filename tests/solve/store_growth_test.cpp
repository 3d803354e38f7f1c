#include <numeric>

#include "frame/common/zgmnz.h"
#include "solve/internal/store_growth.h"
#include "solve/solve.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class StoreGrowth : public RunTest {
 protected:
  void fill_store(int rows, int coefficients, int columns) {
    zgmnz::eqrow.release();
    zgmnz::eqcoef.release();
    zgmnz::eqcol.release();
    zgmnz::allmnz2("p", rows, coefficients, columns, status);
    std::iota(zgmnz::eqrow.begin(), zgmnz::eqrow.end(), 1);
    std::iota(zgmnz::eqcol.begin(), zgmnz::eqcol.end(), 1001);
    for (int k = 1; k <= coefficients; ++k) zgmnz::eqcoef(k) = 0.5f * k;
    take_terminal();
  }
  void expect_contents_kept(int rows, int coefficients, int columns) {
    for (int k = 1; k <= rows; ++k) ASSERT_EQ(zgmnz::eqrow(k), k);
    for (int k = 1; k <= columns; ++k) ASSERT_EQ(zgmnz::eqcol(k), 1000 + k);
    for (int k = 1; k <= coefficients; ++k) ASSERT_EQ(zgmnz::eqcoef(k), 0.5f * k);
  }
  bool compress_on = true;
};

TEST_F(StoreGrowth, OnlyTheArraysBelowTheBaseGrowAndKeepTheirContents) {
  qvbas1::increasemmnzratema48 = "medium";
  fill_store(100, 150, 90);
  zgmnz::zgsvramnz("ma48bg", zgmnz::Grow::coefficients_and_rows, true, 120, compress_on, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(compress_on);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2, zgmnz::minmmnz), std::tuple(132, 150, 90, 90));
  expect_contents_kept(100, 150, 90);
  EXPECT_EQ(zgmnz::numnwalnz, 1);
  const std::string output = take_terminal();
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying MMNZ=144, MMNZ1=150.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying (to be used) MMNZ=132, MMNZ1=150.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Reallocated MMNZ=132, MMNZ1=150.]"));
  EXPECT_TRUE(list_directory().empty());  // the work file is gone

  // All three: the column array is below the base as well; new coefficients carry the marker.
  fill_store(100, 100, 90);
  zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, 120, compress_on, status);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(132, 132, 132));
  expect_contents_kept(100, 100, 90);
  EXPECT_EQ(zgmnz::eqcoef(101), -123.123f);
}

TEST_F(StoreGrowth, ExactGrowthWithoutTheRate) {
  fill_store(10, 10, 10);
  zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(25, 25, 25));
  expect_contents_kept(10, 10, 10);

}

TEST_F(StoreGrowth, CompressionInsteadOfGrowthForTheAnalysis) {
  fill_store(10, 10, 10);
  zgmnz::numnwalnz = 4;
  zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 20, compress_on, status);
  EXPECT_TRUE(compress_on);
  EXPECT_EQ(qvbas1::compressma48a, "yes");
  EXPECT_EQ(zgmnz::mmnz, 10);
  EXPECT_THAT(take_terminal(), HasSubstr("Have increased MMNZ etc a few times before"));
  // Once compression is on, the analysis grows the arrays like everyone else.
  zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 20, compress_on, status);
  EXPECT_FALSE(compress_on);
  EXPECT_GE(zgmnz::minmmnz, 20);
}

TEST_F(StoreGrowth, RefusedRequests) {
  fill_store(10, 10, 10);
  for (const std::int64_t new_min : {0, 10}) {
    status.clear();
    zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, new_min, compress_on, status);
    EXPECT_TRUE(status.failed());
  }
  EXPECT_EQ(status.text(), "E-NewMinValue not bigger than TESTVAL");
  expect_contents_kept(10, 10, 10);
}

TEST_F(StoreGrowth, ShorteningTheColumnArrayKeepsItsFirstEntries) {
  fill_store(10, 10, 10);
  zgmnz::zgsvraeqcol(6, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(std::tuple(zgmnz::mmnz2, zgmnz::minmmnz), std::tuple(6, 6));
  expect_contents_kept(10, 10, 6);
  EXPECT_THAT(terminal(), HasSubstr("[ZGSVRAEQCOL. Reallocating MMNZ2 from 10 down to 6.]"));
  zgmnz::zgsvraeqcol(7, status);
  EXPECT_EQ(status.text(), "E-NewValue,DimOrig problem");
}

// The work file's opening is echoed as any other file's, when the run echoes file openings.
TEST_F(StoreGrowth, TheOpeningOfTheWorkFileIsEchoedWhenOpeningsAre) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    qvsefo(echo);
    fill_store(10, 10, 10);
    zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgmnz::zgsvraeqcol(20, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(occurrences(take_terminal(), "(Opened new binary file 'qvxxx.w5k'.)"), echo ? 2 : 0);
    EXPECT_EQ(qvefo(), echo);
  }
}

}  // namespace
}  // namespace yarv::test
