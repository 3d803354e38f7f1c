// The debug switches are set without memory of their own: the statement's numbers are taken one at a time
// from the statement store, and the dialogue reads its numbers into a list of fixed room. So no refused
// allocation sized by the numbers can end either of them past its trace.
#include <string>

#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgdebg.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(DebugOptionsMemory, TheStatementMakesNoListOfItsNumbers) {
  // 300 numbers and the four other words: a list of their views would grow to room for 512 of them.
  std::string statement = "debug options =";
  for (int k = 1; k <= 300; ++k) statement += (k % 20 == 0 ? "\n" : " ") + std::to_string(k);
  CommandRun run(statement + " ;");
  const allocations::Refusal refusal =
      allocations::refuse_allocation(512 * sizeof(std::string_view), [&] { cmdbop(run.status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(300 debug options set.)"));
  EXPECT_TRUE(zgdebg::debg(1) && zgdebg::debg(300) && !zgdebg::debg(301));
}

// The lines that the statement's reading writes, sound or refused, are made on the heap: each refusal of
// memory for them is the routine's own allocation failure, traced once.
TEST(DebugOptionsMemory, EveryAllocationOfTheStatementsMessagesIsItsOwnFailure) {
  for (const std::string_view statement :
       {"debug options = 176 ;", "debug options = 0 ;", "debug options = 99999 ;", "debug options = ;",
        "debug options = 3 ;\ndebug options = 4 ;"}) {
    SCOPED_TRACE(statement);
    int refused = 0;
    for (std::size_t size = 1; size <= 300; ++size) {
      CommandRun run(statement);
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { cmdbop(run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      if (run.status.text() != "E-Insufficient memory") continue;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: CMDBOP)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

TEST(DebugOptionsMemory, TheDialogueReadsItsNumbersIntoItsOwnList) {
  CommandRun run;
  qvsrec(true);
  std::string numbers;
  for (int k = 1; k <= 37; ++k) numbers += " " + std::to_string(2 * k);
  run.type("37\n" + numbers + "\n");
  const allocations::Refusal refusal =
      allocations::refuse_allocation(37 * sizeof(int), [&] { qvdbsl(run.status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(zgdebg::debg(2) && zgdebg::debg(74) && !zgdebg::debg(3) && !zgdebg::debg(76));
}

}  // namespace
}  // namespace yarv::test
