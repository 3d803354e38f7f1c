// Closures saved on Environment files and taken, used or modified from them in later runs.
#include "tests/closure/closure_run.h"

#include <sys/resource.h>

#include <csignal>

#include "closure/environment_file.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

struct Lists {
  std::vector<int> exogenous, exogenous_list, endogenous, endogenous_list;
  std::string characters;
  bool operator==(const Lists&) const = default;
};

Lists lists_of(const ClosureRun& run) {
  return {ClosureRun::counts(excmp), ClosureRun::list(dqinc5::exlst, dqinc5::texlst),
          ClosureRun::counts(endcmp), ClosureRun::list(dqinc5::endlst, dqinc5::tndlst),
          run.closure_characters()};
}

// Saves the closure of the statements and returns the Environment file's bytes and the lists.
std::pair<std::string, Lists> saved_environment(std::string_view statements) {
  ClosureRun run(concat(statements, "save environment file old ;\n"));
  run.read_closure();
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("( Saved Environment file 'old.en4'.)"));
  return {read_file("old.en4"), lists_of(run)};
}

TEST(EnvironmentFile, AClosureSavedAndTakenBackGivesTheSameLists) {
  constexpr std::string_view kSwapped =
      "exogenous y t w q(SUB,REG) ; rest endogenous ; swap y(\"r2\") = p 1 ;\n";
  const auto [bytes, saved] = saved_environment(kSwapped);
  EXPECT_EQ(saved.exogenous, (std::vector<int>{1, 4, 1, 3, 1}));
  for (const std::string_view statement :
       {"take closure from environment file old ;", "use environment file old.en4 ;",
        "modify closure from environment file old ;"}) {
    SCOPED_TRACE(statement);
    ClosureRun run(statement);
    write_file("old.en4", bytes);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("INFORMATION FROM THE OLD FILE IS AS FOLLOWS:"));
    EXPECT_EQ(lists_of(run), saved);
  }
}

// The information from the old file stops at its heading when that cannot be written.
TEST(EnvironmentFile, TheOldFilesInformationStopsAtAHeadingThatCannotBeWritten) {
  const std::string bytes = saved_environment(kClosure).first;
  const FailedReading reading = read_with_log_full_at<ClosureRun>(
      [&] {
        auto run = std::make_unique<ClosureRun>("take closure from environment file old ;");
        write_file("old.en4", bytes);
        return run;
      },
      &ClosureRun::read_closure, "INFORMATION FROM THE OLD FILE IS AS FOLLOWS:");
  EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: RDEN4)"), 1) << reading.terminal;
  EXPECT_THAT(reading.terminal, Not(HasSubstr("TMODEL"))) << reading.terminal;
  EXPECT_THAT(reading.terminal, Not(HasSubstr("THE UNDERLYING MODEL IS"))) << reading.terminal;
}

// The refusal of closure statements beside a statement that takes the whole closure is its own routine in the
// trace when its message cannot be written.
TEST(EnvironmentFile, TheRefusalOfClosureStatementsBesideAUseStatementIsTracedWhenItCannotBeWritten) {
  const FailedReading reading = read_with_log_full_at<ClosureRun>(
      [] { return std::make_unique<ClosureRun>("use environment file old ; exogenous y ;"); },
      &ClosureRun::read_closure, "Error in command file syntax");
  EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: CMUSCK)"), 1) << reading.terminal;
  const std::size_t own = reading.terminal.find("(ERROR RETURN FROM ROUTINE: CMUSCK)");
  const std::size_t caller = reading.terminal.find("(ERROR RETURN FROM ROUTINE: ENINI )");
  EXPECT_NE(caller, std::string::npos) << reading.terminal;
  EXPECT_LT(own, caller) << reading.terminal;
}

TEST(EnvironmentFile, ModifyAppliesTheClosureStatementsToTheFilesClosure) {
  const auto [bytes, saved] = saved_environment(kClosure);
  ClosureRun run(
      "modify closure from environment file old ; swap y(\"r2\") = p 1 ;\n"
      "save environment file new ;");
  write_file("old.en4", bytes);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{1, 4, 1, 3, 1}));
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), (std::vector<int>{1, 1, 3, 4, 6, 1}));
  EXPECT_TRUE(file_exists("new.en4"));
}

