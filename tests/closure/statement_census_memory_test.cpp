// The census of the closure and shock statements only looks at the stored statements: it takes no memory, so
// that it has no failure to report, whatever allocation would be refused.
#include "closure/closure.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(StatementCensusMemory, TakesNoMemory) {
  const CommandRun run(
      "exogenous pop ; rest endogenous ;\n"
      "shock pop = uniform 1 ; shock tms = rate% 5 from file tms.shk ;\n"
      R"(tshock pop "a = b" = select from coefficient GROWTH ;)");
  // Every size up to that of a vector of a dozen words, and of a copy of the longest statement.
  for (std::size_t refused = 1; refused <= 256; ++refused) {
    SCOPED_TRACE(refused);
    ClosureStatements found;
    const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] { found = zgclos(); });
    EXPECT_FALSE(refusal.used);
    EXPECT_TRUE(found.closure);
    EXPECT_TRUE(found.shocks);
    EXPECT_TRUE(found.shocks_need_data);
  }
}

}  // namespace
}  // namespace yarv::test
