// The debug switches are set without memory of their own: the statement's numbers are taken one at a time
// from the statement store, and the dialogue reads its numbers into a list of fixed room. So no refused
// allocation sized by the numbers can end either of them past its trace.
#include <functional>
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

// Memory refused for the echo of the statement, a report or a line of the dialogue, whichever the routine
// meets first, is the routine's own allocation failure, traced once; with the memory each ends as it should.
TEST(DebugOptionsMemory, EveryAllocationOfTheStatementAndTheDialogueIsTheirOwnFailure) {
  const struct {
    const char* what;
    const char* statements;
    const char* answers;
    std::string_view reason;  // with all the memory
    std::string_view routine;
    std::function<void(Status&)> call;
  } cases[] = {
      {"numbers set", "debug options = 5 7 7 ;", "", "", "CMDBOP", cmdbop},
      {"no numbers", "debug options = ;", "", "E-No debug options listed", "CMDBOP", cmdbop},
      {"too large", "debug options = 401 ;", "", "E-debug option too large", "CMDBOP", cmdbop},
      {"not positive", "debug options = 3 0 ;", "", "E-integer debug options expected", "CMDBOP", cmdbop},
      {"two statements", "debug options = 1 ; debug options = 2 ;", "", "E-Two 'DEBUG OPTIONS =' statements",
       "CMDBOP", cmdbop},
      {"dialogue, recovery", "", "3\n5 401 9\n", "", "QVDBSL",
       [](Status& status) {
         qvsrec(true);
         qvdbsl(status);
       }},
      {"dialogue, batch", "", "3\n5 401 9\n", "E-Unexpected input in non-recovery mode", "QVDBSL",
       [](Status& status) {
         qvsrec(false);
         qvdbsl(status);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      for (std::size_t passed = 0; passed < 2; ++passed) {
        SCOPED_TRACE(concat(qvaitc(static_cast<int>(size)), " after ", qvaitc(static_cast<int>(passed))));
        CommandRun run;
        if (*c.statements != '\0') run.read(c.statements);
        run.take_terminal();
        run.type(c.answers);
        const allocations::Refusal refusal = allocations::refuse_allocation(
            size, [&] { c.call(run.status); }, passed);
        EXPECT_FALSE(refusal.thrown);
        const std::string shown = run.terminal();
        if (run.status.text() != "E-Insufficient memory") {
          EXPECT_EQ(run.status.text(), c.reason) << shown;
          continue;
        }
        ++refused;
        EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
        EXPECT_TRUE(traced_last_and_once(shown, c.routine)) << shown;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
