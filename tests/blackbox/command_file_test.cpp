#include <filesystem>

#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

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

// Without a LOG file of its own, a faulty Command file is pointed to in the temporary LOG, which the stop keeps.
TEST_F(CommandFileProgram, PointsToTheKeptTemporaryLogWhenNoLogFileIsNamed) {
  write_file("bad.cmf", "shocks x = 1 ;\n");
  const ProgramRun run = run_yarv({"-cmf", "bad.cmf"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("There is at least one error in your Command file."));
  EXPECT_THAT(run.output, HasSubstr("(To see the error(s), look at the LOG file 'qvxx1.log'.)"));
  EXPECT_THAT(run.output, HasSubstr("(Search for %% in this LOG file.)"));
  EXPECT_THAT(run.output, HasSubstr("(Output has also been written to log file 'qvxx1.log'.)"));
  EXPECT_THAT(read_file("qvxx1.log"), HasSubstr("%% Unknown keyword 'shocks'"));
}

// What is shown of an unfinished last statement is what the last line holds where its last word stood.
TEST_F(CommandFileProgram, ShowsTheLastLineWhereTheLastWordStoodWhenTheFileEndsInsideAStatement) {
  const std::pair<std::string, std::string> cases[] = {
      {"nir = yes ;\nsteps = 2 4\n", "'4'"},
      {"steps = 2 4\n\n! the end\n", "' '"},
      {"verbal description =\nabcdefghijklmnopqrstuvwxyz\n", "'t'"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    write_file("open.cmf", text);
    const ProgramRun run = run_yarv({"-cmf", "open.cmf"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, HasSubstr("%% Last command not complete " + shown + "\n"));
    EXPECT_THAT(run.output, HasSubstr("(E-Error in command file input)"));
  }
}

// Choosing a Command file at the menu after LOG asks where output goes; there a blank answer is no choice.
TEST_F(CommandFileProgram, AsksAgainForWhereOutputGoesWhenTheAnswerIsBlank) {
  write_file("faulty.cmf", "nonsense ;\n");
  const ProgramRun run = run_yarv({}, "log\nrun.log\ncmf\n\nl\nfaulty.cmf\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("Your choice ' ' is not one of those expected."));
  EXPECT_THAT(run.output, HasSubstr("Please enter your choice again."));
  EXPECT_THAT(run.output, Not(HasSubstr("Unknown keyword")));
  EXPECT_THAT(read_file("run.log"), HasSubstr("%% Unknown keyword 'nonsense'"));
}

// The method "path" is not one that a run offers, whatever debug switches the command line sets.
TEST_F(CommandFileProgram, RefusesThePathMethodAlsoWithTheDebugSwitchOfTheCommandLine) {
  write_file("path.cmf", "method = path ;\n");
  for (const std::vector<std::string>& switches : {std::vector<std::string>{}, {"-deb=130"}}) {
    std::vector<std::string> arguments = {"-cmf", "path.cmf"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    const ProgramRun run = run_yarv(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, HasSubstr("%% Unexpected input 'path'"));
    EXPECT_THAT(run.output, HasSubstr("(E-Error in command file input)"));
    EXPECT_THAT(run.output, Not(HasSubstr("Method is path")));
  }
}

TEST_F(CommandFileProgram, ChecksTheFileAfterItsParametersArePutIn) {
  write_file("open.cmf", "method = <p1> ;\n");
  const ProgramRun run = run_yarv({"-cmf", "open.cmf", "-p1=guess", "-newcmf=filled"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("%% Unexpected input 'guess'"));
  EXPECT_EQ(read_file("filled.cmf"), "method = guess ;\n");
}

TEST_F(CommandFileProgram, TheLogNeverReplacesTheInput) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"log file = sim.cmf ;\n", {"-cmf", "sim.cmf"}},
      {"log file = sim.cmf ;\n", {"-cmf", "sim.cmf", "-newcmf=new"}},
      {"file DATA = data.har ; log only = ./data.har ;\n", {"-cmf", "sim.cmf"}},
      {"nir = yes ;\n", {"-log", "sim.cmf", "-cmf", "sim.cmf"}},
  };
  for (const auto& [text, arguments] : cases) {
    SCOPED_TRACE(text + arguments.back());
    write_file("sim.cmf", text);
    write_file("data.har", "data");
    const ProgramRun run = run_yarv(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, HasSubstr("Will not create the file"));
    EXPECT_EQ(read_file("sim.cmf"), text);
    EXPECT_EQ(read_file("data.har"), "data");
  }
}

// Some editors save a text file as UTF-8 with a byte-order mark before its first line: the run goes as it would
// without the mark, and the statement on that first line takes effect.
TEST_F(CommandFileProgram, ReadsAFileWithAByteOrderMarkAsIfTheMarkWereNotThere) {
  for (const char* name : {"sets.har", "data.har", "parameters.har"}) {
    fs::copy_file(build_path(std::string("databases/tiny/") + name), name);
  }
  write_file("marked.cmf", "\xEF\xBB\xBF" "CPU = no ;\n" + read_file(source_path("examples/tariff_cut.cmf")));
  const ProgramRun run = run_yarv({"-cmf", "marked.cmf"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Unknown keyword")));
  EXPECT_THAT(run.output, HasSubstr("(Not reporting CPU times.)"));
  EXPECT_THAT(run.output, Not(HasSubstr("[CPU for")));
  EXPECT_TRUE(file_exists("marked.sl4"));
}

// The value of "initialise coefficients" is a word of 80 characters: what follows them is not read.
TEST_F(CommandFileProgram, ReadsTheInitialValueOfCoefficientsFromItsFirstEightyCharacters) {
  const std::string word = "abc" + std::string(77, 'd');
  write_file("init.cmf", "initialise coefficients = " + word + "TAIL ;\n");
  const ProgramRun run = run_yarv({"-cmf", "init.cmf"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("does not represent a real number."));
  EXPECT_THAT(run.output, HasSubstr("(E-Unexpected input in non-recovery mode)"));
  std::string unbroken = run.output;
  std::erase_if(unbroken, [](char c) { return c == ' ' || c == '\n'; });
  EXPECT_THAT(unbroken, HasSubstr("since\"" + word + "\"doesnot"));
}

}  // namespace
}  // namespace yarv::test
