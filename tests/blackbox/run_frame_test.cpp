#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/run_test.h"
#include "tests/support/time_limits.h"

namespace yarv::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::MatchesRegex;
namespace fs = std::filesystem;

class RunFrame : public RunTest {
 protected:
  // Puts a Command file that runs without error, job.cmf, and its data in the current directory.
  static void copy_example() {
    fs::copy(build_path("databases/tiny"), ".");
    fs::copy(source_path("examples/coefficients.cmf"), "job.cmf");
  }

  // The build's Table file as a build without checksums wrote it: damage to it is then found as it is read,
  // not at once by its checksums.
  static std::string table_file_without_checksums() {
    const std::string table = read_file(build_path("yarv.axt"));
    const std::size_t checksums = table.rfind(std::string("\x04\0\0\0XXCS\x04\0\0\0", 12));
    EXPECT_NE(checksums, std::string::npos);
    return table.substr(0, checksums);
  }

  // Runs a shell line in which $0 is the program.
  static ProgramRun run_in_shell(const std::string& line) {
    return run_program("bash", {"-c", line, build_path("yarv")});
  }
};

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

// The model has equations: answers from a Stored-input file that take no Command file end the run before the
// closure could be asked for.
TEST_F(RunFrame, RunWithoutCommandFileStopsBeforeAnyStatement) {
  copy_example();
  write_file("answers.sti", "\n");
  const ProgramRun run = run_yarv({"-sti", "answers.sti"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("  %% You must use a Command file when there\n"
                                    "      are Equations in the ZUV file.\n"));
  EXPECT_THAT(run.output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGONDF)\n   (E-Must use Command file)"));
  EXPECT_THAT(run.output, Not(HasSubstr("CHOICE OF ECONOMIC ENVIRONMENT")));
}

// The Stored-input file of the command line is open, and the run in batch, before the banner: a wrong answer
// then ends the run instead of being asked again.
TEST_F(RunFrame, StoredInputFileOfTheCommandLineIsTakenBeforeTheBanner) {
  copy_example();
  write_file("answers.sti", "zzz\n\n");
  const ProgramRun run = run_yarv({"-sti", "answers.sti"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, ContainsRegex("\\(Processing command line options\\.\\)\n.*"
                                        "\\(Opening Stored-input file 'answers\\.sti'\\)\n.*"
                                        " Taking inputs from a Stored-input file\n.*"
                                        "<yarv 16-MAR-2017 \\(a Zuvel-generated program\\)>"));
  EXPECT_THAT(run.output, HasSubstr(" zzz\n"));
  EXPECT_THAT(run.output, HasSubstr("   (E-Unexpected input in non-recovery mode)\n"));
  std::size_t questions = 0;
  for (std::size_t at = run.output.find("Your selection >"); at != std::string::npos;
       at = run.output.find("Your selection >", at + 1))
    ++questions;
  EXPECT_EQ(questions, 1U);
}

// The help of a program option ends with its last line; that of a basic run option with a blank line.
TEST_F(RunFrame, HelpOnAnOptionEndsWhereItsPageEnds) {
  const ProgramRun run = run_yarv({}, "?cpu\n?nir\n?bat\n");
  EXPECT_THAT(run.output, HasSubstr("valid only under some operating systems.\n Your selection >\n ?nir\n"));
  EXPECT_THAT(run.output, ContainsRegex("\\[TopicID:qvd3\\.12\\.1\\]\n Your selection >\n \\?bat\n"));
  EXPECT_THAT(run.output,
              ContainsRegex("\\[TopicID:qvd1\\.5\\.3\\]\n *\n *\n  End of help - Returned to main menu"));
}

// A manual reference on a help page starts one column beyond the text and ends by column 67 of the page.
TEST_F(RunFrame, HelpPagesHoldManualReferencesWithinTheirWidth) {
  const ProgramRun run = run_yarv({}, "?nir\n?bat\n");
  EXPECT_THAT(run.output, HasSubstr("\n            [See Section 8.1 of the Morvane Manual, \"Sparse LU facto\n"
                                    "             risation and iterative refinement\".][TopicID:qvd3.12.1]\n"));
  EXPECT_THAT(run.output, HasSubstr("\n            [See Section 3.1 of the Morvane Manual, \"Batch runs and\n"
                                    "             Stored-input files\".][TopicID:qvd1.5.3]\n"));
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

// -sti makes the run a batch run, which cannot ask for another file: one that is missing ends the start-up.
TEST_F(RunFrame, MissingStoredInputFileEndsTheStartUp) {
  const ProgramRun run = run_yarv({"-sti", "none.sti"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("  (Processing command line options.)\n"));
  EXPECT_THAT(run.output, HasSubstr("  (Opening Stored-input file 'none.sti')\n"));
  EXPECT_THAT(run.output, HasSubstr("UNABLE TO OPEN EXISTING FILE 'none.sti'."));
  EXPECT_THAT(run.output, HasSubstr("   (ERROR RETURN FROM ROUTINE: QVPBOP)\n"
                                    "   (E-Unexpected input in non-recovery mode)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVCBOP)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVSTRT)\n"));
  // Neither the handler's reply nor the banner follows.
  EXPECT_THAT(run.output, Not(HasSubstr("Not taking inputs from a Stored-input file")));
  EXPECT_THAT(run.output, Not(HasSubstr("This program accesses some of the routines")));
  EXPECT_FALSE(file_exists("none.sti"));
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

// A LOG of the command line that cannot be opened ends a batch run, and a run whose output would go to it alone;
// an interactive run with -log goes on without it, and keeps no temporary LOG in its place.
TEST_F(RunFrame, LogOfTheCommandLineThatCannotBeOpenedEndsOnlyARunThatCannotGoOnWithoutIt) {
  copy_example();
  const std::string missing = "no_such_folder/run.log";
  const struct {
    std::vector<std::string> arguments;
    bool goes_on;
  } cases[] = {
      {{"-log", missing}, true},
      {{"-lon", missing}, false},
      {{"-cmf", "job.cmf", "-log", missing}, false},
      {{"-sti", "answers.sti", "-log", missing}, false},
  };
  write_file("answers.sti", "\n");
  for (const auto& c : cases) {
    const ProgramRun run = run_yarv(c.arguments, "\n");
    const std::string name = c.arguments.back() + " after " + c.arguments.at(c.arguments.size() - 2);
    EXPECT_EQ(run.exit_code, 1) << name;
    EXPECT_THAT(run.output, HasSubstr("(Opening log file '" + missing + "')")) << name;
    EXPECT_EQ(run.output.find("(ERROR RETURN FROM ROUTINE: QVCBOP)") == std::string::npos, c.goes_on) << name;
    if (!c.goes_on) continue;
    EXPECT_THAT(run.output, HasSubstr("\n (Not sending output to a log file)\n")) << name;
    // Without a Command file this model's run ends once the model is known.
    EXPECT_THAT(run.output, HasSubstr("(E-Must use Command file)")) << name;
    EXPECT_THAT(run.output, Not(HasSubstr("Output has also been written to log file"))) << name;
    EXPECT_FALSE(file_exists("qvxx1.log")) << name;
  }
}

// Choosing a Command file or a Stored-input file at the options menu with a LOG file in use asks whether the
// output is to go to the terminal as well; the answer holds for a LOG named on the command line too, which
// opens only later, and the LOG then holds the whole run.
TEST_F(RunFrame, LogModeChosenAtTheMenuHoldsForTheLogOfTheCommandLine) {
  copy_example();
  write_file("job.cmf", std::regex_replace(read_file("job.cmf"), std::regex("log file = yes ;"), ""));
  write_file("answers.sti", "cmf\njob.cmf\n");
  const struct {
    const char* key;
    const char* answers;
    bool terminal;  // what the run writes after the answer reaches the terminal too
  } cases[] = {
      {"-log", "cmf\nl\njob.cmf\n", false},
      {"-lon", "cmf\nb\njob.cmf\n", true},
      {"-log", "sti\nl\nanswers.sti\n", false},
      {"-lon", "sti\n\nanswers.sti\n", true},
  };
  for (const auto& c : cases) {
    const std::string name = concat(c.key, " with the answers ", c.answers);
    const ProgramRun run = run_yarv({c.key, "run.log"}, c.answers);
    EXPECT_EQ(run.exit_code, 0) << name << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("TLOGCH"))) << name;
    EXPECT_EQ(run.output.find("Auxiliary Statement File") != std::string::npos, c.terminal) << name;
    const std::string log = read_file("run.log");
    EXPECT_THAT(log, ContainsRegex("Your selection >.*Auxiliary Statement File.*completed without error"))
        << name;
    fs::remove("run.log");
  }
}

TEST_F(RunFrame, GoodRunEndsWithCodeZeroAndLeavesNoTemporaryLog) {
  copy_example();
  const ProgramRun run = run_yarv({"-cmf", "job.cmf"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.output, ContainsRegex("completed without error.*also been written to log file 'job.log'"));
  EXPECT_THAT(run.output, Not(HasSubstr("ERROR RETURN")));
  EXPECT_FALSE(file_exists("qvxx1.log"));
}

// A damaged file is the file's problem, not the program's: no internal-error box, exit code 1.
TEST_F(RunFrame, DamagedAuxiliaryFileEndsWithCodeOneAndNoBox) {
  copy_example();
  for (const char* name : {"yarv", "yarv.axs"}) fs::copy(build_path(name), name);
  // The model's own Table file says "y" or "n" under this header; anything else is a fault of the program.
  std::string table = table_file_without_checksums();
  const std::size_t answer = table.find(std::string("y\x11\0\0\0", 5), table.find("90CD"));
  table.at(answer) = 'z';
  write_file("yarv.axt", table);

  const ProgramRun run = run_program("./yarv", {"-cmf", "job.cmf"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output,
              ContainsRegex("The Auxiliary files are damaged.*E-Unexpected CH90CD.*terminated with an error"));
  EXPECT_THAT(run.output, Not(HasSubstr("internal program error")));
}

// Names read from the Auxiliary Table file are checked as names before any of them is used or written.
TEST_F(RunFrame, DamagedNamesInTheTableFileAreRefused) {
  copy_example();
  for (const char* name : {"yarv", "yarv.axs"}) fs::copy(build_path(name), name);
  const std::string sound = table_file_without_checksums();
  const struct {
    const char *header, *name, *damaged, *kind;
  } cases[] = {{"CSNM", "SIGMA_HOME", "SIGMA HOME", "coefficient"},
               {"CSNM", "VDGA", "9DGA", "coefficient"},
               {"STNM", "REGIONS", "REG\x01ONS", "set"},
               {"VCNM", "qo", "q-", "variable"},
               // Only a variable may carry the "$" of the variables of complementarities, before a name.
               {"VCNM", "qo", "$9", "variable"},
               {"CSNM", "VDGA", "$DGA", "coefficient"}};
  for (const auto& c : cases) {
    std::string table = sound;
    const std::size_t place = table.find(c.name, table.find(c.header));
    ASSERT_NE(place, std::string::npos) << c.name;
    table.replace(place, std::string_view(c.damaged).size(), c.damaged);
    write_file("yarv.axt", table);
    const ProgramRun run = run_program("./yarv", {"-cmf", "job.cmf"});
    EXPECT_EQ(run.exit_code, 1) << c.damaged;
    EXPECT_THAT(run.output, ContainsRegex(std::string("header \"") + c.header + "\" is '.*', which is no " +
                                          c.kind + " name"));
    EXPECT_THAT(run.output, HasSubstr(std::string("(E-Bad name in header ") + c.header + ")"));
    EXPECT_FALSE(file_exists("job.cvl")) << c.damaged;
  }
}

TEST_F(RunFrame, FaultyProgramOptionsEndWithCodeOne) {
  write_file("job.cmf", "");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-si=2"}, R"((E-Options on command line allowed only if also have "-cmf"))"},
      {{"-cmf", "job.cmf", "-NOSIM"}, "(E-Unexpected option on command line: NOSIM)"},
      {{"-cmf", "job.cmf", "stray"}, "(E-Found unknown options on command line)"},
      {{"-cmf", "job.cmf", "-sti", "a"}, "(E-sti and cmf both on command line)"},
      {{"-cmf", std::string(513, 'n')}, "(E-Word too long on the command line)"},
      // Refused even by a run that does not simulate.
      {{"-cmf", "job.cmf", "-steps=x"}, R"((E-Expect up to 3 integers after "-steps=" on command line))"},
      {{"-cmf", "job.cmf", "-steps=2,4,6,8"}, R"((E-Expect up to 3 integers after "-steps=" on command line))"},
      {{"-cmf", "job.cmf", "-meth=ueler"}, R"((E-Unexpected value after "-meth=" on command line))"},
      {{"-cmf", "job.cmf", "-meth=path"}, R"((E-Unexpected value after "-meth=" on command line))"}};
  for (const auto& [arguments, reason] : cases) {
    const ProgramRun run = run_yarv(arguments);
    EXPECT_EQ(run.exit_code, 1) << reason;
    EXPECT_THAT(run.output, HasSubstr(reason));
  }
}

// The list of debug options is an integer list answered from a Stored-input file; a bad item is marked.
TEST_F(RunFrame, BadIntegerItemsAreMarkedWithTheirReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 x*", "\n 1 x*\n    ?\n Expecting an integer.\n"},
      {"1 *3", "\n 1 *3\n   ?\n Expecting a (positive) integer.\n"},
      {"1 x*3", "\n 1 x*3\n   ?\n Expecting a (positive) integer.\n"},
      {"1 3*x", "\n 1 3*x\n     ?\n Expecting an integer.\n"}};
  copy_example();
  for (const auto& [list, report] : cases) {
    write_file("answers.sti", concat("deb\n2\n", list, "\n"));
    const ProgramRun run = run_yarv({"-sti", "answers.sti"});
    EXPECT_EQ(run.exit_code, 1) << list;
    EXPECT_THAT(run.output, HasSubstr(report)) << list;
    EXPECT_THAT(run.output, HasSubstr("(E-Unexpected input in non-recovery mode)")) << list;
  }
}

TEST_F(RunFrame, SimulationWithoutEquationsSaysNoneIsDone) {
  copy_example();
  write_file("job.cmf", std::regex_replace(read_file("job.cmf"), std::regex("simulation = no ;"),
                                           "simulation = yes ;"));
  const ProgramRun run = run_yarv({"-cmf", "job.cmf", "-steps=2", "-meth=eul"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.output, HasSubstr(R"(%%WARNING. No simulation is done: "NEQ = yes ;" leaves no equations)"));
  EXPECT_THAT(run.output, HasSubstr("(There were         1 warnings.)"));
}

TEST_F(RunFrame, LogFileNeverReplacesAnInputOrALinkToTheOutput) {
  write_file("answers.log", "bat\n");
  EXPECT_EQ(run_yarv({"-sti", "answers.log", "-log", "%sti"}).exit_code, 1);
  EXPECT_EQ(read_file("answers.log"), "bat\n");

  copy_example();
  fs::create_symlink("/proc/self/fd/1", "stdout");
  const ProgramRun to_link = run_yarv({"-cmf", "job.cmf", "-log", "stdout"});
  EXPECT_EQ(to_link.exit_code, 1);
  EXPECT_THAT(to_link.output, HasSubstr("UNABLE TO CREATE NEW FILE"));
  // The LOG is a basic option of the command line, however late it is opened.
  EXPECT_THAT(to_link.output,
              HasSubstr("(ERROR RETURN FROM ROUTINE: QVCBOP)\n   (ERROR RETURN FROM ROUTINE: ZGPROG)"));
  EXPECT_TRUE(fs::is_symlink("stdout"));
  // A run that stops early may not know its input files yet.
  const ProgramRun early = run_yarv({"-log", "stdout"});
  EXPECT_EQ(early.exit_code, 1);
  EXPECT_THAT(early.output, HasSubstr("Did not replace the file 'stdout' with the LOG"));
  EXPECT_TRUE(fs::is_symlink("stdout"));
}

// The LOG opens only once the run knows what it reads, whether it is named on the command line or in the
// Command file, and never takes the place of the program, its Auxiliary files, the Command file or the data.
TEST_F(RunFrame, LogFileNeverReplacesTheProgramOrTheRunsInputs) {
  copy_example();
  for (const char* name : {"yarv", "yarv.axs", "yarv.axt"}) fs::copy(build_path(name), name);
  const std::string sound_job = read_file("job.cmf");
  write_file("faulty.cmf", sound_job + "nonsense ;\n");
  const struct {
    std::vector<std::string> arguments;
    std::string log_statement, name, role;
  } cases[] = {
      {{"-log", "data.har"}, "", "data.har", "a data file of this run"},
      {{"-lon", "sets.har"}, "", "sets.har", "a data file of this run"},
      {{"-los", "job.cmf"}, "", "job.cmf", "the Command file"},
      {{"-log", "yarv"}, "", "yarv", "the running program"},
      {{"-log", "yarv.axt"}, "", "yarv.axt", "an Auxiliary file of the model"},
      {{}, "log file = yarv ;", "yarv", "the running program"},
      {{}, "log only = yarv.axs ;", "yarv.axs", "an Auxiliary file of the model"},
      {{}, "log file = parameters.har ;", "parameters.har", "a data file of this run"},
  };
  for (const auto& c : cases) {
    const std::string before = read_file(c.name);
    write_file("job.cmf", std::regex_replace(sound_job, std::regex("log file = yes ;"), c.log_statement));
    std::vector<std::string> arguments = {"-cmf", "job.cmf"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = run_program("./yarv", arguments);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(read_file(c.name), before) << c.name;
    const std::string log = read_file("qvxx1.log");
    EXPECT_THAT(log, HasSubstr("%% Will not create the file '" + c.name + "'\n    since it is " + c.role + "."));
    EXPECT_THAT(log, HasSubstr("(E-Output file would replace an input file)"));
    fs::remove("qvxx1.log");
  }

  // A run that stops before its inputs are known keeps the output in the temporary LOG, rather than replace
  // what may be one of them; an earlier LOG it does replace.
  const std::string data = read_file("data.har");
  ProgramRun run = run_program("./yarv", {"-cmf", "faulty.cmf", "-log", "data.har"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(read_file("data.har"), data);
  EXPECT_THAT(run.output, HasSubstr("Did not replace the file 'data.har' with the LOG"));
  EXPECT_THAT(run.output, HasSubstr("(Output has also been written to log file 'qvxx1.log'.)"));
  // The faults of the Command file are to be looked for where they are kept.
  EXPECT_THAT(run.output, HasSubstr("(To see the error(s), look at the LOG file 'qvxx1.log'.)"));
  EXPECT_THAT(run.output, Not(HasSubstr("look at the LOG file 'data.har'")));
  fs::remove("qvxx1.log");
  for (int repeat = 0; repeat < 2; ++repeat) {
    run = run_program("./yarv", {"-cmf", "faulty.cmf", "-log", "faulty.log"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, HasSubstr("(Output has also been written to log file 'faulty.log'.)"));
    EXPECT_THAT(run.output, HasSubstr("(To see the error(s), look at the LOG file 'faulty.log'.)"));
    EXPECT_THAT(read_file("faulty.log"), HasSubstr("Unknown keyword 'nonsense'"));
    EXPECT_FALSE(file_exists("qvxx1.log"));
  }
}

TEST_F(RunFrame, OutputThatCannotBeWrittenStopsTheRunInOrder) {
  copy_example();
  for (const char* line : {R"("$0" -cmf job.cmf >&-)", R"(exec 3> >(:); wait $!; "$0" -cmf job.cmf >&3)",
                           R"(ulimit -f 1; "$0" -cmf job.cmf &>/dev/null)"}) {
    EXPECT_EQ(run_in_shell(line).exit_code, 1) << line;
    EXPECT_THAT(lines_of(read_file("qvxx1.log")).at(1), HasSubstr("log file was created")) << line;
    fs::remove("qvxx1.log");
  }
}

TEST_F(RunFrame, ADirectoryWithoutRoomForTheTemporaryLogIsNamedWithTheReason) {
  fs::create_directory("full");
  // A directory that has been removed has no room either.
  const ProgramRun run = run_in_shell(R"(cd full && rmdir ../full && "$0" -cmf job.cmf)");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("%% Unable to create the temporary LOG file in the current directory\n"
                                    "    (whose name cannot be found): No such file or directory."));
  EXPECT_THAT(run.output, HasSubstr("(E-Unable to open temporary log file)"));

  fs::create_directory("read-only");
  fs::permissions("read-only", fs::perms::owner_read | fs::perms::owner_exec);
  if (access("read-only", W_OK) == 0) return;  // the tests run with the rights to write anywhere
  const ProgramRun refused = run_in_shell(R"(cd read-only && "$0" -cmf job.cmf)");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, ContainsRegex("current directory\n    '.*/read-only': Permission denied."));
}

// A current directory longer than any file name is not known, and a run goes on without it.
TEST_F(RunFrame, CurrentDirectoryLongerThanAFileNameIsNotKnown) {
  const std::string part(100, 'd');
  const fs::path deep = part + "/" + part + "/" + part + "/" + part + "/" + part + "/" + part;
  fs::create_directories(deep);
  fs::copy(build_path("databases/tiny"), deep);
  fs::copy(source_path("examples/coefficients.cmf"), deep / "job.cmf");
  const ProgramRun run = run_in_shell(concat("cd ", deep.string(), R"( && "$0" -cmf job.cmf)"));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("\n  Cannot find current directory.\n"));
  EXPECT_THAT(run.output, HasSubstr("(The program has completed without error.)"));

  // The longest that is known has as many characters as a file name may have.
  for (const std::size_t length : {512, 513}) {
    std::string name(length - directory().size() - 1, 'k');
    for (std::size_t slash = 200; slash + 1 < name.size(); slash += 201) name[slash] = '/';
    fs::create_directories(name);
    ASSERT_EQ(fs::absolute(name).string().size(), length);
    const ProgramRun banner = run_in_shell(concat("cd ", name, R"( && "$0" </dev/null)"));
    EXPECT_EQ(banner.output.find("Current directory is:") != std::string::npos, length == 512) << length;
    EXPECT_EQ(banner.output.find("Cannot find current directory.") != std::string::npos, length == 513);
  }
}

// A program whose full path is longer than any file name does not know it: the Command file names the
// Auxiliary files, which the path could not.
TEST_F(RunFrame, ProgramPathLongerThanAFileNameIsNotKnown) {
  copy_example();
  std::ofstream("job.cmf", std::ios::app) << "auxiliary files = " << build_path("yarv") << " ;\n";
  for (const std::size_t length : {512, 513}) {
    std::string folder(length - directory().size() - 1 - std::string("/yarv").size(), 'e');
    for (std::size_t slash = 200; slash + 1 < folder.size(); slash += 201) folder[slash] = '/';
    fs::create_directories(folder);
    fs::copy(build_path("yarv"), folder + "/yarv");
    const std::string program = fs::absolute(folder + "/yarv").string();
    ASSERT_EQ(program.size(), length);
    const ProgramRun run = run_program(program, {"-cmf", "job.cmf"});
    EXPECT_EQ(run.output.find("Full path name of running EXE is:") != std::string::npos, length == 512) << length;
    EXPECT_EQ(run.output.find("Cannot find full pathname of running EXE.") != std::string::npos, length == 513)
        << length;
    if (length == 513) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_THAT(run.output, HasSubstr("(The program has completed without error.)"));
    }
    fs::remove_all(folder.substr(0, folder.find('/')));
  }
}

// A standard input that cannot be read is an input error, not its end, and is not asked again.
TEST_F(RunFrame, ClosedInputIsAnInputError) {
  // A run that asked again for ever would be ended by the limit of a run.
  const std::string limit = std::to_string(static_cast<long>(run_limit_seconds()));
  const ProgramRun run = run_in_shell(concat("timeout ", limit, R"( "$0" <&- | tail -n 20)"));
  EXPECT_THAT(run.output, HasSubstr("  Error reading your input.\n"));
  EXPECT_THAT(run.output, HasSubstr("(E-Unexpected input in non-recovery mode)"));
  EXPECT_THAT(run.output, Not(HasSubstr("END OF FILE")));
}

}  // namespace
}  // namespace yarv::test
