// The index stack of an extra WRITE or DISPLAY statement grows with its ALL quantifiers: a refusal of that
// memory is the index check's own allocation failure, traced through it and through the quantifier it reads.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tests/extra/one_coefficient_model.h"

namespace yarv::test {
namespace {

// Five quantifiers over REG: the stack of their indexes grows to room for 1, 2, 4 and then 8 of them. The last
// growth, at the fifth index, is the one refused.
constexpr std::string_view kStatements =
    "xset REG (a, b) ;\n"
    "xdisplay (all,a,REG) (all,b,REG) (all,c,REG) (all,d,REG) (all,e,REG) V5(a,b,c,d,e) ;\n";

// The stack's entry: the index name, its number and its set.
struct StackEntry {
  std::string name;
  int index = 0;
  int set = 0;
};
constexpr std::size_t kLastGrowth = 8 * sizeof(StackEntry);

allocations::Refusal check_statements(CommandRun& run, std::size_t refused) {
  return check_with_one_coefficient(run, "V5", {1, 1, 1, 1, 1}, refused);
}

TEST(QuantifierMemory, WithoutRoomOnTheIndexStackTheQuantifierFailsInOrder) {
  {
    CommandRun run(kStatements);
    expect_lack_of_memory_traced(run, "V5", {1, 1, 1, 1, 1}, kLastGrowth, {"ZBSMIX", "ZBSGQ", "ZBSRWD", "ZGPE3T"});
  }
  // With the memory, the same statement is entered.
  CommandRun run(kStatements);
  const allocations::Refusal refusal = check_statements(run, 0);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

}  // namespace
}  // namespace yarv::test