// Modified, a closure takes no "rest" statement, and components may be given the status they have already.
TEST(EnvironmentFile, ModifyTakesNoRestStatementAndAcceptsAStatusGivenAgain) {
  const auto [bytes, saved] = saved_environment(kClosure);
  ClosureRun run("modify closure from environment file old ; exogenous y 1 ; exogenous y ; rest exogenous ;");
  write_file("old.en4", bytes);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(lists_of(run), saved);
  EXPECT_THAT(run.terminal(), HasSubstr("(1 of these components were already exogenous.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("(2 of these components were already exogenous.)"));
  EXPECT_TRUE(statement_taken(3));
  EXPECT_FALSE(statement_taken(4));
}

TEST(EnvironmentFile, RefusesWhatCannotBeTakenOrSaved) {
  const auto [bytes, saved] = saved_environment(kClosure);
  const Refusal cases[] = {
      {"use environment file old ; exogenous y ;", "E-Error in command file input",
       "cannot be used with statements:"},
      {"take closure from environment file old ; take closure from environment file old ;",
       "E-Repeated command not allowed here", "Found more than one command beginning with"},
      {"modify closure from environment file old ; save environment file OLD.en4 ;",
       "E-Modify/Save Environment file must not have same name",
       "Cannot save a new Environment file with same name"},
      {"take closure from environment file missing ;", "E-Unable to open existing file", "missing.en4"},
      {concat(kClosure, "save lu file new ;"), "E-Cannot save LU file when no sim",
       "Cannot save an LU file when are not doing a simulation."},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    ClosureRun run(refusal.input);
    write_file("old.en4", bytes);
    run.read_closure();
    EXPECT_EQ(run.status.text(), refusal.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(refusal.message)));
    EXPECT_EQ(run.lines_with("ROUTINE: ZGEN").size(), 1u) << run.terminal();
    EXPECT_LE(run.lines_with("ROUTINE: ENINI").size(), 1u) << run.terminal();
  }
}

TEST(EnvironmentFile, AFileOfAnotherModelSaysWhatDiffers) {
  const auto [bytes, saved] = saved_environment(kClosure);
  const struct {
    void (*change)();
    std::string_view message;
  } cases[] = {
      {[] { cvcnam(2) = "qq"; }, "variable number 2 has name 'q'"},
      {[] { cvcncp(5) = 2; }, "variable 'w' has length 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ClosureRun run("take closure from environment file old ;");
    write_file("old.en4", bytes);
    c.change();
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E - Error in batch mode");
    EXPECT_THAT(run.terminal(), HasSubstr("ERROR reading old economic environment."));
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.message)));
    EXPECT_THAT(run.terminal(), HasSubstr("is not compatible with your model."));
  }
}

// The saved Environment and LU files record the run identification as the program that created them, as the
// run's other new files do.
TEST(EnvironmentFile, SavedFilesRecordTheRunIdentificationAsTheirCreator) {
  for (const std::string_view type : {"ha", "4b"}) {
    SCOPED_TRACE(type);
    ClosureRun run(concat(kClosure, "save environment file both ; save lu file <cmf>-lu ;"));
    qvbas1::programenvfilewritetype = type;
    pgdsim = true;
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    clseq(zgun1.saveun, "keep", run.status);
    for (const char* saved : {"both.en4", "sim-lu.lu4"}) {
      SCOPED_TRACE(saved);
      const std::string bytes = read_file(saved);
      EXPECT_NE(bytes.find(ClosureRun::kCreation), std::string::npos);
      // The creation information comes first in the file.
      EXPECT_LT(bytes.find(ClosureRun::kCreation), bytes.find("XXWT"));
    }
  }
}

TEST(EnvironmentFile, AnLuFileIsPreparedWithTheClosureAndLeftOpen) {
  ClosureRun run(concat(kClosure, "save environment file both ; save lu file <cmf>-lu ;"));
  pgdsim = true;
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(zglg1.savelu);
  EXPECT_TRUE(file_exists("both.en4"));
  clseq(zgun1.saveun, "keep", run.status);
  // The LU file holds the Environment file's headers but for its version's long name.
  const std::string lu = read_file("sim-lu.lu4");
  EXPECT_NE(lu.find("LU file Version number"), std::string::npos);
  EXPECT_NE(lu.find("OREL"), std::string::npos);
  EXPECT_NE(lu.find("ORNL"), std::string::npos);
}

