// A closure and shocks chosen from the answers of a Stored-input file, the run going on with them.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// Prompts variable by variable: p none; q 1, 3-4 and 6; y and t all; w: which, then all. The closure is used
// and not saved, with the Harwell parameter 0.1. Then every exogenous component is shocked by 1.
constexpr std::string_view kTranscript =
    "! the closure\np\nn\ns\n4\n1 3-4, 6\na\na\nw\na\n\n\n0.1\n! the shocks\na\ny\n";

TEST(StoredInput, ATranscriptChoosesTheClosureAndTheRunShocksItsExogenousComponents) {
  TerminalRun run("");
  write_file("closure.sti", kTranscript);
  const int unit = new_unit("STIUN", run.status);
  ASSERT_TRUE(opseq2(unit, "closure.sti", "old", "formatted", 0, run.status));
  qvssti('u', unit, run.status);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{0, 4, 2, 3, 1}));
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(ClosureRun::counts(endcmp), (std::vector<int>{6, 2, 0, 0, 0}));

  PassContext context;
  context.npass = 2;
  RunOptions options;
  zgshk(true, 0, context, options, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 4, 2, 3, 1}));
  EXPECT_EQ(ClosureRun::shocks(), std::vector<float>(10, 1.0F));
  // The answers came from the file, echoed with its comments.
  EXPECT_THAT(run.terminal(), HasSubstr("! the shocks"));
  EXPECT_THAT(run.terminal(), HasSubstr("there are 10 exogenous and 8 endogenous."));
}

}  // namespace
}  // namespace yarv::test
