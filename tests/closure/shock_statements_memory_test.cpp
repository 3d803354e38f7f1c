// The shock statements are taken with status lists of a place for every component: a refusal of that memory is
// the shock routine's own allocation failure, with its trace, not an exception out of it.
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(ShockStatementsMemory, WithoutRoomForTheStatusListsTheShocksFailWithTheirTrace) {
  ShockRun run("shock y = 1 ;");
  const auto components = static_cast<std::size_t>(dqinc1::totcol);
  ASSERT_GT(components, 0U);
  // The first list: a character for each component.
  const bool thrown = allocations::throws_when_refused(components, [&] { run.read_shocks(); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CMCHSH", "ZGSHK"})) << shown;
}

// The lists are made on entry: without room for them the shocks fail before any heading of a kind of statement
// is written, and as well when the Command file has no shock statement.
TEST(ShockStatementsMemory, WithoutRoomForTheStatusListsNothingOfTheStatementsIsTold) {
  const struct {
    const char* statements;
    const char* untold;
  } cases[] = {
      {"final_level y = 1 ;", "FINAL_LEVEL STATEMENTS"},
      {"", "There are no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    ShockRun run(c.statements);
    const auto components = static_cast<std::size_t>(dqinc1::totcol);
    ASSERT_GT(components, 0U);
    const allocations::Refusal refusal = allocations::refuse_allocation(components, [&] { run.read_shocks(); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, Not(HasSubstr(c.untold))) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CMCHSH", "ZGSHK"})) << shown;
  }
}

// The values of a statement are made as it is read, as many as the components it shocks: without room for them
// the shocks fail with their trace, and the statement is not taken.
TEST(ShockStatementsMemory, WithoutRoomForTheValuesOfAStatementTheShocksFailWithTheirTrace) {
  ClosureRun run("exogenous y t w q(SUB,REG) v ; rest endogenous ;\nshock v = uniform 2 ;", 3001);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  dqinc5::shock.release();
  dqinc5::allsh(7000, run.status);
  run.take_terminal();
  PassContext context;
  RunOptions options;
  const allocations::Refusal refusal =
      allocations::refuse_allocation(3001 * sizeof(float), [&] { zgshk(true, 0, context, options, run.status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CMCHSH", "ZGSHK"})) << shown;
}

// The levels values of a final_level statement are copied out of their coefficient into work memory in place of
// the real and integer coefficient memory, as long as the variable has components: without it the statement fails
// as that memory's allocation does, with its trace before the shock routine's, not as the shock routine's own.
TEST(ShockStatementsMemory, WithoutRoomForTheLevelsValuesTheStatementFailsAsTheCoefficientMemory) {
  ShockRun run("final_level t 1 = 110 ;");
  using namespace dqinc1;
  numcs = 1;
  csnam(1) = "TLEV";
  cscalc(1) = 'y';
  vclev(4) = 1;
  const auto components = static_cast<std::size_t>(cvcncp(4));
  ASSERT_EQ(components, 3U);
  const allocations::Refusal refusal =
      allocations::refuse_allocation(components * sizeof(float), [&] { run.read_shocks(); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ALLRCM", "CMCHSH", "ZGSHK"})) << shown;
}

}  // namespace
}  // namespace yarv::test