// "<cmf>" stands for the Command file's name without ".cmf" in the name of a saved LU file only; with a Command
// file of another ending, and in the name of an Environment file, it stays as it is.
TEST(EnvironmentFile, OnlyTheLuFileNameTakesTheCommandFileName) {
  const struct {
    std::string_view command_file, statements, saved;
  } cases[] = {
      {"sim.cmf", "save environment file <cmf>-env ;", "<cmf>-env.en4"},
      {"sim.cmf", "save lu file <cmf>-lu ;", "sim-lu.lu4"},
      {"sim.txt", "save lu file <cmf>-lu ;", "<cmf>-lu.lu4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    ClosureRun run(concat(kClosure, c.statements));
    qvbas1::cmdfil = c.command_file;
    pgdsim = true;
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    if (zglg1.savelu) clseq(zgun1.saveun, "keep", run.status);
    EXPECT_TRUE(file_exists(std::string(c.saved))) << run.terminal();
    EXPECT_FALSE(file_exists("sim-env.en4"));
  }
}

// A Solution file's closure names the condensed variables among all variables of the model: here the
// backsolved b and the omitted o lie between them.
void write_solution_file(Status& status, int backsolved_exogenous) {
  const WritingTestInputs writing;
  const int unit = new_unit("TEST", status);
  opflpn(unit, "old.sl4", "new", "unformatted", status);
  FixedText<2> type = "ha";
  qvflwt("wr", unit, type, status);
  const std::vector<std::string> all{"p", "q", "b", "y", "o", "t", "w"};
  put_strings(unit, "VCNM", all, 15, "All variables", status);
  put_strings(unit, "VCS0", std::vector<std::string>{"c", "c", "b", "c", "o", "c", "c"}, 1, "Statuses",
              status);
  const std::vector<FixedText<15>> names{"p", "q", "b", "y", "t", "w"};
  const std::vector<int> sizes{6, 6, 2, 2, 3, 1};
  wrvars(unit, "ha", 'b', names, sizes, status);
  wmodel(unit, "ha", {"MOD", 3, "an identifier"}, status);
  const std::vector<int> counts{0, 4, backsolved_exogenous, 2, 3, 1};
  std::vector<int> list{1, 3, 4, 6};
  if (backsolved_exogenous > 0) list.push_back(2);
  wrptr(unit, "OREX", "ha", "Exogenous components", 6, counts, static_cast<int>(list.size()), list, status);
  close_and_free(unit, "keep", status);
  EXPECT_EQ(status.text(), "");
}

TEST(EnvironmentFile, TheClosureOfASolutionFileIsThatOfItsCondensedVariables) {
  ClosureRun run("take closure from solution file old ;");
  write_solution_file(run.status, 0);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(
      run.terminal(),
      HasSubstr(
          "THE UNDERLYING MODEL IS 'MOD'.\n   VERSION NUMBER IS 3\n    IDENTIFIER IS 'an identifier'\n"));
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{0, 4, 2, 3, 1}));
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(ClosureRun::counts(endcmp), (std::vector<int>{6, 2, 0, 0, 0}));
  EXPECT_EQ(ClosureRun::list(dqinc5::endlst, dqinc5::tndlst), (std::vector<int>{2, 5}));
  EXPECT_EQ(run.closure_characters(), "nnnnnnxnxxnxxxxxxx");
}

// Only a Header Array Solution file can give the closure of its condensed variables among more.
TEST(EnvironmentFile, AFourByteSolutionFileWithBacksolvedVariablesCannotGiveAClosure) {
  ClosureRun run("take closure from solution file old ;");
  {
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "new", "unformatted", run.status);
    FixedText<2> type = "4b";
    qvflwt("wr", unit, type, run.status);
    const std::vector<FixedText<15>> names{"p", "q", "b", "y", "t", "w"};
    wrvars(unit, "4b", 'b', names, std::vector<int>{6, 6, 2, 2, 3, 1}, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "");
  }
  run.read_closure();
  EXPECT_EQ(run.status.text(), "E-Inappropriate closure");
  EXPECT_THAT(run.terminal(),
              HasSubstr(" 6 variables but the current model only has 5 variables\n"
                        "   in the condensed system.\n"
                        "  [Note that a pre-Release 9 Solution file containing solutions for\n"
                        "   variables which are backsolved for cannot be used\n"
                        "    to specify a closure for the associated condensed model.]\n"));
}

// A Header Array Solution file with more variables than the model condenses gives a closure only when it has as
// many condensed variables as the model; here one of its variables the model condenses is backsolved on it. A
// refusal whose explanation cannot be written ends with the write error, as any failed message does.
TEST(EnvironmentFile, ASolutionFileOfAnotherNumberOfCondensedVariablesIsRefused) {
  const auto make = [] {
    auto run = std::make_unique<ClosureRun>("take closure from solution file old ;");
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", run->status);
    opflpn(unit, "old.sl4", "new", "unformatted", run->status);
    FixedText<2> type = "ha";
    qvflwt("wr", unit, type, run->status);
    put_strings(unit, "VCNM", std::vector<std::string>{"p", "q", "b", "y", "o", "t", "w"}, 15, "All variables",
                run->status);
    put_strings(unit, "VCS0", std::vector<std::string>{"c", "b", "b", "c", "o", "c", "c"}, 1, "Statuses",
                run->status);
    wrvars(unit, "ha", 'b', std::vector<FixedText<15>>{"p", "q", "b", "y", "t", "w"},
           std::vector<int>{6, 6, 2, 2, 3, 1}, run->status);
    close_and_free(unit, "keep", run->status);
    EXPECT_EQ(run->status.text(), "");
    return run;
  };
  const std::unique_ptr<ClosureRun> run = make();
  run->read_closure();
  EXPECT_EQ(run->status.text(), "E-Inappropriate closure from Solution file");
  EXPECT_THAT(run->terminal(), HasSubstr("\n  Sorry, the closure specified to use or modify is not\n"
                                         "   suitable since it relates to a model with\n"
                                         "   4 variables in the condensed system but the current model\n"
                                         "   has 5 variables in the condensed system.\n"));
  EXPECT_EQ(run->lines_with("ROUTINE: ENINI").size(), 1u) << run->terminal();
  const FailedReading reading =
      read_with_log_full_at<ClosureRun>(make, &ClosureRun::read_closure, "Sorry, the closure specified");
  EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: ENINI )"), 1) << reading.terminal;
}

