// Zero shocks are dropped by moving the values kept to their new places among the shocks: that needs no memory
// beyond the marks of the components, so a lack of memory the size of the shocks does not end the dropping.
#include <string>
#include <vector>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SimulationShocksMemory, ZeroShocksAreDroppedWithoutACopyOfTheValues) {
  ClosureRun run("exogenous y t w q(SUB,REG) v ; rest endogenous ;\nshock v = uniform 2 ;\nshock y = uniform 0 ;",
                 3001);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  dqinc5::shock.release();
  dqinc5::allsh(7000, run.status);
  run.take_terminal();
  PassContext context;
  RunOptions options;
  // The 3003 values of both statements, which no statement and no list of components has as its number.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(3003 * sizeof(float), [&] { zgshk(true, 0, context, options, run.status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("(Total number of nonzero shocks is 3001.)")) << shown;
  EXPECT_EQ(ClosureRun::shocks(), std::vector<float>(3001, 2.0f));
  EXPECT_EQ(ClosureRun::counts(dqinc1::shcomp), (std::vector<int>{0, 0, 0, 0, 0, 3001}));
}

}  // namespace
}  // namespace yarv::test
