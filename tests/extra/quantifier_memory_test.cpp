// The index stack of an extra WRITE or DISPLAY statement grows with its ALL quantifiers: a refusal of that
// memory is the index check's own allocation failure, traced through it and through the quantifier it reads.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/refused_allocation_size.h"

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

// Checks the extra statements of a model with one coefficient, V5 over REG five times, that has all its values;
// `refused`, when not 0, is the size of the one allocation that is refused meanwhile.
allocations::Refusal check_statements(CommandRun& run, std::size_t refused) {
  Status& status = run.status;
  dqinc5::allig(6, status);
  dqinc5::allrig(6, status);
  dqinc5::allst("p", 4, status);
  zgbas1::zgantermnsing(4, status);
  dqinc5::allss("p", 4, status);
  dqinc5::allfl(2, status);
  dqinc5::allwr(2, status);
  dqinc5::alltr(2, status);
  dqinc1::allcs(1, status);
  dqinc1::allvc(1, status);
  dqinc1::numcs = 1;
  dqinc1::csnam(1) = "V5";
  dqinc1::csas(1) = 'a';
  dqinc1::cspostsim(1) = 'n';
  dqinc1::cstp(1) = 'r';
  dqinc1::csnind(1) = 5;
  dqinc1::csstnp(1) = 1;
  dqinc1::csstn = Array<int>(5);
  for (int k = 1; k <= 5; ++k) dqinc1::csstn(k) = 1;
  const int eltun = open_element_file(status);
  int displays = 0;
  return allocations::refuse_allocation(refused, [&] { zgpeac(true, displays, eltun, status); });
}

// The routines named by the trace lines, in order.
std::vector<std::string> traced(const std::string& said) {
  constexpr std::string_view kTrace = "(ERROR RETURN FROM ROUTINE: ";
  std::vector<std::string> names;
  for (std::size_t at = said.find(kTrace); at != std::string::npos; at = said.find(kTrace, at + 1)) {
    const std::size_t start = at + kTrace.size();
    names.push_back(said.substr(start, said.find(')', start) - start));
  }
  return names;
}

TEST(QuantifierMemory, WithoutRoomOnTheIndexStackTheQuantifierFailsInOrder) {
  {
    CommandRun run(kStatements);
    const allocations::Refusal refusal = check_statements(run, kLastGrowth);
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string said = run.terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
    const std::vector<std::string> names = traced(said);
    ASSERT_GE(names.size(), 4u) << said;
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"ZBSMIX", "ZBSGQ", "ZBSRWD", "ZGPE3T"}))
        << said;
  }
  // With the memory, the same statement is entered.
  CommandRun run(kStatements);
  const allocations::Refusal refusal = check_statements(run, 0);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

}  // namespace
}  // namespace yarv::test
