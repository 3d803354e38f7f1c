#include <numeric>
#include <sstream>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "frame/common/zgmemwf.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace dqinc5;

class WorkFileSwapping : public RunTest {
 protected:
  WorkFileSwapping() {
    tbcol = 2;
    mmsbt = nsubto = 1;
    dmstsl = 2;
    allbnc(tbcol + 1, status);
  }

  ~WorkFileSwapping() override { EXPECT_EQ(status.text(), "") << terminal(); }

  void use(bool& flag, int& unit) {
    flag = true;
    unit = open_unit("work" + std::to_string(++opened), "new", "unformatted");
  }

  // Gives the elements the values 1, 2, ...
  template <class Values>
  static void count_up(Values& values) {
    std::iota(values.begin(), values.end(), 1.0f);
  }

  int opened = 0;
};

TEST_F(WorkFileSwapping, MultiStepSolutions) {
  all_mstsol(mbncol, status);
  count_up(mstsol);
  std::vector<float> column(2);
  zgwdmstsol(tbcol, false, status);
  readpartmstsol(2, 1, column, status);
  EXPECT_THAT(column, ElementsAre(4, 5));

  use(zgmemwf::usemstsolwk, zgmemwf::mstsolwkun);
  zgwdmstsol(tbcol, false, status);
  EXPECT_EQ(mstsol.size(), 4);
  readpartmstsol(1, 2, column, status);
  EXPECT_THAT(column, ElementsAre(7, 8));
  zgarmstsol(true, tbcol, false, status);
  EXPECT_THAT(mstsol, ElementsAre(1, 2, 0, 4, 5, 0, 7, 8, 0, 10, 11, 0));
  zgarmstsol(false, tbcol, false, status);
  EXPECT_THAT(mstsol, ::testing::Each(0));

  Status refused;
  readpartmstsol(3, 1, column, refused);
  EXPECT_EQ(refused.text(), "E-ThisSubto or ThisMSTSL out of expected range");
}

// Each column is one run of records that count down to 1, every record with the column's length and at most
// 7997 values; the columns follow one another, the calculations of a subtotal column together.
TEST_F(WorkFileSwapping, LongColumnsAreSplitIntoRecordsAndReadBackOneByOne) {
  mmsbt = nsubto = 0;
  tbcol = 20000;
  dallbnc(status);
  allbnc(tbcol, status);
  all_mstsol(mbncol, status);
  count_up(mstsol);
  use(zgmemwf::usemstsolwk, zgmemwf::mstsolwkun);
  zgwdmstsol(tbcol, false, status);
  ASSERT_EQ(status.text(), "");

  qvrew(zgmemwf::mstsolwkun, status);
  using Head = std::tuple<int, int, int>;  // records to come, the column's length, the values here
  std::vector<Head> heads;
  std::vector<float> first_values;
  for (int k = 0; k < 6; ++k) {
    InputRecord record(zgmemwf::mstsolwkun);
    const int to_come = record.integer(), length = record.integer(), here = record.integer();
    heads.emplace_back(to_come, length, here);
    first_values.push_back(record.real());
    EXPECT_EQ(record.remaining(), 4 * (here - 1));
  }
  const std::vector<Head> column = {{3, 20000, 7997}, {2, 20000, 7997}, {1, 20000, 4006}};
  std::vector<Head> both = column;
  both.insert(both.end(), column.begin(), column.end());
  EXPECT_EQ(heads, both);
  EXPECT_THAT(first_values, ElementsAre(1, 7998, 15995, 20001, 27998, 35995));

  std::vector<float> work(tbcol, -1.0f);
  readpartmstsol(1, 2, work, status);
  EXPECT_EQ(work.front(), 20001);
  EXPECT_EQ(work.back(), 40000);
}

// With debug switch 123 the values are listed in storage order, the unused places of the columns included; with
// no work file that is all.
TEST_F(WorkFileSwapping, TheDebugListingLeavesSolutionsInMemoryAlone) {
  all_mstsol(mbncol, status);
  count_up(mstsol);
  take_terminal();
  zgwdmstsol(tbcol, true, status);
  std::istringstream listed(take_terminal());
  std::vector<float> values;
  for (float value = 0; listed >> value;) values.push_back(value);
  EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));  // tbcol 2 times 2 subtotal columns times 2
  EXPECT_EQ(mstsol.size(), 12);
  EXPECT_EQ(mstsol(3, 2, 2), 12);
}

// A column out of range is refused before anything is read.
TEST_F(WorkFileSwapping, AColumnOutOfRangeIsRefusedUnread) {
  all_mstsol(mbncol, status);
  count_up(mstsol);
  use(zgmemwf::usemstsolwk, zgmemwf::mstsolwkun);
  zgwdmstsol(tbcol, false, status);
  const struct {
    int subtotal, calculation;
  } cases[] = {{3, 1}, {0, 1}, {1, 0}, {1, 3}};  // nsubto 1, dmstsl 2
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subtotal << ',' << c.calculation);
    std::vector<float> work(2, -1.0f);
    Status refused;
    readpartmstsol(c.subtotal, c.calculation, work, refused);
    EXPECT_EQ(refused.text(), "E-ThisSubto or ThisMSTSL out of expected range");
    EXPECT_THAT(work, ElementsAre(-1, -1));
  }
  take_terminal();
  std::vector<float> work(2);
  readpartmstsol(2, 2, work, status);
  EXPECT_THAT(work, ElementsAre(10, 11));
}