// A condensed variable of the Solution file with more components than one variable may have is refused as it
// is read, also where no model check follows (the base closure of a multi-step simulation).
TEST(EnvironmentFile, ASolutionFileVariableLargerThanTheRoomForOneIsRefused) {
  for (const int room : {6, 5}) {
    SCOPED_TRACE(room);
    ClosureRun run("cpu = yes ;");
    write_solution_file(run.status, 0);
    dqinc5::mmcomp = room;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "old", "unformatted", run.status);
    FileClosure closure;
    const int condensed = rdensl(unit, false, dqinc5::mmlist, false, closure, run.status);
    EXPECT_EQ(condensed, 5);
    EXPECT_EQ(run.status.text(), room == 6 ? "" : "E-MMCOMP too small") << run.terminal();
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// A Solution file without condensed or backsolved variables reaches the reading of its exogenous list, whose
// check of the number of variables refuses it.
TEST(EnvironmentFile, ASolutionFileWithoutVariablesStopsAtItsExogenousList) {
  ClosureRun run("cpu = yes ;");
  {
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "new", "unformatted", run.status);
    FixedText<2> type = "ha";
    qvflwt("wr", unit, type, run.status);
    put_strings(unit, "VCNM", std::vector<std::string>{"o"}, 15, "All variables", run.status);
    put_strings(unit, "VCS0", std::vector<std::string>{"o"}, 1, "Statuses", run.status);
    wrvars(unit, "ha", 'b', std::vector<FixedText<15>>{}, std::vector<int>{}, run.status);
    wmodel(unit, "ha", {"MOD", 3, "an identifier"}, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
  }
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "old.sl4", "old", "unformatted", run.status);
  FileClosure closure;
  EXPECT_EQ(rdensl(unit, false, dqinc5::mmlist, false, closure, run.status), 0);
  EXPECT_EQ(run.status.text(), trimmed(dcdev("E 1 110"))) << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RPTRD)"));
  Status closing;
  close_and_free(unit, "keep", closing);
}

// The names of all variables are read into room for as many as the file could hold at 15 characters each: names
// of another length, even more of them than that, are refused by the reader of the names.
TEST(EnvironmentFile, TheNamesOfAllVariablesOfASolutionFileAreToldByTheirReader) {
  ClosureRun run("cpu = yes ;");
  for (const int count : {3, 4000}) {
    SCOPED_TRACE(count);
    {
      const WritingTestInputs writing;
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "old.sl4", "new", "unformatted", run.status);
      FixedText<2> type = "ha";
      qvflwt("wr", unit, type, run.status);
      wrvars(unit, "ha", 'b', std::vector<FixedText<15>>{"x"}, std::vector<int>{1}, run.status);
      put_strings(unit, "VCNM", std::vector<std::string>(static_cast<std::size_t>(count), "v"), 1, "All variables",
                  run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
    }
    run.take_terminal();
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "old", "unformatted", run.status);
    FileClosure closure;
    rdensl(unit, true, dqinc5::mmlist, false, closure, run.status);
    EXPECT_EQ(run.status.text(), "E-UNEXPECTED LENGTH OF STRINGS");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("The strings on the file have length 1 but\n    the length of the strings was "
                                 "specified as 15."));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-UNEXPECTED LENGTH OF STRINGS)\n"
                                 "   (ERROR RETURN FROM ROUTINE: RDENSL)"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << shown;
    run.status.clear();
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// Counting the condensed variables of a Solution file reads only its variables and their statuses, so a file
// without its model header and exogenous list still gives their number, while the full reading needs them; a
// Solution file written in '4b' gives neither.
TEST(EnvironmentFile, OnlyTheFullReadingOfASolutionFileNeedsItsModelAndItsExogenousList) {
  const auto write = [](std::string_view type, Status& status) {
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", status);
    opflpn(unit, "old.sl4", "new", "unformatted", status);
    FixedText<2> written = type;
    qvflwt("wr", unit, written, status);
    if (type == "ha") {
      put_strings(unit, "VCNM", std::vector<std::string>{"p1", "b2", "q3", "o4", "y5"}, 15, "All variables",
                  status);
      put_strings(unit, "VCS0", std::vector<std::string>{"c", "b", "c", "o", "c"}, 1, "Statuses", status);
    }
    wrvars(unit, type, 'b', std::vector<FixedText<15>>{"p1", "b2", "q3", "y5"}, std::vector<int>{2, 3, 4, 5},
           status);
    close_and_free(unit, "keep", status);
  };
  const struct {
    std::string_view type;
    bool count_only;
    int condensed;
    std::string_view outcome;
    bool internal_error;
  } cases[] = {
      {"ha", true, 3, "", false},
      {"ha", false, 3, "E-HEADER NOT FOUND", false},
      {"4b", true, 0, "E-Can only read HA Solution file", true},
      {"4b", false, 0, "E-Can only read HA Solution file", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.type, c.count_only ? " count" : " full"));
    ClosureRun run("cpu = yes ;");
    write(c.type, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "old", "unformatted", run.status);
    FileClosure closure;
    EXPECT_EQ(rdensl(unit, c.count_only, dqinc5::mmlist, false, closure, run.status), c.condensed);
    EXPECT_EQ(run.status.text(), c.outcome) << run.terminal();
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal_error);
    if (!c.outcome.empty()) {
      EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RDENSL)"));
    }
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST(EnvironmentFile, ABacksolvedVariableOfASolutionFileMustBeEndogenous) {
  ClosureRun run("take closure from solution file old ;");
  write_solution_file(run.status, 1);
  run.read_closure();
  EXPECT_EQ(run.status.text(), "E-Expect EXCMPFile=0");
  // The file's fault, not the program's.
  EXPECT_THAT(run.terminal(), HasSubstr("One of its backsolved variables has exogenous components."));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
}

