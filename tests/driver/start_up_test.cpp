// The settings that start-up leaves for the rest of the run, from the options menu and the command line.
#include "frame/common/zgbas1.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

using driver::errmes;
using StartUp = FakedRun;

// Without a Command file there is nothing to write a new one from: the option is ignored with a warning, and
// the run goes on.
TEST_F(StartUp, NewCommandFileWithoutACommandFileIsAWarning) {
  qvbas1::pgotherwordscommandline = {"-newcmf=filled.cmf"};
  on["zgcop"] = [this] { run.options.command_file_used = false; };
  const auto& statuses = watch("qvalcm:p", [] { return std::string(errmes.text()); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(statuses, ElementsAre("W-NEWCMF= on command line ignored"));
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_THAT(terminal(), HasSubstr(" %%WARNING. Command line option -newcmf= ignored\n"
                                    "    since no Command file being used here.\n"));
  EXPECT_EQ(count("zgrwcmf"), 0);
}

// The command line's settings are taken in a fixed order, each with its line; the transpose can only be
// factorised by MA48.
struct CommandLineCase {
  std::vector<std::string> words;
  std::vector<std::string_view> lines;  // in this order
  bool refused;
};
class CommandLineSettings : public FakedRun, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineSettings, AreAppliedInOrderAndTheTransposeNeedsMA48) {
  const CommandLineCase& c = GetParam();
  qvbas1::pgotherwordscommandline = c.words;
  EXPECT_EQ(carry_out(), c.refused ? 1 : 0);
  const std::string shown = terminal();
  std::size_t at = 0;
  for (const std::string_view line : c.lines) {
    at = shown.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << shown;
  }
  EXPECT_EQ(occurrences(shown, "Sorry. You cannot LU decompose"), c.refused ? 1 : 0);
  if (c.refused) {
    EXPECT_EQ(errmes.text(), "E-Cannot LU decomp tranpose if using MA28");
    EXPECT_EQ(count("zgraxs"), 0) << "the model description is not read";
  } else {
    EXPECT_EQ(count("zgraxs"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSettings,
    ::testing::Values(
        CommandLineCase{{"-tr"}, {"[Will LU decompose transpose (command line)]"}, false},
        CommandLineCase{{"-nosim", "-m28", "-nrp", "-shm", "-tr"},
                        {"[Will LU decompose transpose (command line)]", "[Will share memory (command line)]",
                         "[Will not reuse pivots (command line)]", "[Will use MA28 (command line)]",
                         "[Not doing a simulation (command line)]",
                         " %% Sorry. You cannot LU decompose the tranpose of the LHS Matrix\n"
                         "    when using the MA28 routines.\n"},
                        true}));

// The figures of agreement asked for lie between 0 and those that a real has.
class RequiredFigures : public FakedRun, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(RequiredFigures, AreCutToTheMachinesFigures) {
  const int asked = GetParam().first;
  const int kept = GetParam().second;
  on["zgcop"] = [this, asked] {
    run.options.command_file_used = true;
    run.options.reqf = asked;
  };
  const auto& figures = watch("zgraxs", [] { return dqinc1::reqf; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(figures, ElementsAre(kept));
  EXPECT_EQ(dqinc1::machf, 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequiredFigures,
                         ::testing::Values(std::pair{-3, 0}, std::pair{0, 0}, std::pair{4, 4}, std::pair{6, 6},
                                           std::pair{7, 6}, std::pair{99, 6}));

}  // namespace
}  // namespace yarv::test
