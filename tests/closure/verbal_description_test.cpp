// The verbal description of a simulation from the Command file and from the terminal.
#include "closure/verbal_description.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

std::vector<std::string> description() {
  std::vector<std::string> lines;
  for (int k = 1; k <= verbal_description::numdes; ++k)
    lines.emplace_back(verbal_description::desc(k).trimmed());
  return lines;
}

const std::vector<int> kSteps{2, 4, 6};

TEST(VerbalDescription, TakesTheLinesOfTheCommandFileAndAddsTheMethodAndTheFile) {
  const struct {
    std::string text;
    MethodLine method;
    std::vector<std::string> lines;
  } cases[] = {
      {"verbal description = Region 2 cuts its tariff ;",
       {"euler", kSteps},
       {" Region 2 cuts its tariff", "[Solution method is euler. Steps = 2,4,6.]", "[CMF file: sim.cmf]"}},
      // The text starts right after the "=": the first line below it keeps its indent, as every other line.
      {"verbal description =\n   Indented\n   too ;",
       {"euler", kSteps},
       {"   Indented", "   too", "[Solution method is euler. Steps = 2,4,6.]", "[CMF file: sim.cmf]"}},
      {"verbal description =\nFirst line\n  second line ;",
       {"gragg", kSteps, 3},
       {"First line", "  second line", "[Solution method is gragg. Steps = 2,4,6. 3 subintervals.]",
        "[CMF file: sim.cmf]"}},
      {"verbal description = ;",
       {"euler", kSteps, 3, true},
       {"", "[Solution method is euler. Steps = 2,4,6. Automatic accuracy.]", "[CMF file: sim.cmf]"}},
      {"verbal description = " + std::string(90, 'v') + " ;",
       {"euler", std::span(kSteps).first(1)},
       {" " + std::string(78, 'v'), "[Solution method is euler. Steps = 2.]", "[CMF file: sim.cmf]"}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    CommandRun run(expected.text);
    fqvdcf(expected.method, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(description(), expected.lines);
    EXPECT_THAT(run.terminal(), HasSubstr("VERBAL DESCRIPTION IS AS FOLLOWS:"));
  }
}

// Every character of the stored text but the line-break mark goes into the description as it stands: here a
// tabulator put into the store in place of a blank (the Command file's reader would have made it a blank).
TEST(VerbalDescription, KeepsTheOtherCharactersOfTheStoredText) {
  CommandRun run("verbal description =\nRegion 2\n cuts ;");
  const std::string_view stored = statement_text(1);
  const std::size_t blank = stored.find("Region 2");
  ASSERT_NE(blank, std::string_view::npos) << stored;
  qvcm::cmch(statement_start(1) + static_cast<int>(blank) + 6) = '\t';
  fqvdcf({"euler", kSteps}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(description(), (std::vector<std::string>{"Region\t2", " cuts",
                                                     "[Solution method is euler. Steps = 2,4,6.]",
                                                     "[CMF file: sim.cmf]"}));
}

// The name of the Command file is laid over as many lines as it needs after "[CMF file: ", with "]" after it;
// a description from the Command file has room for two such lines after its method line.
TEST(VerbalDescription, NamesTheCommandFileWhenItsLinesFit) {
  const auto name_of = [](std::size_t length) { return std::string(length - 4, 'n') + ".cmf"; };
  const struct {
    std::size_t name_length;
    std::vector<std::string> file_lines;
  } cases[] = {
      {68, {"[CMF file: " + name_of(68), "]"}},
      {69, {"[CMF file: " + name_of(69).substr(0, 68), "f]"}},
      {146, {"[CMF file: " + name_of(146).substr(0, 68), name_of(146).substr(68) + "]"}},
      {147, {}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name_length);
    CommandRun run("verbal description =\none\ntwo\nthree ;", name_of(expected.name_length));
    fqvdcf({"euler", kSteps}, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(verbal_description::mmdesc, 6);
    std::vector<std::string> lines{"one", "two", "three", "[Solution method is euler. Steps = 2,4,6.]"};
    lines.insert(lines.end(), expected.file_lines.begin(), expected.file_lines.end());
    EXPECT_EQ(description(), lines);
  }
}

// The method line is cut at 79 characters, closing bracket and all.
TEST(VerbalDescription, CutsALongMethodLine) {
  const std::vector<int> many{100000001, 200000002, 300000003};
  CommandRun run("verbal description = ;");
  fqvdcf({"gragg", many, 12, false}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string full = "[Solution method is gragg. Steps = 100000001,200000002,300000003. 12 subintervals.]";
  ASSERT_GT(full.size(), 79u);
  EXPECT_EQ(description(), (std::vector<std::string>{"", full.substr(0, 79), "[CMF file: sim.cmf]"}));
  EXPECT_EQ(verbal_description::mmdesc, 4);
}

// The step counts are written as numbers of 0 or more: a negative one is a fault of the program.
TEST(VerbalDescription, RefusesANegativeStepCount) {
  const std::vector<int> negative{2, -4};
  CommandRun run("verbal description = ;");
  fqvdcf({"euler", negative}, run.status);
  EXPECT_EQ(run.status.text(), "E-Negative integer not allowed here");
  EXPECT_EQ(traced_routines(run.terminal()), (std::vector<std::string>{"QVPITC", "VBDSCE", "FQVDCF"}))
      << run.terminal();
}

TEST(VerbalDescription, IsRequiredOnceInACommandFile) {
  CommandRun none("cpu = yes ;");
  fqvdcf({"euler", kSteps}, none.status);
  none.expect_refusal("E-no verbal description", "Verbal description missing.", "FQVDCF");
  CommandRun two("verbal description = one ; verbal description = two ;");
  fqvdcf({"euler", kSteps}, two.status);
  two.expect_refusal("E-Repeated verbal description", "Found at least two lots of verbal description.",
                     "FQVDCF");
}

TEST(VerbalDescription, IsTypedAtTheTerminalUpToTheEndLine) {
  CommandRun run;
  run.type("A tariff cut\n  **end\n**END  \n");
  vbdsc({"johansen", std::span(kSteps).first(1)}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(description(), (std::vector<std::string>{"A tariff cut", "  **end",
                                                     "[Solution method is johansen. Steps = 2.]"}));
}

// "**end" on the first line leaves room for the method line alone.
TEST(VerbalDescription, TypedAsNothingKeepsTheMethodLineAlone) {
  CommandRun run;
  run.type("**end\n");
  vbdsc({"euler", std::span(kSteps).first(1), 1, false}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(verbal_description::mmdesc, 1);
  EXPECT_EQ(description(), (std::vector<std::string>{"[Solution method is euler. Steps = 2.]"}));
}

// A typed line is read as 79 characters: what stands beyond them is lost, also after "**end".
TEST(VerbalDescription, ReadsTypedLinesOf79Characters) {
  CommandRun run;
  run.type(std::string(79, 'a') + "bc\n**end" + std::string(74, ' ') + "beyond\n");
  vbdsc({"euler", kSteps}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(description(), (std::vector<std::string>{std::string(79, 'a'),
                                                     "[Solution method is euler. Steps = 2,4,6.]"}));
}

// The lines are allocated once in a run: a second allocation fails with the allocation report of the way the
// description is taken, and the lines first made stay as they were.
TEST(VerbalDescription, IsAllocatedOnceInARun) {
  {
    CommandRun run;
    run.type("First\n**end\nSecond\n**end\n");
    vbdsc({"euler", kSteps}, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    vbdsc({"euler", kSteps}, run.status);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    EXPECT_THAT(run.terminal(), HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: VBDSC)"));
    EXPECT_EQ(description(), (std::vector<std::string>{"First", "[Solution method is euler. Steps = 2,4,6.]"}));
  }
  {
    CommandRun run("verbal description = Second ;");
    ASSERT_TRUE(verbal_description::desc.try_allocate({2}));
    verbal_description::mmdesc = verbal_description::numdes = 2;
    verbal_description::desc(1) = "First";
    fqvdcf({"euler", kSteps}, run.status);
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: FQVDCF)"));
    EXPECT_EQ(verbal_description::desc(1).trimmed(), "First");
    EXPECT_EQ(verbal_description::mmdesc, 2);
  }
}

}  // namespace
}  // namespace yarv::test