TEST(EnvironmentChoice, AtTheTerminalAClosureIsTakenFromAFileAndUsed) {
  const auto [bytes, saved] = saved_environment(kClosure);
  // Existing closure, on an Environment file named old; use it (the default); save nothing; U of 0.5.
  TerminalRun run("e\ne\nold\n\n\n0.5\n");
  write_file("old.en4", bytes);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("How do you want to start specifying your closure ?"));
  EXPECT_THAT(run.terminal(), HasSubstr("Do you wish to save an Environment file  [e] or not [N]?"));
  EXPECT_THAT(run.terminal(), HasSubstr("(Completed specifying a closure.)"));
  EXPECT_EQ(lists_of(run), saved);
  EXPECT_FLOAT_EQ(zgpf1.harwell_u, 0.5f);
  EXPECT_FALSE(zgpf1.stop_after_closure);
}

// At the terminal in recovery mode a file that cannot be opened, or that belongs to another model, sends the
// user back to the start menu (here to give up); outside recovery mode the run stops.
TEST(EnvironmentChoice, AtTheTerminalAFileThatCannotServeLeadsBackToTheStart) {
  const auto [bytes, saved] = saved_environment(kClosure);
  const struct {
    std::string_view answers;
    bool recovery;
    bool other_model;
    std::string_view reason;
  } cases[] = {
      {"e\ne\nmissing\nn\ng\ny\n", true, false, ""},
      {"e\ne\nold\ng\ny\n", true, true, ""},
      {"e\ne\nold\ng\ny\n", false, true, "E - Error in batch mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalRun run(c.answers);
    qvsrec(c.recovery);
    write_file("old.en4", bytes);
    if (c.other_model) cvcncp(5) = 2;
    run.read_closure();
    EXPECT_EQ(run.status.text(), c.reason) << run.terminal();
    const std::string terminal = run.terminal();
    const std::size_t first = terminal.find("How do you want to start specifying your closure ?");
    const bool again =
        first != std::string::npos &&
        terminal.find("How do you want to start specifying your closure ?", first + 1) != std::string::npos;
    EXPECT_EQ(again, c.recovery) << terminal;
    EXPECT_EQ(zgpf1.stop_after_closure, c.recovery);
    if (c.other_model) {
      EXPECT_THAT(terminal, HasSubstr(" (Giving up attempt to specify a closure.)"));
    }
  }
}

// An LU file named at the terminal: its banner and its name come before the question whether its
// decomposition is wanted; the closure alone makes it count as an Environment file.
TEST(EnvironmentChoice, AtTheTerminalTheClosureAloneIsTakenFromAnLuFile) {
  std::string bytes;
  Lists saved;
  {
    ClosureRun run(concat(kClosure, "save lu file old ;"));
    pgdsim = true;
    run.read_closure();
    clseq(zgun1.saveun, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file("old.lu4");
    saved = lists_of(run);
  }
  TerminalRun run("e\nl\nold\nc\n\n\n0.5\n");
  write_file("old.lu4", bytes);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  const std::size_t banner = terminal.find("LU FILE TO BE USED");
  const std::size_t question = terminal.find("or just take the closure from this file?  [c]");
  ASSERT_NE(banner, std::string::npos) << terminal;
  ASSERT_NE(question, std::string::npos) << terminal;
  EXPECT_LT(banner, question);
  // The question is one message of three lines.
  EXPECT_THAT(terminal, HasSubstr("Do you want to use\n     both the closure AND LU decomposition on this file?  [B]\n"
                                  "                or just take the closure from this file?  [c]\n"));
  EXPECT_THAT(terminal, ::testing::Not(HasSubstr("(Will calculate LU decomposition of LHS matrix")));
  EXPECT_FALSE(zglg1.uselu);
  EXPECT_EQ(lists_of(run), saved);
  EXPECT_FLOAT_EQ(zgpf1.harwell_u, 0.5f);
}

TEST(EnvironmentChoice, AtTheTerminalAnInvalidClosureMayBeGivenUp) {
  // All exogenous is not square; give up.
  TerminalRun run("x\ng\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(You require 8 more endogenous.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("to modify the current exogenous/endogenous split."));
  EXPECT_TRUE(zgpf1.stop_after_closure);
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{6, 6, 2, 3, 1}));
}

// The unit for saving files is taken once the closure is settled, whether or not anything is saved; a user who
// gives up takes none.
TEST(EnvironmentChoice, TheUnitForSavingIsTakenOnceTheClosureIsSettled) {
  {
    ClosureRun run(kClosure);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_NE(zgun1.saveun, 0);
    run.take_terminal();
    qvtun(zgun1.saveun);
    EXPECT_THAT(run.terminal(), HasSubstr("[Unit is SAVEUN]"));
  }
  TerminalRun run("x\ng\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(zgpf1.stop_after_closure);
  EXPECT_EQ(zgun1.saveun, 0);
}

// The choice starts with no LU decomposition to read: a closure of the closure statements alone takes its
// Harwell parameter from the Command file, whatever the flag held before.
TEST(EnvironmentChoice, AClosureOfTheStatementsAloneReadsNoLuDecomposition) {
  ClosureRun run(concat(kClosure, "harwell parameter = 0.5 ;"));
  zglg1.uselu = true;
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_FALSE(zglg1.uselu);
  EXPECT_FLOAT_EQ(zgpf1.harwell_u, 0.5f);
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Value of U from old LU file")));
}

TEST(EnvironmentChoice, AtTheTerminalAClosureIsSavedOnRequest) {
  // All endogenous would need 8 components more... start again, take the file, use it, save it as copy.
  const auto [bytes, saved] = saved_environment(kClosure);
  TerminalRun run("n\ns\ne\ne\nold\nu\ne\ncopy\n2\n");
  write_file("old.en4", bytes);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "W-U must be between 0.01 and one") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("( Saved Environment file 'copy.en4'.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("value of U must be between 0.01 and one."));
  EXPECT_FLOAT_EQ(zgpf1.harwell_u, 1.0f);
  EXPECT_TRUE(file_exists("copy.en4"));
}

// The Harwell parameter of the Command file is held between 0.01 and 1; a value moved into the range is a
// warning, which the status keeps. Without the statement U is 0.1.
TEST(EnvironmentChoice, TheHarwellParameterIsHeldBetweenAHundredthAndOne) {
  const struct {
    std::string_view statement;
    float u;
    bool warned;
  } cases[] = {{"harwell parameter = 0 ;", 0.01f, true},
               {"harwell parameter = 1 ;", 1.0f, false},
               {"harwell parameter = 0.01 ;", 0.01f, false},
               {"harwell parameter = 2 ;", 1.0f, true},
               {"", 0.1f, false}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.statement);
    ClosureRun run(concat(kClosure, expected.statement));
    run.read_closure();
    EXPECT_EQ(run.status.text(), expected.warned ? "W-U must be between 0.01 and one" : "") << run.terminal();
    EXPECT_FLOAT_EQ(zgpf1.harwell_u, expected.u);
    EXPECT_EQ(
        run.terminal().find("%%WARNING:  value of U must be between 0.01 and one.") != std::string::npos,
        expected.warned);
    EXPECT_THAT(run.terminal(), HasSubstr("(Value of Harwell parameter U to be used is  "));
  }
}

// A warning on the Harwell parameter that cannot be written ends the choice with the write error: it is not
// counted among the run's warnings, and the status is not made a warning.
TEST(EnvironmentChoice, AWarningOnTheHarwellParameterThatCannotBeWrittenIsNotCounted) {
  const FailedReading reading = read_with_log_full_at<ClosureRun>(
      [] { return std::make_unique<ClosureRun>(concat(kClosure, "harwell parameter = 2 ;")); },
      &ClosureRun::read_closure, "value of U must be between 0.01 and one.");
  EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(reading.warnings, 0);
  EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: FQUSP)"), 1) << reading.terminal;
  EXPECT_THAT(reading.terminal, Not(HasSubstr("Value of Harwell parameter U to be used")));
}

