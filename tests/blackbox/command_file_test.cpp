#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using CommandFileProgram = RunTest;

TEST_F(CommandFileProgram, ReportsEveryErrorOfAFaultyFileAndStops) {
  write_file("bad.cmf", "method = eulre ;\nnir = yes ;\nshocks x = 1 ;\ns = 2 ;\nsteps = 2 4\n");
  const ProgramRun run = run_yarv({"-cmf", "bad.cmf", "-log", "bad.log"});
  EXPECT_EQ(run.exit_code, 1);
  for (const char* line : {"%% Unexpected input 'eulre'", "%% Unknown keyword 'shocks'",
                           "%% Ambiguous keyword 's'", "%% Last command not complete '4'",
                           "look at the LOG file 'bad.log'", "(E-Error in command file input)"}) {
    EXPECT_THAT(run.output, HasSubstr(line));
    EXPECT_THAT(read_file("bad.log"), HasSubstr(line));
  }
  EXPECT_THAT(list_directory(), ElementsAre("bad.cmf", "bad.log"));
}

TEST_F(CommandFileProgram, ChecksTheFileAfterItsParametersArePutIn) {
  write_file("open.cmf", "method = <p1> ;\n");
  const ProgramRun run = run_yarv({"-cmf", "open.cmf", "-p1=guess", "-newcmf=filled"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("%% Unexpected input 'guess'"));
  EXPECT_EQ(read_file("filled.cmf"), "method = guess ;\n");
}

}  // namespace
}  // namespace yarv::test
