#include <numeric>
#include <vector>

#include "frame/common/zgmemwf.h"
#include "modeldesc/modeldesc.h"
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
  alllva(tlval, status);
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

}  // namespace
}  // namespace yarv::test
