// The lines of a verbal description typed at the terminal are kept in a list that grows by one line each time:
// a refusal of the memory for it is the terminal reader's own allocation failure, with its own report and
// trace, not an exception out of the routine.
#include <new>
#include <string>
#include <vector>

#include "closure/verbal_description.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(VerbalDescriptionMemory, WithoutRoomForTheListOfTypedLinesTheReaderFailsWithItsReport) {
  const std::vector<int> steps{2, 4, 6};
  CommandRun run;
  run.type("one\ntwo\nthree\n**end\n");
  // The list's room for four lines, which the third line asks for.
  const bool thrown = allocations::throws_when_refused(4 * sizeof(std::string),
                                                       [&] { vbdsc({"euler", steps}, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("\n  Unable to allocate sufficient memory.\n  (STAT is ")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"VBDSC"}) << shown;
  EXPECT_FALSE(verbal_description::desc.allocated());
}

}  // namespace
}  // namespace yarv::test
