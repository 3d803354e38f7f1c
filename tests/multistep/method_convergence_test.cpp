// Whole calculations of a small growth model, dL/dt = a·L for a level L, solved step by step: the percentage
// change of L, and the change of a quantity that grows with it. The extrapolation of three Gragg, midpoint or
// Euler calculations must agree with the exact result, and with many more Euler steps, to the figures that
// its convergence judgement claims.
#include <cmath>

#include "tests/multistep/results_fixture.h"

namespace yarv::test {
namespace {

constexpr double kRate = 0.5;
constexpr double kStartOfChange = 10.0;  // the level of the change variable at the start

class MethodConvergence : public ResultsTest {
 protected:
  MethodConvergence() : ResultsTest(0) {}

  // One calculation: each step's solution is that of the linearised model at the current point.
  void calculation(int kmstsl, int steps) {
    zgpf1.nsteps = steps;
    const int passes = dqinc1::method == "gragg" ? steps + 1 : steps;
    const double h = 1.0 / steps;
    for (int kpass = 1; kpass <= passes; ++kpass) {
      const double changed = kpass == 1 ? 0.0 : double{dqinc5::mstsol(3, 1, kmstsl)};
      const auto percent = static_cast<float>(100.0 * kRate * h);
      pass(kmstsl, kpass, {{percent, percent, static_cast<float>(h * kRate * (kStartOfChange + changed)), 1.0f}});
    }
    EXPECT_FALSE(status.failed()) << status.text();
  }

  std::vector<float> extrapolated(std::string_view method, std::array<int, 3> steps) {
    dqinc1::method = method;
    zgpf1.nmstsl = 3;
    for (int k = 1; k <= 3; ++k) {
      dqinc5::mstsl(k) = steps[k - 1];
      calculation(k, steps[k - 1]);
    }
    std::vector<float> work(kComponents + 1);
    zgrext(1, work, status);
    return work;
  }

  ConvergenceJudgement judged(int component, char kind) {
    return zgtds(3, dqinc5::mstsl.slice(1, 3), dqinc5::mstsol(component, 1, 1), dqinc5::mstsol(component, 1, 2),
                 dqinc5::mstsol(component, 1, 3), dqinc1::method.view(), 6, 0, kind, status);
  }
};

const double kExactPercent = 100.0 * (std::exp(kRate) - 1.0);
const double kExactChange = kStartOfChange * (std::exp(kRate) - 1.0);

TEST_F(MethodConvergence, GraggTwoFourSixAgreesWithExactAndManyEulerStepsToTheFiguresClaimed) {
  const std::vector<float> gragg = extrapolated("gragg", {2, 4, 6});
  const ConvergenceJudgement percent = judged(1, 'p');
  const ConvergenceJudgement change = judged(3, 'c');
  EXPECT_GE(percent.nf1, 3);
  EXPECT_GE(change.nf1, 3);
  EXPECT_GE(zgnfa(gragg[0], static_cast<float>(kExactPercent), 6, status), percent.nf1);
  EXPECT_GE(zgnfa(gragg[2], static_cast<float>(kExactChange), 6, status), change.nf1);
  // Many more Euler steps, extrapolated too, give the same to the figures claimed.
  const std::vector<float> euler = extrapolated("euler", {2000, 4000, 6000});
  EXPECT_GE(zgnfa(gragg[0], euler[0], 6, status), percent.nf1);
  EXPECT_GE(zgnfa(gragg[2], euler[2], 6, status), change.nf1);
  EXPECT_FALSE(status.failed()) << status.text();
}

TEST_F(MethodConvergence, EachMethodConvergesToTheExactResult) {
  for (const std::string_view method : {"euler", "midpt", "gragg"}) {
    const std::vector<float> result = extrapolated(method, method == "midpt" ? std::array{2, 4, 6} : std::array{4, 8, 12});
    const ConvergenceJudgement claim = judged(1, 'p');
    EXPECT_GE(zgnfa(result[0], static_cast<float>(kExactPercent), 6, status), std::max(claim.nf1, 3)) << method;
    EXPECT_NEAR(result[2], kExactChange, 1e-3 * kExactChange) << method;
    // A lone calculation is less accurate than the extrapolation of three.
    EXPECT_LT(std::abs(result[0] - kExactPercent), std::abs(dqinc5::mstsol(1, 1, 3) - kExactPercent)) << method;
  }
  EXPECT_FALSE(status.failed()) << status.text();
}

}  // namespace
}  // namespace yarv::test