TEST(EnvironmentChoice, AnLuFileInUseGivesTheClosureAndItsHarwellParameter) {
  std::string bytes;
  Lists saved;
  {
    ClosureRun run(concat(kClosure, "save lu file old ;"));
    pgdsim = true;
    run.read_closure();
    const std::vector<float> u{5.0f};
    putrv(zgun1.saveun, "UVAL", u, 1, {1, 1}, "Harwell parameter", run.status);
    clseq(zgun1.saveun, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file("old.lu4");
    saved = lists_of(run);
  }
  ClosureRun run("use lu file old ;");
  write_file("old.lu4", bytes);
  pgdsim = true;
  zgpf1.useeqf = true;
  run.read_closure();
  ASSERT_EQ(run.status.text(), "W-U must be between 0.01 and one") << run.terminal();
  EXPECT_TRUE(zglg1.uselu);
  EXPECT_EQ(lists_of(run), saved);
  EXPECT_THAT(run.terminal(), HasSubstr("Value of U from old LU file is"));
  EXPECT_THAT(run.terminal(), HasSubstr("value of U must be between 0.01 and one."));
  EXPECT_FLOAT_EQ(zgpf1.harwell_u, 1.0f);
  // Without an existing Equations file the decomposition cannot be used.
  ClosureRun refused("use lu file old ;");
  refused.read_closure();
  EXPECT_EQ(refused.status.text(), "E-Cannot use LU file");
  // An LU file in use cannot be saved again, and then the Environment file named with it is not saved either.
  ClosureRun saving("use lu file old ; save environment file other ; save lu file new ;");
  write_file("old.lu4", bytes);
  pgdsim = true;
  zgpf1.useeqf = true;
  saving.read_closure();
  EXPECT_EQ(saving.status.text(), "E-Cannot save LU file if using one") << saving.terminal();
  EXPECT_THAT(saving.terminal(), HasSubstr("Cannot save an LU file when are using one."));
  EXPECT_FALSE(file_exists("other.en4"));
  EXPECT_FALSE(file_exists("new.lu4"));
}

TEST(EnvironmentChoice, AtTheTerminalTheExogenousComponentsAreChosenVariableByVariable) {
  const auto [bytes, saved] = saved_environment(kClosure);
  // p none; q some: 4 of them, 1 3-4 6; y and t all; w: which?, then all. Use it; save nothing; U 0.1.
  TerminalRun run("p\nn\ns\n4\n1 3-4, 6\na\na\nw\na\n\n\n0.1\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("Variable 'w' has 1 components."));
  EXPECT_THAT(run.terminal(), HasSubstr("there are 10 exogenous and 8 endogenous."));
  EXPECT_EQ(lists_of(run), saved);
}

// The choice variable by variable is the menu's one way of choosing: it is headed and totalled as every menu
// choice is, each variable is named once however often its answer is asked for, and a closure with no
// exogenous component is refused and asked for again.
TEST(EnvironmentChoice, TheChoiceVariableByVariableIsTheMenusOnlyWay) {
  {
    TerminalRun run("p\nn\ns\n4\n1 3-4, 6\na\na\nw\na\n\n\n0.1\n");
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr("\n    CHOICE OF WHICH   VARIABLES YOU WANT\n                 TO BE exogenous.\n"))
        << terminal;
    EXPECT_THAT(terminal, HasSubstr("\n   Total number (of components) chosen to\n    be exogenous is 10.\n"));
    EXPECT_THAT(terminal, HasSubstr("Variable 'w' has 1 components.\n  \n  Now enter a response  (a/s/n)  for "
                                    "variable 'w'.\n a\n  (All components of 'w' chosen"));
    EXPECT_EQ(occurrences(terminal, "\n  w\n"), 1) << terminal;
  }
  {
    // In recovery mode a refused component is asked for again, without naming the variable again.
    TerminalRun run("p\nn\ns\n1\n7\ns\n4\n1 3-4, 6\na\na\na\n\n\n0.1\n");
    qvsrec(true);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr("Component number 7 chosen is out of range."));
    EXPECT_THAT(terminal, HasSubstr("  Please enter the information for variable 'q' again.\n  Begin by entering "
                                    "again the response (a/s/n/w) for this variable.\n s\n"))
        << terminal;
    EXPECT_EQ(occurrences(terminal, "\n  q\n"), 1) << terminal;
    EXPECT_THAT(terminal, HasSubstr("there are 10 exogenous and 8 endogenous."));
  }
  // Every variable answered "n": none is exogenous, which is no choice; the menu begins again.
  TerminalRun none("p\nn\nn\nn\nn\nn\n");
  none.read_closure();
  EXPECT_TRUE(none.status.failed());
  const std::string terminal = none.terminal();
  EXPECT_THAT(terminal, HasSubstr("be exogenous is 0.\n This is not a valid choice since there must be at least "
                                  "one.\n    Please choose again.\n"))
      << terminal;
  EXPECT_EQ(occurrences(terminal, "CHOICE OF WHICH   VARIABLES YOU WANT"), 2) << terminal;
}

