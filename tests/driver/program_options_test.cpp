// The program's own command-line options.
#include "frame/common/zgbas1.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

using driver::errmes;
using Words = std::vector<std::string>;
using ProgramOptions = FakedRun;

TEST_F(ProgramOptions, ReachTheirSettings) {
  // Letter case does not matter for "-SI" and "-si", and the later word wins, so 4 gives way to 5.
  // The blanks in "-nps " and "-af =7" must not keep those options from being recognised.
  qvbas1::pgotherwordscommandline = {"-SI=4",  "-si=5",        "-meth=midpoint", "-ap=97.5",     "-steps=2,4",
                                     "-aa",    "-p0=A=b",      "-minvf=abc",     "-csiflud=2,1", "-deb=400",
                                     "-serv2", "-newcmf=N.cmf", "-aaflsia=3", "-nps ", "-af =7"};
  driver::read_program_options(run);
  const SetupOverrides& overrides = run.command_line.overrides;
  EXPECT_EQ(overrides.subintervals, 5);
  // Only the first six characters of "midpoint" are kept.
  EXPECT_EQ(overrides.method, "midpoi");
  // 97.5 has an exact binary form, so comparing floats for equality holds here.
  EXPECT_EQ(overrides.accuracy_percent, 97.5f);
  EXPECT_EQ(overrides.steps, "2,4");
  EXPECT_TRUE(overrides.automatic_accuracy);
  EXPECT_EQ(zgbas1::cmfparam[0], "A=b");
  // "-p0=A=b" has seven characters, less four gives 3. Only the first "=" separates, the second
  // belongs to the text.
  EXPECT_EQ(zgbas1::lencmfparam[0], 3);
  // A value that is not a number leaves -1 and does not stop the run.
  EXPECT_EQ(zgbas1::minvfaceintcommandline, -1);
  EXPECT_EQ(zgbas1::newcmfnamecommandline, "N.cmf");
  EXPECT_EQ(run.command_line.csiflud->ksint, 2);
  EXPECT_EQ(run.command_line.forced_rejections.attempt, 3);
  EXPECT_EQ(run.command_line.servants, 2);
  // 400 is the highest switch accepted; 401 is among the refusals below.
  EXPECT_TRUE(zgdebg::debg(400));
  EXPECT_TRUE(run.command_line.no_postsim);
  EXPECT_EQ(overrides.accuracy_figures, 7);
}

