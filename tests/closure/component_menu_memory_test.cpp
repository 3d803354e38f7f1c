// The menu of the component choice builds its lines, counts for each variable the components that may be
// chosen, and lists those of a variable that may be chosen in part: a refusal of that memory is the routine's
// own allocation failure, with its trace, not an exception out of it.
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

// The menu with the given letters and answers, with one allocation of `size` bytes refused. Every component
// may be chosen but the last, so that the last variable may be chosen only in part.
Refused menu_with_refusal(ClosureRun& run, std::string_view letters, std::string_view answers,
                          std::size_t size, bool full_prompts) {
  qvscmf(false);
  qvsrec(false);
  qvsfpr(full_prompts);
  run.type(answers);
  std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
  allowed.back() = 'n';
  std::string chosen(allowed.size(), 'n');
  const closure_internal::MenuChoice choice{
      .from = "all", .to = "chosen", .letters = letters, .allowed = allowed};
  Refused refused;
  refused.refusal = allocations::refuse_allocation(
      size, [&] { refused.done = closure_internal::chss(choice, chosen, run.status); });
  return refused;
}

TEST(ComponentMenuMemory, WithoutRoomForItsWorkEachWayOfChoosingFailsWithItsTrace) {
  // The wide variable has 300 components, all but the last of which may be chosen: listed one by one, they
  // outgrow a list of 256 numbers, whose next room is of 512 (2048 bytes) and of no other list of this menu.
  constexpr int kWide = 300;
  constexpr std::size_t kLongList = 512 * sizeof(int);
  const struct {
    std::string_view letters, answers;
    std::size_t size;
    std::vector<std::string> traced;
    bool full_prompts = true;
  } cases[] = {
      // The brief line of the menu, which outgrows a text of 60 characters.
      {"amn1fsLw", "n\n", 121, {"CHSS"}, false},
      // The counts of the variables, the first of them one integer.
      {"1", "p\n", sizeof(int), {"CHFEW", "CHSS"}},
      {"s", "n\n", sizeof(int), {"CHSOME", "CHSS"}},
      // The numbers of the components that may be chosen of the wide variable.
      {"aw", "w\n", kLongList, {"WHICHC", "CHSS"}},
      {"s", "n\nn\nn\nn\nn\nw\n", kLongList, {"AVLC", "CHSOME", "CHSS"}},
      // The numbers typed for some components of the wide variable, room for all that are to come.
      {"s", "n\nn\nn\nn\nn\ns\n299\n1-299\n", 299 * sizeof(int), {"RDCMP", "CHGCN", "CHSOME", "CHSS"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(each.letters, " ", each.answers));
    ClosureRun run("cpu = yes ;", kWide);
    const Refused refused = menu_with_refusal(run, each.letters, each.answers, each.size, each.full_prompts);
    EXPECT_TRUE(refused.refusal.used);
    EXPECT_FALSE(refused.refusal.thrown);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), each.traced) << shown;
  }
}

}  // namespace
}  // namespace yarv::test
