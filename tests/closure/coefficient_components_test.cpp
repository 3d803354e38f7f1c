// The components of a coefficient that whole sets cover, through the subset mappings.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// V(COM,REG): COM has c1, c2, c3, REG r1, r2, and SUB = c1, c3 is a subset of COM.
class CoveredComponentsTest : public ClosureRun {
 public:
  CoveredComponentsTest() : ClosureRun("cpu = yes ;") {
    using namespace dqinc1;
    numcs = 1;
    allcss(2, status);
    csnind(1) = 2;
    csstnp(1) = 1;
    csstn(1) = 2;  // COM
    csstn(2) = 1;  // REG
  }
};

constexpr int REG = 1, COM = 2, SUB = 3;

TEST(CoefficientComponents, FollowTheSubsetsInTheOrderOfTheirElements) {
  CoveredComponentsTest run;
  CoveredComponents covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(1, 3, 4, 6));
  EXPECT_TRUE(covered.arguments_valid && covered.in_order);
  covered = clcmpa(1, std::vector<int>{COM, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(1, 2, 3, 4, 5, 6));

  // The subset's elements in another order than the set's.
  dqinc6::ssmp(1) = 3;
  dqinc6::ssmp(2) = 1;
  covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(3, 1, 6, 4));
  EXPECT_TRUE(covered.arguments_valid);
  EXPECT_FALSE(covered.in_order);
  EXPECT_EQ(run.status.text(), "");
}

TEST(CoefficientComponents, OtherSetsAreNotValidArguments) {
  CoveredComponentsTest run;
  EXPECT_FALSE(clcmpa(1, std::vector<int>{REG, REG}, 6, run.status).arguments_valid);
  EXPECT_FALSE(clcmpa(1, std::vector<int>{SUB}, 6, run.status).arguments_valid);
  EXPECT_EQ(run.status.text(), "");
  clcmpa(1, std::vector<int>{SUB, REG}, 3, run.status);
  EXPECT_EQ(run.status.text(), "E-Parameter value problem");
  EXPECT_THAT(run.terminal(), HasSubstr("(Parameter problem with 'MMCOMP'.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("(Current value is 3 but should be at least 4.)"));
}

// SUB is a subset of COM only for the part after the simulation: no way to the coefficient's set.
TEST(CoefficientComponents, ASubsetOfThePostSimulationPartIsNoLink) {
  CoveredComponentsTest run;
  dqinc5::sspostsim(1) = 'y';
  const CoveredComponents covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_FALSE(covered.arguments_valid);
  EXPECT_THAT(covered.list, ElementsAre());
  EXPECT_TRUE(clcmpa(1, std::vector<int>{COM, REG}, 6, run.status).arguments_valid);
  EXPECT_EQ(run.status.text(), "");
}

}  // namespace
}  // namespace yarv::test
