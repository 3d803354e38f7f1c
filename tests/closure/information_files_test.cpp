// The Closure Information and Set/Variable Information files, line by line.
#include "tests/closure/closure_run.h"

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

}  // namespace
}  // namespace yarv::test