TEST(EnvironmentChoice, ComponentsTypedWronglyFailTheChoiceOutsideRecoveryMode) {
  struct Case {
    std::string_view typed, error, shown;
  };
  // q has 6 components, of which 2 are asked for. The reader of the numbers refuses what it cannot read, and
  // the choice of the variable's components fails; the marking of the components refuses numbers outside the
  // variable, and fails itself, as it does for every choice that marks components.
  const Case cases[] = {
      {"1 1", "E - Error in non-recovery mode", " 1 1\n    ?\n  Number 1 is duplicated.\n"},
      {"2-1", "E - Error in non-recovery mode",
       " Input of the form M - N is only accepted if M is less than or equal to N."},
      {"1 2 3", "E - Error in non-recovery mode", "\n  Expected 2 integers but found 3.\n"},
      {"1,,2", "E - Error in non-recovery mode", " 1,,2\n   ?\n  Expecting an integer.\n"},
      {"1 x", "E - Error in non-recovery mode", " Expecting an integer."},
      {"0 2", "E-Unexpected input in non-recovery mode", "Component number 0 chosen is out of range."},
      {"7 1", "E-Unexpected input in non-recovery mode", "Component number 7 chosen is out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TerminalRun run(concat("p\nn\ns\n2\n", c.typed, "\n"));
    run.read_closure();
    EXPECT_EQ(run.status.text(), c.error);
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown)) << run.terminal();
  }
}