// The step solutions are allocated again before the last step: without memory for them the allocator of the
// step solutions is the one that reports it.
TEST_F(WorkFileSwapping, StepSolutionsComeBackBeforeTheLastStep) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  use(zgmemwf::usesol1wk, zgmemwf::sol1wkun);
  all_sol1(mbncol, status);
  all_lstsol(mbncol, status);
  zgwdsol1(tbcol, "gragg ", status);
  ASSERT_EQ(status.text(), "");
  take_terminal();
  mbncol = 1 << 27;  // half a GiB of values, more than the limit leaves
  Status refused;
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgarsol1(true, "gragg ", refused);
  }
  EXPECT_EQ(refused.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ALL_SOL1)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGARSOL1)"));
  EXPECT_THAT(said, Not(HasSubstr("ALL_LSTSOL")));
  EXPECT_EQ(lstsol.size(), 2);  // as the write left it
  fulsol.release();
  cpmsol.release();
}

TEST_F(WorkFileSwapping, StepSolutionsTakeTheLastStepAlongForGragg) {
  use(zgmemwf::usesol1wk, zgmemwf::sol1wkun);
  all_sol1(mbncol, status);
  all_lstsol(mbncol, status);
  count_up(cpmsol);
  count_up(lstsol);
  zgwdsol1(tbcol, "euler ", status);
  EXPECT_FALSE(fulsol.allocated());
  EXPECT_EQ(lstsol.size(), 6);
  zgarsol1(true, "euler ", status);

  zgwdsol1(tbcol, "gragg ", status);
  EXPECT_EQ(lstsol.size(), 2);
  zgarsol1(true, "gragg ", status);
  EXPECT_THAT(cpmsol, ElementsAre(1, 2, 0));
  EXPECT_THAT(lstsol, ElementsAre(1, 2, kNoSolutionYet, 4, 5, kNoSolutionYet));
}

TEST_F(WorkFileSwapping, ExtrapolationSummaryAndAccuracyCodes) {
  use(zgmemwf::usemvwk, zgmemwf::mvwkun);
  use(zgmemwf::usefgawk, zgmemwf::fgawkun);
  tnummv = tvnfga = 2;
  zgarmv(false, status);
  zgarfga(false, status);
  count_up(mvmeac);
  mvsint(2) = 5;
  mvxtpc(1) = 'x';
  vnfga(2) = "CX 4";
  zgwdmv(status);
  zgwfga(status);
  EXPECT_FALSE(mvmaxp.allocated());

  zgarmv(true, status);
  zgarfga(true, status);
  EXPECT_THAT(mvmeac, ElementsAre(1, 2));
  EXPECT_THAT(mvsint, ElementsAre(0, 5));
  EXPECT_THAT(mvxtpc, ElementsAre('x', ' '));
  EXPECT_EQ(vnfga(2).str(), "CX 4");
}

TEST_F(WorkFileSwapping, SimulationArrays) {
  use(zgmemwf::usesimwk, zgmemwf::simwkun);
  tlval = 2;
  alllva(tlval, 1, status);
  allmnc(4, status);
  count_up(pstlvi);
  count_up(pndsol);
  lhsmap(3) = 9;
  cpshap(1) = 'y';
  zgwdsimwk(3, true, status);
  EXPECT_FALSE(xshock.allocated() || endsol.allocated());
  EXPECT_EQ(mmlval, 1);

  zgarsimwk(3, status);
  EXPECT_THAT(pstlvi, ElementsAre(1, 2));
  EXPECT_THAT(pndsol, ElementsAre(1, 2, 0));
  EXPECT_THAT(lhsmap, ElementsAre(0, 0, 9, 0));
  EXPECT_EQ(cpshap(1), 'y');
  EXPECT_EQ(xshock.size(), 4);

  zgwdsimwk(3, false, status);
  tlval = 3;
  Status refused;
  zgarsimwk(3, refused);
  EXPECT_EQ(refused.text(), "E-NHERE,TLVAL problem");
}

// The levels values are read back before the cumulative solutions and the columns are allocated again: a file
// that does not hold the levels expected leaves those unallocated.
TEST_F(WorkFileSwapping, ARestoreThatFailsAtTheLevelsAllocatesNothingAfterThem) {
  use(zgmemwf::usesimwk, zgmemwf::simwkun);
  tlval = 2;
  alllva(tlval, 1, status);
  allmnc(4, status);
  zgwdsimwk(3, true, status);
  ASSERT_EQ(status.text(), "");
  tlval = 3;
  Status refused;
  zgarsimwk(3, refused);
  EXPECT_EQ(refused.text(), "E-NHERE,TLVAL problem");
  EXPECT_EQ(mmlval, 3);
  EXPECT_FALSE(endsol.allocated() || pndsol.allocated());
  EXPECT_FALSE(xshock.allocated() || lhsmap.allocated() || cpshap.allocated());
  EXPECT_TRUE(colptr.allocated() && shenv.allocated());
}

}  // namespace
}  // namespace yarv::test
