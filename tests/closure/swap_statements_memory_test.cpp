// A swap is checked and carried out on the components of its two sides as the statement gives them, all of a
// variable's or those its statement lists, without a list of them of its own: no refused allocation of the size
// of such a list can end the swap past its trace.
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "closure/internal/closure_statements.h"
#include "closure/internal/condensed_variables.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SwapStatementsMemory, TheSidesNeedNoListOfTheirOwn) {
  constexpr int kWide = 1000;
  // v(BIG), 1000 components: the first 500 exogenous, the others endogenous.
  ClosureRun run("cpu = yes ;", kWide);
  const int v = dqinc1::numcvc;
  const std::int64_t before = closure_internal::components_before(v);
  for (int c = 1; c <= kWide; ++c) dqinc5::sbset1(before + c) = c <= kWide / 2 ? 'x' : 'n';
  dqinc1::excmp(v) = dqinc1::endcmp(v) = kWide / 2;
  std::vector<int> left(kWide / 2), right(kWide / 2);
  std::iota(left.begin(), left.end(), 1);
  std::iota(right.begin(), right.end(), kWide / 2 + 1);
  run.take_terminal();

  const bool thrown = allocations::throws_when_refused(left.size() * sizeof(int), [&] {
    closure_internal::encksw({"v", false, left}, {"v", false, right}, 1, 1, run.status);
  });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(Swapped 500 component(s) of 'v' and 'v'.)"));
  const std::string swapped(&dqinc5::sbset1(before + 1), kWide);
  EXPECT_EQ(swapped, std::string(kWide / 2, 'n') + std::string(kWide / 2, 'x'));
  EXPECT_EQ(dqinc1::excmp(v), kWide / 2);
  EXPECT_EQ(dqinc1::endcmp(v), kWide / 2);
}

}  // namespace
}  // namespace yarv::test
