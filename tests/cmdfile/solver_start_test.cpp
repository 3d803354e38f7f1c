/*
 * Checks the two routines that prepare the solver: zgsnz, which completes the starting sizes from
 * the "start with" statements, and zgnewt, which decides on the step of a pass and its number of
 * Newton corrections. A CommandRun stores the statements first; zgsnz then leaves its sizes in the
 * shared zgstmnz and its report on the terminal. The Newton tests set the shared newti, newtl,
 * zgpf1 and zgprei before the call, which adds the corrections to the caller's count of steps.
 */
#include "frame/common/newti.h"
#include "frame/common/newtl.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgstmnz.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

TEST(StartSizes, AreCompletedForTheChosenRoutines) {
  enum Routines { ma48, original_ma48, ma28 };
  // The sizes stand in the order MMNZ, MMNZ1, MMNZ2, and -1 leaves the statement out. With ma48
  // the first two both become the larger of them, and a missing MMNZ2 takes the given MMNZ, so
  // {10, 30, -1} ends as {30, 30, 10}. The original routines overwrite MMNZ2 with that larger
  // size. With ma28, MMNZ stays as given and the other two share their larger value: 30 and 50
  // become 50 and 50.
  const std::tuple<Routines, std::vector<int>, std::vector<int>> cases[] = {
      {ma48, {-1, -1, -1}, {-1, -1, -1}}, {ma48, {20, -1, -1}, {20, 20, 20}},
      {ma48, {10, 30, -1}, {30, 30, 10}}, {ma28, {10, 30, -1}, {10, 30, 30}},
      {ma48, {10, 30, 50}, {30, 30, 50}}, {original_ma48, {10, 30, 50}, {30, 30, 30}},
      {ma28, {-1, 30, 50}, {-1, 50, 50}}, {ma48, {-1, 30, -1}, {30, 30, 30}},
      {ma48, {40, 30, -1}, {40, 40, 40}},
  };
  for (const auto& [routines, given, completed] : cases) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
      if (given[i] >= 0) text += concat("start with mmnz", i ? qvaitc(i) : "", " = ", qvaitc(given[i]), " ;");
    }
    CommandRun run(text);
    zg48or.use_original = routines == original_ma48;
    zgsnz(routines != ma28, run.status);
    EXPECT_EQ((std::vector{zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2}), completed) << text;
    EXPECT_EQ(run.lines_with("(Starting with MMNZ=").size(), !text.empty());
  }
}

// The report names the sizes the run will start with; the original routines set MMNZ2 themselves, so a statement
// for it is reported as ignored, and only then.
TEST(StartSizes, ReportTheSizesAndAnIgnoredMmnz2) {
  const std::string both = "start with mmnz2 = 500 ; start with mmnz1 = 300 ;";
  const struct {
    std::string text;
    bool original;
    bool shared;
    std::string report;
    bool ignored;
  } cases[] = {
      {both, true, false, "(Starting with MMNZ=300, MMNZ1=300, MMNZ2=300.)", true},
      {both, false, true, "(Will start with MMNZ=300, MMNZ1=300, MMNZ2=500.)", false},
      {"start with mmnz = 40 ;", true, false, "(Starting with MMNZ=40, MMNZ1=40, MMNZ2=40.)", false},
  };
  for (const auto& c : cases) {
    CommandRun run(c.text);
    zg48or.use_original = c.original;
    zgmemwf::nzshm = c.shared;
    zgsnz(true, run.status);
    EXPECT_EQ(run.status.text(), "");
    // The searched words occur in both "Starting with" and "Will start with", so a second report
    // in the other wording would fail here too.
    EXPECT_EQ(run.lines_with("with MMNZ="), std::vector{c.report}) << c.text;
    // The line is one character too long for the terminal, so its end wraps.
    EXPECT_EQ(run.lines_with(R"((Ignoring "start with mmnz2" statement since are using original MA48 rou)").size(),
              c.ignored ? 1u : 0u)
        << run.terminal();
  }
}

