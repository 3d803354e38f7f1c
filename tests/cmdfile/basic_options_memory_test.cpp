// The memory of the basic run options and of the options screen's fixed parts. A reply, a line of the report
// file and the rule of the screen are texts of their own: a refusal of that memory is the routine's own
// allocation failure, with its report and its trace line, not an exception out of the routine.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/basic_options.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

std::string choose(char sign, std::string_view code, Status& status) {
  BasicOptions options;
  return qvpbop(sign, code, options, "program", status);
}

// Every allocation of the call is refused in turn; each refusal fails the routine named, which is the last
// one traced, once.
TEST(BasicOptionsMemory, EveryAllocationOfABasicOptionRoutineIsItsOwnFailure) {
  const struct {
    std::string_view trace;
    std::string answers;
    std::function<void(Status&)> call;
  } cases[] = {
      {"QVPBOP", "", [](Status& status) { choose('+', "bat", status); }},
      {"QVPBOP", "", [](Status& status) { choose('-', "klg", status); }},
      {"QVPBOP", "", [](Status& status) { choose('-', "sti", status); }},
      {"QVPBOP", "", [](Status& status) { choose('+', "rh2", status); }},
      {"QVPBOP", "a\n", [](Status& status) { choose('+', "sh2", status); }},
      // The report file is opened new, which proves it writable with a record, and its first lines are written.
      {"QVPBOP", "report.rpt\n", [](Status& status) { choose('+', "rpt", status); }},
      {"QVSBOP", "", [](Status& status) { qvsbop(true, true, status); }},
      {"QVDBOP", "",
       [](Status& status) { qvdbop("ZUVEL-GENERATED PROGRAM", "top", BasicOptions{}, status); }},
      {"QVDBOP", "", [](Status& status) { qvdbop("", "bot", BasicOptions{}, status); }},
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
