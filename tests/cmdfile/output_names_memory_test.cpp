// The check that no two outputs of a run are one file lists the outputs that the Command file names, with the
// names made from others, and compares them as paths: all of that, and the message of a refusal, is made in
// memory. Every allocation of the check is refused in turn: each refusal is the check's own allocation failure,
// with its report and its trace line once, and no std::bad_alloc leaves it. (This program's allocator can refuse
// one request: command_file_memory_test.cpp replaces it.)
#include <string>
#include <string_view>

#include "cmdfile/shared_outputs.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(OutputNamesMemory, EveryAllocationOfTheCheckIsItsOwnFailure) {
  struct Case {
    std::string_view text;
    std::string_view outcome;  // when nothing is refused
  };
  const Case cases[] = {
      {"solution file = a_solution_of_this_run ;\nlog file = the_log_of_this_run.log ;\n"
       "updated file DATA = the_updated_data_of_this_run.har ;\nUDC file = yes ;\n",
       ""},
      {"log file = one_file_for_two_outputs.har ;\nupdated file DATA = ./one_file_for_two_outputs.har ;\n",
       "E-Two outputs of the run would be one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    CommandRun run(c.text);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      run.status.clear();
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { refuse_outputs_named_alike({}, run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      const int traced = occurrences(shown, "(ERROR RETURN FROM ROUTINE: CHECKOUTPUTNAMES)");
      // The sort of the list only tries for a buffer of its own, and sorts without it when it is refused.
      // Such a refusal leaves the check's own outcome.
      if (run.status.text() == c.outcome) {
        EXPECT_EQ(traced, c.outcome.empty() ? 0 : 1) << shown;
        continue;
      }
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      EXPECT_EQ(traced, 1) << shown;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << shown;
    }
    EXPECT_GT(refused, 0);
    run.status.clear();
    run.take_terminal();
    refuse_outputs_named_alike({}, run.status);
    EXPECT_EQ(run.status.text(), c.outcome) << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test
