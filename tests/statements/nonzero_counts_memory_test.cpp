// The reports of the counts of nonzeros are lines made on the heap: memory refused for one of them is the
// reporting routine's own allocation failure, traced once, and nothing comes out of it as std::bad_alloc.
#include <functional>

#include "statements/equation_entries.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using NonzeroCountsMemory = RunTest;

TEST_F(NonzeroCountsMemory, EveryAllocationOfAReportIsItsRoutinesAllocationFailure) {
  const struct {
    const char* name;
    const char* routine;
    std::function<void(Status&)> call;
    const char* shown;
  } cases[] = {
      {"the count of all nonzeros", "ZBECNZ", [](Status& s) { zbecnz(123456, s); },
       "(Number of nonzeros is 123456.)"},
      {"LHS and shock nonzeros", "ZGENZ2", [](Status& s) { zgenz2(1234, 56, s); },
       "(There are 1234 nonzeros on the LHS and 56 corresponding to shocks.)"},
      {"LHS nonzeros only", "ZGENZ2", [](Status& s) { zgenz2(1234, 0, s); },
       "(Number of nonzeros is 1234, all on the LHS.)"},
      {"shock nonzeros only", "ZGENZ2", [](Status& s) { zgenz2(0, 56, s); },
       "(Number of nonzeros is 56, all corresponding to shocks.)"},
      {"no nonzeros", "ZGENZ2", [](Status& s) { zgenz2(0, 0, s); }, "(Number of nonzeros is 0.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    take_terminal();
    c.call(status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_THAT(take_terminal(), HasSubstr(c.shown));
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
