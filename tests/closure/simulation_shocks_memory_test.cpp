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

// The shock statements, the messages of the shocks and the lists of the shocked components are made as they
// go. Every allocation of 1 to 512 bytes that the shocks make is refused in turn: each refusal is an allocation
// failure traced once through ZGSHK, and no std::bad_alloc leaves it.
TEST(SimulationShocksMemory, EveryAllocationOfTheShocksIsAnAllocationFailureTracedThroughZgshk) {
  const std::string text =
      "exogenous y t w q(SUB,REG) v ; rest endogenous ;\nshock v = uniform 2 ;\nshock q(\"c1\",REG) = 3 4 ;";
  const auto shock = [&](std::size_t size, std::string& status, std::string& shown) {
    ClosureRun run(text, 3);
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    PassContext context;
    RunOptions options;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgshk(true, 0, context, options, run.status); });
    status = run.status.text();
    shown = run.terminal();
    return refusal;
  };
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    std::string status;
    std::string shown;
    const allocations::Refusal refusal = shock(size, status, shown);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << shown;
    if (status.empty()) continue;  // a refusal that the shocks' own routines could do without
    EXPECT_EQ(status, "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSHK)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
  std::string status;
  std::string shown;
  EXPECT_FALSE(shock(0, status, shown).thrown);
  EXPECT_EQ(status, "") << shown;
  EXPECT_THAT(shown, HasSubstr("(Total number of nonzero shocks is 5.)")) << shown;
}

}  // namespace
}  // namespace yarv::test