TEST(EnvironmentChoice, ComponentNumbersMayBeTypedOverSeveralLines) {
  const auto [bytes, saved] = saved_environment(kClosure);
  // As above, with the numbers of q typed over three lines, a range split between two of them.
  TerminalRun run("p\nn\ns\n4\n1\n3 -\n4, 6\na\na\nw\na\n\n\n0.1\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(The following components of 'q' have been chosen to be exogenous :"));
  EXPECT_THAT(run.terminal(), HasSubstr("(All components of 'y' chosen to be exogenous.)"));
  EXPECT_EQ(lists_of(run), saved);
}

TEST(EnvironmentChoice, AtTheTerminalAClosureIsModifiedByCommands) {
  // All endogenous; modify (the default for an invalid closure): set p t w exogenous, show q, swap p and q,
  // finish; use it; save nothing; U 0.1.
  TerminalRun run("n\n\nsx p t w\nwx q\nsw p q\nsw p y\nf\n\n\n0.1\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(Starting modifying your current closure.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("None of the 6 component(s) of 'q' are exogenous."));
  EXPECT_THAT(run.terminal(), HasSubstr("'p' does not have the same number of components as 'y'."));
  EXPECT_THAT(run.terminal(), HasSubstr("(Finished specifying closure.)"));
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{0, 6, 0, 3, 1}));
  EXPECT_EQ(ClosureRun::counts(endcmp), (std::vector<int>{6, 0, 2, 0, 0}));
  EXPECT_EQ(run.closure_characters(), "nnnnnnxxxxxxnnxxxx");
}

TEST(EnvironmentChoice, AnUnknownCommandOrAnInvalidFinishFailsOutsideRecoveryMode) {
  for (const std::string_view command : {"bogus", "f", "save"}) {
    SCOPED_TRACE(command);
    TerminalRun run(concat("n\n\n", command, "\n"));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode");
  }
}

// A save that fails while the file is written deletes the part written and names the saving routine once.
// A saved Environment file that cannot be written out whole when it is closed (its file has reached the size
// limit of the process one byte short of the whole file) is deleted, not left behind cut short, and the save
// fails with the trace of FQESV.
TEST(EnvironmentFile, ASaveThatCannotBeClosedWholeDeletesTheFile) {
  std::size_t whole = 0;
  {
    ClosureRun sound(concat(kClosure, "save environment file limited ;"));
    sound.read_closure();
    ASSERT_EQ(sound.status.text(), "") << sound.terminal();
    whole = read_file("limited.en4").size();
  }
  ClosureRun run(concat(kClosure, "save environment file limited ;"));
  // The test's terminal is a file under the same limit, far too low for the room the terminal keeps for a
  // run's last lines near a limit: a first line written before the limit is set lets the terminal look at
  // its file without it, so the run's messages are written at once rather than held back.
  tell("  ");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(whole - 1);
  setrlimit(RLIMIT_FSIZE, &limit);
  run.read_closure();
  setrlimit(RLIMIT_FSIZE, &saved);
  const std::string terminal = run.terminal();
  EXPECT_TRUE(run.status.failed());
  EXPECT_THAT(terminal, HasSubstr("The file has reached the file size limit of this process"));
  EXPECT_EQ(occurrences(terminal, "(ERROR RETURN FROM ROUTINE: FQESV)"), 1) << terminal;
  EXPECT_FALSE(file_exists("limited.en4")) << terminal;
  EXPECT_EQ(connection(zgun1.saveun), nullptr);
}

TEST(EnvironmentFile, ASaveThatFailsWhileWritingDeletesTheFileAndTracesOnce) {
  ClosureRun run(concat(kClosure, "save environment file broken ;\n"));
  qvbas1::programenvfilewritetype = "xx";
  run.read_closure();
  EXPECT_EQ(run.status.text(), "E-Unexpected WriteType:xx");
  EXPECT_EQ(occurrences(run.terminal(), "(ERROR RETURN FROM ROUTINE: FQESV)"), 1) << run.terminal();
  EXPECT_FALSE(file_exists("broken.en4"));
}

}  // namespace
}  // namespace yarv::test
