#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::MatchesRegex;
using RunFrame = RunTest;

TEST_F(RunFrame, BannerNamesTheProgramAndWhereItRuns) {
  const ProgramRun run = run_program("env", {"OMP_NUM_THREADS=3", build_path("yarv")});
  for (const std::string& text :
       {std::string(" <yarv 16-MAR-2017 (a Zuvel-generated program)>\n"),
        std::string("<Morvane Release 11.4.004   October 2016>"), "Current directory is: " + directory(),
        std::string("Full path name of running EXE is:"), std::string("OPENMP number of threads: 3\n"),
        std::string("Operating system is Unix\n")}) {
    EXPECT_THAT(run.output, HasSubstr(text));
  }
  // With nothing on standard input the first question ends the run.
  EXPECT_THAT(run.output, HasSubstr("(E--END OF FILE DURING READ)"));
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(RunFrame, FaultyCommandLineEndsWithTheTrace) {
  const ProgramRun run = run_yarv({"-cmf"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("  %% Expected a file name to follow '-cmf' on the command line.\n"
                                    "  \n"
                                    "   (ERROR RETURN FROM ROUTINE: QVPCML)\n"
                                    "   (E-File name missing on command line)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVSTRT)\n"));
  EXPECT_THAT(run.output, ContainsRegex("terminated with an error.*Total elapsed time is: "));
}

TEST_F(RunFrame, LogOptionsDecideWhatReachesTheTerminal) {
  write_file("job.cmf", "nonsense ;\n");
  const struct {
    const char* key;
    bool banner, summary;
  } cases[] = {{"-log", true, true}, {"-lon", false, true}, {"-los", false, false}};
  for (const auto& c : cases) {
    const ProgramRun run = run_yarv({"-cmf", "job.cmf", c.key, "%cmf"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output.find("Operating system is") != std::string::npos, c.banner) << c.key;
    EXPECT_EQ(run.output.find("terminated with an error") != std::string::npos, c.summary) << c.key;
    EXPECT_EQ(run.output.empty(), !c.summary) << run.output;

    EXPECT_THAT(list_directory(), ElementsAre("job.cmf", "job.log"));
    const std::string log = read_file("job.log");
    EXPECT_THAT(lines_of(log).at(1),
                MatchesRegex(" This Morvane log file was created at [0-9:]{8} on .{11} by the program"));
    EXPECT_EQ(lines_of(log).at(2), "  <yarv 16-MAR-2017 (a Zuvel-generated program)>");
    EXPECT_THAT(log, ContainsRegex("Operating system is Unix.*terminated with an error.*This run ended at"));
  }
}

}  // namespace
}  // namespace yarv::test