TEST(StartSizes, AnyOtherStartWithStatementIsRefused) {
  CommandRun run("start with mmnz3 = 5 ;");
  zgsnz(true, run.status);
  run.expect_refusal("E-Unexpected \"start with\" statement", "start with mmnz3 = 5 ;", "ZGSNZ");
}

// A refused value ends the routine at once: the later statements are not read, no sizes are reported and the
// routine is traced once.
TEST(StartSizes, ARefusedValueEndsTheRoutineAtOnce) {
  for (const std::string text : {"start with mmnz2 = abc ; start with mmnz = 40 ;",
                                 "start with mmnz1 = 3.5 ; start with mmnz = 40 ;",
                                 "start with mmnz = -4 ; start with mmnz3 = 5 ;"}) {
    CommandRun run(text);
    zgsnz(true, run.status);
    // Just the leading E is compared, because a word, a fraction and a negative number need not
    // give the same text.
    EXPECT_EQ(run.status.text().substr(0, 1), "E") << text;
    EXPECT_TRUE(run.lines_with("with MMNZ=").empty()) << run.terminal();
    EXPECT_TRUE(run.lines_with("Unexpected statement").empty()) << run.terminal();
    EXPECT_EQ(run.lines_with("ROUTINE: ZGSNZ)").size(), 1u) << run.terminal();
  }
}

class NewtonPassTest : public RunTest {
 protected:
  // Packs the decision into one string: "euler c4" is an Euler step in mode c with 4 corrections.
  std::string decide() {
    const NewtonPass pass = zgnewt(context, steps, status);
    return concat(pass.euler_step ? "euler " : "none ", std::string(1, pass.mode), qvaitc(pass.corrections));
  }

  NewtonContext context{true, true, false, "euler ", 1};
  int steps = 2;
};

// With newti = {1, 3}, step 1 gets 1 correction and steps grows from 2 to 3. Step 3 is then the
// last one and gets 1 + 3 = 4, which makes 7.
TEST_F(NewtonPassTest, CorrectionsFollowEachStepAndMoreTheLast) {
  newti = {1, 3};
  EXPECT_EQ(decide(), "euler c1");
  context.step = 3;
  EXPECT_EQ(decide(), "euler c4");
  EXPECT_EQ(steps, 7);
}

TEST_F(NewtonPassTest, PassesThatAreNoStepsHaveNoCorrections) {
  zgpf1.kmstsl = 2;
  EXPECT_EQ(decide(), "none n0");
  zgprei.prelim = true;
  EXPECT_EQ(decide(), "euler u0");
  context = {true, false, false, "gragg", 1};
  EXPECT_EQ(decide(), "euler u0");
  EXPECT_EQ(steps, 2);
}

// The first pass reads u and 3, taking steps from 2 to 5; the second reads c and -1, and the
// negative count is taken as 0.
TEST_F(NewtonPassTest, TheUserChoosesAfterOptionNwt) {
  newtl.ask_each_step = true;
  type("u\n3\nc\n-1\n");
  EXPECT_EQ(decide(), "euler u3");
  EXPECT_EQ(decide(), "euler c0");
  EXPECT_EQ(steps, 5);
}

// First 2 + (max_int - 2) just reaches max_int and is accepted. Then the last step wants max_int -
// 3 + 1 corrections on top of 3 steps, one too many, and steps must keep its old value.
TEST_F(NewtonPassTest, CorrectionsThatWouldOverflowTheStepsAreRefused) {
  newti = {machine::max_int - 2, 0};
  EXPECT_EQ(decide(), "euler c2147483645");
  EXPECT_EQ(steps, machine::max_int);
  steps = 3;
  newti = {machine::max_int - 3, 1};
  context.step = 3;
  decide();
  EXPECT_EQ(status.text(), "E-Too many Newton corrections");
  EXPECT_EQ(steps, 3);
}

TEST_F(NewtonPassTest, OnlyEulersMethodCanBeCorrected) {
  zgprei.prelim = true;
  context.method = "midpt";
  decide();
  EXPECT_EQ(status.text(), "E - Newton solution needs Euler method");
}

}  // namespace
}  // namespace yarv::test