// A parameter's length is that of its word less the four characters of "-pN=", blanks included.
TEST_F(ProgramOptions, ParametersKeepTheirTextAndTheLengthOfTheirWord) {
  struct Case {
    std::string word;
    std::size_t digit;
    std::string text;
    int length;
  };
  // "-P3 =x" shows the rule best: six characters less four give 2, although the text kept is the
  // single "x".
  const Case cases[] = {{"-p1=10.5", 1, "10.5", 4}, {"-p2=ab ", 2, "ab ", 3}, {"-P3 =x", 3, "x", 2},
                        {"-p9=a b", 9, "a b", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The flags outlast a call, so they are cleared to make each word set its own.
    zgbas1::cmfparamset = {};
    qvbas1::pgotherwordscommandline = {c.word};
    driver::read_program_options(run);
    EXPECT_TRUE(zgbas1::cmfparamset[c.digit]);
    EXPECT_EQ(zgbas1::cmfparam[c.digit], c.text);
    EXPECT_EQ(zgbas1::lencmfparam[c.digit], c.length);
  }
}

// A method is named by the first letter of the value; only one that no method begins with is refused.
TEST_F(ProgramOptions, TheMethodIsNamedByItsFirstLetter) {
  // The accepted values have at most six characters, so the setting can be compared with the whole
  // value.
  const std::pair<std::string, bool> cases[] = {
      {"eulre", true}, {"Gx", true}, {"n", true}, {"jo", true}, {"ueler", false}, {"path", false}};
  for (const auto& [value, accepted] : cases) {
    SCOPED_TRACE(value);
    errmes.clear();
    qvbas1::pgotherwordscommandline = {"-meth=" + value};
    bool stopped = false;
    // A refusal leaves the reader as an OrderlyStop. It is caught here because the reader is
    // called directly; the tests that use carry_out see exit code 1 instead.
    try {
      driver::read_program_options(run);
    } catch (const OrderlyStop&) {
      stopped = true;
    }
    EXPECT_EQ(stopped, !accepted);
    EXPECT_EQ(errmes.text(), accepted ? "" : R"(E-Unexpected value after "-meth=" on command line)");
    if (accepted) {
      EXPECT_EQ(run.command_line.overrides.method, value);
    }
  }
}

TEST_F(ProgramOptions, DebugSwitchesOutliveTheOptionsMenu) {
  qvbas1::pgotherwordscommandline = {"-deb=26"};
  // The faked options menu clears the debug switches, so switch 26 lasts only if the command
  // line's switches are in force after the menu.
  on["zgcop"] = zgdebg::reset;
  EXPECT_EQ(carry_out(), 0);
  // The switch is seen by its effect: while 26 is on, zgcaxd is not called.
  EXPECT_EQ(count("zgcaxd"), 0);
}

TEST_F(ProgramOptions, NeedACommandFile) {
  qvbas1::cmfcml = false;
  qvbas1::pgotherwordscommandline = {"-si=2"};
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), R"(E-Options on command line allowed only if also have "-cmf")");
}

using Refusal = std::pair<Words, std::string>;
class RefusedOptions : public FakedRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOptions, EndTheRunWithTheirReason) {
  qvbas1::pgotherwordscommandline = GetParam().first;
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), GetParam().second);
  // The refusal has to come before the options menu is reached.
  EXPECT_EQ(count("zgcop"), 0);
}

// Number cases sit just outside what is accepted: 0 and 401 for "-deb=", and 99999999999, which
// does not fit a 32-bit int, for "-af=". "-NOSIM" is refused although "-SI" and "-P3" are taken in
// capitals. The words "2>" and "errors" are refused alone, but a servant's run accepts them after
// its "-servant2=" word.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::ValuesIn(std::vector<Refusal>{
        {{"-p1"}, R"(E-Expecting "=" when using command-line parameters)"},
        {{"-p1="}, R"(E-Expecting "=" when using command-line parameters)"},
        {{"-px=3"}, "E-Unexpected option on command line: px"},
        {{"-NOSIM"}, "E-Unexpected option on command line: NOSIM"},
        {{"-nosim x"}, "E-Unexpected option on command line: nosim x"},
        {{"-p1 "}, R"(E-Expecting "=" when using command-line parameters)"},
        {{"-"}, "E-Unexpected option on command line:"},
        {{"-si=-2"}, "E-si string not a positive integer"},
        {{"-af=99999999999"}, "E-af string not a positive integer"},
        {{"-ap=many"}, "E-ap string not a positive integer"},
        {{"-deb=0"}, R"(E-"-deb=" value out of range)"},
        {{"-deb=401"}, R"(E-"-deb=" value out of range)"},
        {{"-aaflsix=1"}, "E-Unexpected AAFLSI word:aaflsix"},
        {{"-csiflud=1,2,3"}, R"(E-Expect two integers after "-csiflud=")"},
        {{"-servant4=dir"}, "E-Unexpected -servantx on command line"},
        {{"-servant"}, "E-Unexpected -servantx on command line"},
        {{"-servant1"}, R"(E-Expect "=" after -servantx on command line)"},
        {{"-servant1x=dir"}, R"(E-Expect "=" after -servantx on command line)"},
        {{"2>", "errors"}, "E-Found unknown options on command line"},
        {{"-servant1=dir", "stray"}, "E-Found unknown options on command line"}}));

}  // namespace
}  // namespace yarv::test
