// The dialogue that modifies a closure keeps each line typed and its words, and its help keeps the command
// names asked about: a refusal of that memory is the routine's own allocation failure, with its trace, not an
// exception out of the dialogue.
#include <new>
#include <string>
#include <vector>

#include "closure/internal/closure_modification.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

struct Refused {
  allocations::Refusal refusal;
  bool finished = false;
};

// The dialogue on a closure of all endogenous components, with the given answers and one allocation of `size`
// bytes refused.
Refused modify_with_refusal(ClosureRun& run, std::string_view answers, std::size_t size) {
  qvscmf(false);
  run.type(answers);
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    dqinc1::excmp(v) = 0;
    dqinc1::endcmp(v) = dqinc1::cvcncp(v);
  }
  dqinc5::texlst = 0;
  Refused refused;
  refused.refusal =
      allocations::refuse_allocation(size, [&] { refused.finished = closure_internal::enmod(ClosureRun::kCreation, run.status); });
  return refused;
}

// The room that a list of the words of a line takes once it holds `count` of them.
std::size_t room_for_words(int count) {
  std::vector<std::string> words;
  for (int k = 0; k < count; ++k) words.emplace_back();
  return words.capacity() * sizeof(std::string);
}

TEST(ClosureModificationMemory, WithoutRoomForTheMemoryOfACommandTheDialogueFailsWithTheTraceOfItsRoutine) {
  const struct {
    std::string line;
    std::size_t room;
    std::vector<std::string> traced;
    std::string_view not_shown;  // what the command would have shown
  } cases[] = {
      // The words of the line, ten of them.
      {"wn p q y t w p q y t", room_for_words(10), {"ENMOD "}, "component(s) of 'p'"},
      // A command name asked about, looked up in lower case: a text of its own length.
      {concat("? ", std::string(57, 'z')), 58, {"ENHLP ", "ENMOD "}, "There is no command called"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ClosureRun run("cpu = yes ;");
    const Refused refused = modify_with_refusal(run, concat(c.line, "\na\n"), c.room);
    EXPECT_TRUE(refused.refusal.used);
    EXPECT_FALSE(refused.refusal.thrown);
    EXPECT_FALSE(refused.finished);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr(c.line)) << shown;
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), c.traced) << shown;
    EXPECT_THAT(shown, Not(HasSubstr(c.not_shown))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("(Giving up attempt to specify closure.)"))) << shown;
  }
}

}  // namespace
}  // namespace yarv::test
