// The choice of the closure from the Command file makes its lines, the words of its statements and the texts
// and lists of the components chosen on the heap: memory refused for one of them is the allocation failure of
// the routine that asked for it, traced through the routines above it to the choice of economic environment,
// each once, and not an exception out of the choice.
#include <algorithm>
#include <map>
#include <string>

#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(ClosureChoiceMemory, EveryAllocationOfTheChoiceIsAnAllocationFailureOfTheRoutineThatAskedForIt) {
  constexpr std::string_view kClosure = "exogenous y t w q(SUB,REG) ; rest endogenous ;";
  int failed = 0;
  // The routines whose own allocation failures the refusals reach, with the number of them.
  std::map<std::string, int> first_traced;
  for (std::size_t size = 1; size <= 512; ++size) {
    ClosureRun run(kClosure);
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { run.read_closure(); });
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !run.status.failed()) continue;
    ++failed;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
    const std::vector<std::string> traced = traced_routines(shown);
    ASSERT_FALSE(traced.empty()) << shown;
    EXPECT_EQ(traced.back(), "ZGEN  ") << shown;
    for (const std::string& routine : traced) {
      EXPECT_EQ(std::count(traced.begin(), traced.end(), routine), 1) << shown;
    }
    ++first_traced[traced.front()];
  }
  EXPECT_GT(failed, 0);
  // The lines of the closure statements' own routine take sizes that the choice has asked for before them, so
  // no refusal of a size reaches them first.
  for (const std::string routine : {"CAI1V2", "ENINI ", "ZGEN  "}) {
    EXPECT_GT(first_traced[routine], 0) << routine;
  }
  // With the memory, the closure is taken.
  ClosureRun run(kClosure);
  run.read_closure();
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("there are 10 exogenous and 8 endogenous."));
}

}  // namespace
}  // namespace yarv::test
