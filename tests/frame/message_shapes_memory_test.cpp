// The printer of a list of texts hands each text to the formatter, which leaves a lack of memory for a message
// to its caller: such a lack is the printer's own allocation failure, reported and traced once under its name.
#include <string>
#include <vector>

#include "tests/support/run_test.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using MessageShapesMemory = RunTest;

TEST_F(MessageShapesMemory, EveryAllocationOfTheTextArrayPrinterIsItsOwnFailure) {
  // Texts longer than the room a text holds in place, so that each line asks for memory of its own.
  const std::vector<std::string> texts{"the first text of the list, long enough to be made on the heap",
                                       "the second text of the list, as long as the first one of them",
                                       "a third"};
  for (const char choice : {'t'}) {
    SCOPED_TRACE(choice);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      (void)take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { qvtoac(choice, 0, texts, 1, 3, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVTOAC)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
  // With the memory, every text is written.
  reset_all_state();
  status.clear();
  (void)take_terminal();
  qvtoac('t', 0, texts, 1, 3, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(take_terminal(), concat(" ", texts[0], "\n ", texts[1], "\n ", texts[2], "\n"));
}

}  // namespace
}  // namespace yarv::test
