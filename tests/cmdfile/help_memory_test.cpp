// The memory of the help pages, of the options menu and of its screens. A page is built as a list of lines
// that grows; the rows of a screen, the answers and the replies are texts of their own: a refusal of that memory
// is the routine's own allocation failure, with its report and its trace line, not an exception out of the
// routine.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/basic_options.h"
#include "cmdfile/menus/help_pages.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Every allocation of the call is refused in turn; each refusal fails the routine named, which is the last
// one traced, once.
TEST(HelpMemory, EveryAllocationOfAHelpOrScreenRoutineIsItsOwnFailure) {
  const struct {
    std::string_view trace;
    std::string answers;
    std::function<void(Status&)> call;
  } cases[] = {
      {"QVHOP", "", [](Status& status) { qvhop("batch", status); }},
      {"QVHOP", "\n\nsif\n", [](Status& status) { qvhop("", status); }},
      {"QVHOP", "\n\nq\n", [](Status& status) { qvhop("?", status); }},
      {"QVHOP", "", [](Status& status) { qvhop("xyz_and_more_than_a_code", status); }},
      {"QVBHOP", "", [](Status& status) { qvbhop("log", false, status); }},
      {"QVBHOP", "\nq\n", [](Status& status) { qvbhop("", true, status); }},
      {"QVIBOP", "\n\ndpl\n", [](Status& status) { qvibop("", status); }},
      {"QVBBM", "a longer answer than any text kept without memory of its own\n",
       [](Status& status) { qvbbm(status); }},
      {"ZGHOP", "", [](Status& status) { zghop("nwt", status); }},
      {"ZGHOP", "\n\nq\n", [](Status& status) { zghop("?", status); }},
      {"ZGHOP", "\nnwe\n", [](Status& status) { zghop("", status); }},
      {"ZGHOP", "", [](Status& status) { zghop("xyz", status); }},
      {"ZGHXO1", "", [](Status& status) { zghxo1("twc", status); }},
      {"ZGHXO1", "\nq\n", [](Status& status) { zghxo1("?", status); }},
      {"ZGDOP", "",
       [](Status& status) {
         RunOptions options;
         zgdop(options, BasicOptions{}, true, status);
       }},
      {"ZGCOP", "eaa please\n?cr\n-iz1\nrqf\n-3\nssi\n3\ncrw\nxyz\n/\nnwe\n\n",
       [](Status& status) {
         RunOptions options;
         zgcop(options, "program", status);
       }},
      {"ZGCXO1", "dpw\n150\n-dpw\nddc\n3\n/\n?nel\nDWSxyz\nnel\n-d1c\n\n",
       [](Status& status) {
         RunOptions options;
         DisplayChanges changes;
         zgcxo1(options, changes, BasicOptions{}, status);
       }},
  };
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      CommandRun run;
      run.type(c.answers);
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat(c.trace, " ", c.answers, " ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(run.status.text(), "E-Insufficient memory");
      const std::string shown = run.terminal();
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      EXPECT_TRUE(traced_last_and_once(shown, c.trace)) << shown;
    }
    EXPECT_GT(refused, 0) << c.trace;
    // With the memory, the call does its work.
    CommandRun run;
    run.type(c.answers);
    c.call(run.status);
    EXPECT_EQ(run.status.text(), "") << c.trace << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test
