// The Closure Information and Set/Variable Information files, line by line.
#include <filesystem>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace dqinc1;
using testing::Contains;

// Element names are written at their full 12 characters.
std::string element(std::string_view name) { return padded(name, 12); }

std::vector<std::string> written(ClosureRun& run, std::string_view kind) {
  for (int v = 1; v <= numbvc; ++v) bvctp(v) = cvctp(v);
  const int unit = zgwcli(kind, "info.txt", run.status);
  close_and_free(unit, "keep", run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  return lines_of(read_file("info.txt"));
}

TEST(InformationFiles, TheClosureInformationFileShowsTheExogenousComponents) {
  // q is partly exogenous (1, 3, 4, 6 of 6), p endogenous, y t w exogenous.
  ClosureRun run(kClosure);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(written(run, "cli"),
              ElementsAre("#SETS", "    3", "    1 REG              2  kSet REG", element("r1"),
                          element("r2"), "    2 COM              3  kSet COM", element("c1"), element("c2"),
                          element("c3"), "    3 SUB              2  kSet SUB", element("c1"), element("c3"),
                          "#VARIABLES", "         5", "    1 p                        6     2 NVariable p",
                          "    2    1", "    2 q                        6     2 xVariable q", "    2    1",
                          "        4", "        1        1", "        3        4", "        6        6",
                          "        0        0", "    3 y                        2     1 XVariable y", "    1",
                          "    4 t                        3     1 XVariable t", "    2",
                          "    5 w                        1     0 XVariable w", "#VCSTAT", "ccccc", "#VCTP",
                          "ppcpp", "#SUBSETS", "     1", "     1     3     2"));
  EXPECT_THAT(run.terminal(), HasSubstr("(Closure Information file is 'info.txt'.)"));
}

TEST(InformationFiles, TheSetVariableInformationFileLeavesTheClosureOut) {
  ClosureRun run(kClosure);
  run.read_closure();
  dqinc5::ssz(1) = -4;  // a set of unknown size shows -1 and no elements
  const std::vector<std::string> lines = written(run, "svi");
  EXPECT_THAT(lines, Contains("    1 REG             -1  kSet REG"));
  EXPECT_THAT(lines, Not(Contains(element("r1"))));
  EXPECT_THAT(lines, Contains("    2 q                        6     2 ?Variable q"));
  EXPECT_THAT(lines, Not(Contains("        0        0")));
  EXPECT_THAT(run.terminal(), HasSubstr("(Set/Variable Information file is 'info.txt'.)"));
}

// Written before the closure is chosen, the Set/Variable Information file does not depend on the exogenous list:
// counts that call q partly exogenous while the list is not there yet give the same file.
TEST(InformationFiles, TheSetVariableInformationFileNeedsNoExogenousList) {
  ClosureRun run(kClosure);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<std::string> with_list = written(run, "svi");
  ASSERT_EQ(excmp(2), 4);  // q, 4 of its 6 components
  dqinc5::exlst.release();
  EXPECT_EQ(written(run, "svi"), with_list);
  EXPECT_THAT(with_list, Contains("    2 q                        6     2 ?Variable q"));
}

// A backsolved variable has no exogenous components; a set line ends with its last non-blank column.
TEST(InformationFiles, BackSolvedVariablesAndBlankLabels) {
  ClosureRun run(kClosure);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  vcstat(5) = 'b';  // w, exogenous among the condensed variables, backsolved here
  dqinc5::stlb(2) = "";
  dqinc5::stlb(3) = "";
  dqinc5::stelst(3) = ' ';
  const std::vector<std::string> lines = written(run, "cli");
  EXPECT_THAT(lines, Contains("    2 COM              3  k"));
  EXPECT_THAT(lines, Contains("    3 SUB              2"));
  EXPECT_THAT(lines, Contains("    5 w                        1     0 NVariable w"));
  const auto vcstat_line = std::ranges::find(lines, "#VCSTAT");
  ASSERT_NE(vcstat_line, lines.end());
  EXPECT_EQ(*(vcstat_line + 1), "ccccb");
  // SUB's elements are not known, so none follow its line.
  const auto sub = std::ranges::find(lines, "    3 SUB              2");
  ASSERT_NE(sub, lines.end());
  EXPECT_EQ(*(sub + 1), "#VARIABLES");
}

TEST(InformationFiles, AFileThatCannotBeMadeStopsTheRun) {
  ClosureRun run(kClosure);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::filesystem::create_directory("taken");
  zgwcli("cli", "taken", run.status);
  EXPECT_EQ(run.status.text(), "E-Unable to open Closure Info file");
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWCLI)"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  run.status.clear();
  zgwcli("xyz", "info.txt", run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected ACTION xyz");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// The argument sets of a variable go into one line of seven fields: an eighth does not fit it, and the file is not
// finished with the sets cut to seven.
TEST(InformationFiles, AVariableWithMoreThanSevenArgumentSetsCannotBeWritten) {
  for (const int arguments : {7, 8}) {
    ClosureRun run(kClosure);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    vcnind(5) = arguments;  // w, the last variable, over the first sets of the list
    vcstnp(5) = 1;
    const int unit = zgwcli("cli", "info.txt", run.status);
    if (arguments == 7) {
      close_and_free(unit, "keep", run.status);
      EXPECT_EQ(run.status.text(), "");
      EXPECT_THAT(lines_of(read_file("info.txt")), Contains("    2    1    2    1    1    2    0"));
      continue;
    }
    EXPECT_EQ(run.status.text(), "E-Internal write error");
    const std::string said = run.terminal();
    EXPECT_THAT(said, HasSubstr("** ERROR during internal write."));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENWCLI)"));
    EXPECT_LT(said.find("ROUTINE: ENWCLI"), said.find("ROUTINE: ZGWCLI"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// Tables that hold more condensed and backsolved variables, or more of their argument sets, than the
// Auxiliary files' counts say are refused as damaged files, not as a fault of the program.
TEST(InformationFiles, TablesLargerThanTheirCountsAreRefused) {
  const struct {
    int variables;
    int argument_sets;
    const char* reason;
  } cases[] = {{4, 6, "E - NUMBVC incorrect"}, {5, 5, "E-DBVCSN error"}};
  for (const auto& c : cases) {
    ClosureRun run(kClosure);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bvcnam.release();
    ASSERT_TRUE(bvcnam.try_allocate({c.variables}));
    dbvcsn = c.argument_sets;
    zgwcli("cli", "info.txt", run.status);
    EXPECT_EQ(run.status.text(), c.reason);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << c.reason;
    EXPECT_THAT(run.terminal(), HasSubstr("The Auxiliary files are damaged."));
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWCLI)"));
  }
}

// The exogenous counts are a work array of the writer, one for each place of the table of condensed and
// backsolved variables: without the memory for it the file fails with the writer's own allocation report and
// trace, not with an exception out of it.
TEST(InformationFiles, WithoutRoomForTheExogenousCountsTheWriterFailsWithItsOwnTrace) {
  ClosureRun run(kClosure);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  const std::size_t counts = static_cast<std::size_t>(bvcnam.size()) * sizeof(int);
  const bool thrown = allocations::throws_when_refused(counts, [&] { zgwcli("cli", "info.txt", run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGWCLI"}) << shown;
}

// The lines are built in a field of their own, so making them takes no memory: a refusal of the room of a text
// as long as the fixed columns of a set's line (27 characters) or of a variable's line (40) changes nothing.
TEST(InformationFiles, TheLinesAreMadeWithoutMemoryOfTheirOwn) {
  std::vector<std::string> whole;
  {
    ClosureRun run(kClosure);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    whole = written(run, "cli");
  }
  for (const std::size_t refused : {28, 41}) {
    SCOPED_TRACE(refused);
    ClosureRun run(kClosure);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    std::vector<std::string> lines;
    const bool thrown = allocations::throws_when_refused(refused, [&] { lines = written(run, "cli"); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(lines, whole);
  }
}

}  // namespace
}  // namespace yarv::test
