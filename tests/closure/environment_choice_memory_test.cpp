// The closure chosen at the terminal variable by variable is built in work lists of a place for every component:
// a refusal of that memory is the closure routine's own allocation failure, with its trace, not an exception out
// of it.
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(EnvironmentChoiceMemory, WithoutRoomForTheComponentListsTheChoiceByPromptsFailsWithItsTrace) {
  TerminalRun run("p\n");
  const auto components = static_cast<std::size_t>(dqinc1::totcol);
  ASSERT_GT(components, 0U);
  // The first list: a character for each component.
  const bool thrown = allocations::throws_when_refused(components, [&] { run.read_closure(); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ENINI ", "ZGEN  "})) << shown;
}

}  // namespace
}  // namespace yarv::test
