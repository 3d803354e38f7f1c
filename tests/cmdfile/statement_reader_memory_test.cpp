// The memory of the Command-file reader. The reader gathers the statements of the file in a list that grows by
// one statement at a time, in both passes: a refusal of the memory for it is the reader's own allocation failure,
// with its report and its trace, not an exception out of the routine. The table of prototypes takes no memory.
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cmdfile/reader/prototypes.h"
#include "cmdfile/reader/statement_reader.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

TEST(StatementReaderMemory, WithoutRoomForTheListOfStatementsTheReaderFailsWithItsReport) {
  for (const bool count_only : {true, false}) {
    SCOPED_TRACE(count_only ? "counting" : "storing");
    CommandRun run;
    run.load("nir = yes ;\nnrp = yes ;\n");
    qvcm::qvalcm("p", 2, 22, run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    // The list's room for two statements, which the second statement asks for; they are short enough to hold
    // their own texts.
    const allocations::Refusal refusal = allocations::refuse_allocation(
        2 * sizeof(std::string), [&] { EXPECT_FALSE(cmrdf(prototype_commands(), count_only, run.status)); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"CMRDF"}) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    // Nothing was stored, and no count left for the store.
    EXPECT_EQ(qvcm::ncm, 0);
    EXPECT_EQ(qvcm::cmst(1), 0);
  }
}

// The check of a Command file makes its table of prototypes without memory from the heap, so a refusal of the
// room of such a table changes nothing.
TEST(StatementReaderMemory, TheTableOfPrototypesTakesNoMemory) {
  CommandRun run;
  run.load("nir = yes ;\n");
  qvcm::qvalcm("p", 1, 1, run.status);
  ASSERT_EQ(run.status.text(), "");
  const allocations::Refusal refusal = allocations::refuse_allocation(
      prototype_count * sizeof(std::string_view), [&] { zgrcmf(true, run.status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(std::tuple(qvcm::ncm, qvcm::cmst(1)), std::tuple(1, 11));
}

}  // namespace
}  // namespace yarv::test
