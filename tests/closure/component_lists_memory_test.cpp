// The command mode of the component choice counts, for each variable, the components that may be chosen and
// those chosen so far, and an "a" or "s" command keeps the words and component lists of its line: a refusal of
// that memory is the routine's own allocation failure, with its trace, not an exception out of it.
#include <new>
#include <string>

#include "closure/internal/component_menu.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

struct Refused {
  allocations::Refusal refusal;
  bool done = false;
};

// The command mode with the given answers, every component allowed, with one allocation of `size` bytes
// refused.
Refused choose_with_refusal(ClosureRun& run, std::string_view answers, std::size_t size) {
  qvscmf(false);
  run.type(answers);
  const std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
  std::string chosen(allowed.size(), 'n');
  const closure_internal::MenuChoice choice{
      .from = "all", .to = "chosen", .letters = "L", .allowed = allowed};
  Refused refused;
  refused.refusal = allocations::refuse_allocation(
      size, [&] { refused.done = closure_internal::chssl(choice, chosen, run.status); });
  return refused;
}

TEST(ComponentListsMemory, WithoutRoomForTheCountsOfTheVariablesTheCommandModeFailsWithItsTrace) {
  ClosureRun run("cpu = yes ;");
  // The counts: one integer for each variable.
  const Refused refused =
      choose_with_refusal(run, "f\n", static_cast<std::size_t>(dqinc1::numcvc) * sizeof(int));
  EXPECT_TRUE(refused.refusal.used);
  EXPECT_FALSE(refused.refusal.thrown);
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CHSSL"})) << shown;
}

TEST(ComponentListsMemory, WithoutRoomForTheWordsOfACommandItFailsWithTheTraceOfTheCommand) {
  // A word of its own length, longer than a text kept without memory of its own.
  const std::string word(41, 'z');
  ClosureRun run("cpu = yes ;");
  const Refused refused = choose_with_refusal(run, concat("a ", word, "\nf\n"), word.size() + 1);
  EXPECT_TRUE(refused.refusal.used);
  EXPECT_FALSE(refused.refusal.thrown);
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CHASL", "CHSSL"})) << shown;
}

}  // namespace
}  // namespace yarv::test
