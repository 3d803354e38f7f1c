// The arguments of a written or displayed name are kept in a list that grows with them: a refusal of that
// memory is the argument-list parser's own allocation failure, traced through it and through the statement
// parser.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "extra/argument_ranges.h"
#include "tests/extra/one_coefficient_model.h"

namespace yarv::test {
namespace {

// Three quantifiers over REG and three arguments: the list of arguments grows to room for 1, 2 and then 4 of
// them. The last growth, at the third argument, is the one refused.
constexpr std::string_view kStatements =
    "xset REG (a, b) ;\n"
    "xdisplay (all,a,REG) (all,b,REG) (all,c,REG) V3(a,b,c) ;\n";
constexpr std::size_t kLastGrowth = 4 * sizeof(WalkedArguments::Argument);

allocations::Refusal check_statements(CommandRun& run, std::size_t refused) {
  return check_with_one_coefficient(run, "V3", {1, 1, 1}, refused);
}

TEST(ArgumentListMemory, WithoutRoomForTheArgumentsTheArgumentListFailsInOrder) {
  {
    CommandRun run(kStatements);
    expect_lack_of_memory_traced(run, "V3", {1, 1, 1}, kLastGrowth, {"ZBSGA", "ZBSRWD", "ZGPE3T"});
  }
  // With the memory, the same statement is entered.
  CommandRun run(kStatements);
  const allocations::Refusal refusal = check_statements(run, 0);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

}  // namespace
}  // namespace yarv::test
