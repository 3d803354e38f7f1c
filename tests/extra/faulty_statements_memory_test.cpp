// Extra statements with a fault stop the run with their report: each refusal of memory on the way, the
// report's lines among them, is a routine's own allocation failure, never an exception out of the check.
#include <cstddef>
#include <string>
#include <vector>

#include "tests/extra/one_coefficient_model.h"

namespace yarv::test {
namespace {

TEST(FaultyStatementsMemory, EveryAllocationOfTheCheckOfAFaultyStatementIsARoutinesOwnFailure) {
  const std::string statements = "xset REG (r1, 2r) ;\n";
  {
    CommandRun run(statements);
    check_with_one_coefficient(run, "V5", {}, 0);
    ASSERT_EQ(run.status.text(), R"(E-Errors found in "extra" statements on Command file)") << run.terminal();
  }
  int refused = 0;
  int reports_own = 0;  // refusals that the end of the check, which writes the report, took as its own
  for (std::size_t size = 1; size <= 400; ++size) {
    CommandRun run(statements);
    const allocations::Refusal refusal = check_with_one_coefficient(run, "V5", {}, size);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(run.status.failed()) << shown;
    if (run.status.text() == "E-Insufficient memory") {
      EXPECT_EQ(occurrences(shown, "Unable to allocate sufficient memory"), 1) << shown;
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), "ZGPEAC") << shown;
      reports_own += traced.front() == "ZGPEND";
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(reports_own, 0);
}

}  // namespace
}  // namespace yarv::test
