/*
 * Stores command statements through CommandRun and checks what the census reports about them.
 * zgclos takes no arguments and reads the statements that the run has stored, so each run is built
 * before the census is called. The taken marks are shared too: a statement that one reader has
 * taken is hidden from the census.
 */
#include "closure/closure.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

TEST(StatementCensus, FindsClosureAndShockStatementsWithoutTakingThem) {
  const std::string closure = "exogenous pop ; rest endogenous ;\n";
  const struct {
    std::string text;
    // A shock with no closure statement expects shocks false, as in the second case. need_data
    // turns on the source of the values: "select from Coefficient GROWTH" needs data, while in
    // "select from file coefficient" the word is only a file's name.
    bool closure, shocks, need_data;
  } cases[] = {{"cpu = yes ;", false, false, false},
               {"shock pop = uniform 1 ;", false, false, false},
               {closure, true, false, false},
               {closure + "ashock pop = uniform 1 ;", true, true, false},
               {closure + "tfinal_level pop = uniform 1 ;", true, true, true},
               {closure + "shock pop = uniform 1 ; shock tms = RATE% 5 from file tms.shk ;", true, true, true},
               {closure + "tshock pop = coefficient GROWTH ;", true, true, true},
               {closure + "shock pop = select from Coefficient GROWTH ;", true, true, true},
               {closure + "shock pop = select from file coefficient ;", true, true, false},
               // A word in quotes is one word, blanks and all: the first "=" is the one after it.
               {closure + R"(shock pop "a = b" = coefficient GROWTH ;)", true, true, true}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    const CommandRun run(expected.text);
    const ClosureStatements found = zgclos();
    EXPECT_EQ(found.closure, expected.closure);
    EXPECT_EQ(found.shocks, expected.shocks);
    EXPECT_EQ(found.shocks_need_data, expected.need_data);
    // Statements are numbered from 1 to ncm, so the last one is checked as well.
    for (int statement = 1; statement <= qvcm::ncm; ++statement) EXPECT_FALSE(statement_taken(statement));
  }
}

// A statement that a reader has already taken is not looked at, and stays taken.
TEST(StatementCensus, LeavesTakenStatementsTakenAndPassesThemBy) {
  const CommandRun run("exogenous pop ; rest endogenous ; shock pop = coefficient GROWTH ;");
  // Taking the only shock, the third statement, leaves the census just the two closure statements.
  const int shock = cmgnck("shock");
  ASSERT_EQ(shock, 3);
  const ClosureStatements found = zgclos();
  EXPECT_TRUE(found.closure);
  EXPECT_FALSE(found.shocks);
  EXPECT_FALSE(found.shocks_need_data);
  EXPECT_FALSE(statement_taken(1));
  EXPECT_FALSE(statement_taken(2));
  EXPECT_TRUE(statement_taken(shock));
}

TEST(StatementCensus, CountsSubtotalsOnlyForASimulation) {
  CommandRun run("subtotal pop = people ; cpu = yes ; subtotal tms = tariffs ;");
  // The cpu statement between the two subtotals is not counted.
  EXPECT_EQ(zgcsbt(true, true, run.status), 2);
  EXPECT_EQ(zgcsbt(true, false, run.status), 0);
}

}  // namespace
}  // namespace yarv::test
