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

// A statement that names a variable the model does not have, closure statements beside one that takes the
// whole closure from a file, and a file of another model are refused with messages that their routines make
// on the heap: memory refused for one of those lines is the allocation failure of the routine that writes it,
// traced first and once, not an exception past it to the routine above.
TEST(ClosureChoiceMemory, EveryAllocationOfARefusalIsTheFailureOfTheRoutineThatWritesIt) {
  std::string bytes;
  {
    ClosureRun run(concat(kClosure, "save environment file old ;\n"));
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file("old.en4");
  }
  const struct {
    std::string_view statements;
    bool other_model;  // the file's variable w has another number of components than the model's
    std::string_view routine;
    std::string_view said;  // with the memory
  } cases[] = {
      {"exogenous zz ;", false, "CMGVCL", "'zz' is not one of the variables (linear or levels)."},
      {"exogenous zz(SUB,REG) ;", false, "CLCMPA", "Unknown variable 'zz'."},
      {"use environment file old ; exogenous y ;", false, "CMUSCK", "To modify a existing closure"},
      {"take closure from environment file old ;", true, "COMPAT", "variable 'w' has length 2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    int first = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      ClosureRun run(c.statements);
      write_file("old.en4", bytes);
      if (c.other_model) dqinc1::cvcncp(5) = 2;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { run.read_closure(); });
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || run.status.text() != "E-Insufficient memory") continue;
      const std::string shown = run.terminal();
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), "ZGEN  ") << shown;
      for (const std::string& routine : traced) {
        EXPECT_EQ(std::count(traced.begin(), traced.end(), routine), 1) << shown;
      }
      if (traced.front() == c.routine) ++first;
    }
    EXPECT_GT(first, 0);
    ClosureRun run(c.statements);
    write_file("old.en4", bytes);
    if (c.other_model) dqinc1::cvcncp(5) = 2;
    run.read_closure();
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.said))) << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test
