#include <cfenv>
#include <cmath>
#include <string>

#include "frame/common/cplog2.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::FloatEq;
using ::testing::Pointwise;

class StepAccumulation : public ResultsTest {};

TEST_F(StepAccumulation, OneEulerStepIsTheStepForEveryType) {
  use_method("euler", 1);
  pass(1, 1, {{1.5f, -2.0f, 7.0f, 3.0f}, {0.5f, -1.0f, 2.0f, 1.0f}});
  EXPECT_THAT(running(1, 1), ElementsAre(1.5f, -2.0f, 7.0f, 3.0f));
  EXPECT_THAT(running(2, 1), ElementsAre(0.5f, -1.0f, 2.0f, 1.0f));
  EXPECT_EQ(dqinc5::tbcol, 4);
}

TEST_F(StepAccumulation, EulerCompoundsPercentageChangesAndAddsChanges) {
  use_method("euler", 2);
  calculation(2, 2, {{10.0f, 10.0f, 10.0f, 4.0f}, {5.0f, 5.0f, 5.0f, 2.0f}});
  // Percentage change: 10 + 10 + 10·10/100. Change: 10 + 10. Copied: the last step.
  EXPECT_THAT(running(1, 2), Pointwise(FloatEq(), {21.0f, 21.0f, 20.0f, 4.0f}));
  // A subtotal compounds with the total before the step: 5 + 5 + 5·10/100.
  EXPECT_THAT(running(2, 2), Pointwise(FloatEq(), {10.5f, 10.5f, 10.0f, 2.0f}));
}

TEST_F(StepAccumulation, MidpointLeapfrogsFromZero) {
  use_method("midpt", 2);
  pass(1, 1, {{2.0f, 2.0f, 3.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
  EXPECT_THAT(running(1, 1), ElementsAre(2.0f, 2.0f, 3.0f, 1.0f));
  pass(1, 2, {{4.0f, 4.0f, 5.0f, 6.0f}, {2.0f, 2.0f, 2.0f, 6.0f}});
  // Change: 2·s2 + prev(0); percentage: 0 + 2·4 + 2·4·2/100 (base the total 2 before the step).
  EXPECT_THAT(running(1, 1), Pointwise(FloatEq(), {8.16f, 8.16f, 10.0f, 6.0f}));
  EXPECT_THAT(running(2, 1), Pointwise(FloatEq(), {4.08f, 4.08f, 4.0f, 6.0f}));
  EXPECT_FLOAT_EQ(dqinc5::lstsol(3, 1), 3.0f);
  EXPECT_FLOAT_EQ(dqinc5::lstsol(1, 2), 1.0f);
}

TEST_F(StepAccumulation, GraggAveragesOnItsExtraPass) {
  use_method("gragg", 2);
  pass(1, 1, {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}});
  pass(1, 2, {{0.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}});
  pass(1, 3, {{0.0f, 0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 3.0f, 0.0f}});
  // After pass 2 the change is 2·2 + 0 = 4 with prev 1; pass 3 gives 0.5·(4 + 1 + 3).
  EXPECT_FLOAT_EQ(dqinc5::mstsol(3, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(dqinc5::mstsol(3, 2, 1), 4.0f);
}

TEST_F(StepAccumulation, GraggPercentageChangesCompoundWithTheTotal) {
  use_method("gragg", 2);
  pass(2, 1, {{10.0f, 0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}});
  pass(2, 2, {{10.0f, 0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}});
  // Total: 0 + 20 + 20·10/100 = 22, prev 10; subtotal: 0 + 8 + 8·10/100 = 8.8, prev 4.
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 1, 2), 22.0f);
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 2, 2), 8.8f);
  pass(2, 3, {{10.0f, 0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}});
  // Total: 0.5·((22 + 10) + 10 + 10·22/100) = 22.1; subtotal: 0.5·((8.8 + 4) + 4 + 4·22/100) = 8.84.
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 1, 2), 22.1f);
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 2, 2), 8.84f);
}

TEST_F(StepAccumulation, ARedoneEulerStepCompoundsWithTheKeptTotal) {
  use_method("euler", 2);
  pass(1, 1, {{10.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f}});
  cplog2.redo_step = true;
  dqinc5::cpmsol(1) = 50.0f;
  pass(1, 2, {{10.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f}});
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 1, 1), 25.0f);
}

TEST_F(StepAccumulation, ARedoIsRefusedOutsideEuler) {
  use_method("gragg", 2);
  cplog2.redo_step = true;
  pass(1, 1, {{1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
  EXPECT_EQ(status.text(), "E-Expect CPRDOS false except for Euler");
}

TEST_F(StepAccumulation, AnUnknownTypeIsRefused) {
  use_method("euler", 2);
  dqinc1::bvctp(2) = 'x';
  calculation(1, 2, {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
  EXPECT_EQ(status.text(), "E-Not implemented");
  EXPECT_THAT(take_terminal(), HasSubstr("unspecified type is not yet implemented."));
}

// The report of an unknown type that cannot be written ends the routine with the write error.
TEST_F(StepAccumulation, AnUnknownTypeWhoseReportFailsKeepsTheWriteError) {
  use_method("euler", 2);
  dqinc1::bvctp(2) = 'x';
  pass(1, 1, {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
  ASSERT_FALSE(status.failed()) << status.text();
  const int log = new_unit("TEST", status);
  ASSERT_TRUE(opseq2(log, "run.log", "new", "formatted", 0, status));
  close_and_free(log, "keep", status);
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zgpf1.kpass = context.kpass = 2;
  accumulate(1, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCBSL)"));
  EXPECT_THAT(said, Not(HasSubstr("Not implemented")));
}

// Each component is computed; an overflow is reported naming its component and, when arithmetic problems are
// fatal, fails the routine once all the components are done. As warnings, the run goes on.
TEST_F(StepAccumulation, AnOverflowIsReportedByComponentAndFailsAfterTheLastOne) {
  for (const bool fatal : {true, false}) {
    SCOPED_TRACE(fatal);
    status = Status();
    qvbas1::arithmeticproblemfatal = fatal;
    use_method("euler", 2);
    pass(1, 1, {{1.0f, 1.0f, 3.0e38f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    pass(1, 2, {{1.0f, 1.0f, 3.0e38f, 7.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    EXPECT_EQ(status.text(), fatal ? "E-Arithmetic problem encountered during routine ZGCBSL"
                                   : "W-Arithmetic problem -  arithmetic overflow");
    EXPECT_TRUE(std::isinf(dqinc5::mstsol(3, 1, 1)));
    EXPECT_EQ(dqinc5::mstsol(4, 1, 1), 7.0f);  // the component after it
    const std::string said = take_terminal();
    EXPECT_EQ(occurrences(said, "while combining multistep solutions"), 1) << said;
    EXPECT_EQ(occurrences(said, "  for ch."), 1) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCBSL)"), fatal ? 1 : 0);
  }
}

// The components are combined in runs whose checks are made once at the end of each run, and done again one by
// one when a problem was raised in it: every report and warning comes once, in the order of the components, and
// every result is combined once. Here an overflow in the first component of "pc", the warning of zgwnch for its
// second, and another overflow in "ch".
TEST_F(StepAccumulation, ProblemsAndWarningsOfOneRunComeOnceInTheOrderOfTheComponents) {
  qvbas1::arithmeticproblemfatal = false;
  use_method("euler", 2);
  pass(1, 1, {{100.0f, 30000.0f, 3.0e38f, 2.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  // (100 + 3e38) + 3e38 * 100 / 100 overflows; 3e38 * 100 / 100 is far below 100 * (100 + 3e38): no warning.
  pass(1, 2, {{3.0e38f, 30000.0f, 3.0e38f, 5.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(std::isinf(dqinc5::mstsol(1, 1, 1)));
  EXPECT_EQ(dqinc5::mstsol(2, 1, 1), 9060000.0f);  // 30000 + 30000 + 30000 * 30000 / 100
  EXPECT_TRUE(std::isinf(dqinc5::mstsol(3, 1, 1)));
  EXPECT_EQ(dqinc5::mstsol(4, 1, 1), 5.0f);
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "while combining multistep solutions"), 2) << said;
  const std::size_t first = said.find("  for pc");
  const std::size_t warning = said.find(R"x(Should "pc" be a "Variable (Change)")x");
  const std::size_t second = said.find("  for ch.");
  ASSERT_NE(first, std::string::npos) << said;
  ASSERT_NE(warning, std::string::npos) << said;
  ASSERT_NE(second, std::string::npos) << said;
  EXPECT_LT(first, warning);
  EXPECT_LT(warning, second);
  EXPECT_EQ(occurrences(said, "[Warning generated from results for pc("), 1) << said;
  EXPECT_TRUE(qvaprb(false).empty());
}

// An integer overflow of an earlier formula stays flagged, and with arithmetic problems as warnings every
// report of pending problems shows it: so does the one of zgwnch, weighing each component of a percentage
// change of the total, also when no floating-point problem was raised in the step and nothing is warned of.
TEST_F(StepAccumulation, AnIntegerOverflowStillFlaggedIsReportedWhereZgwnchWeighsEachComponent) {
  qvbas1::arithmeticproblemfatal = false;
  use_method("euler", 2);
  pass(1, 1, {{1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  qvbas1::intarithproblem = true;
  pass(1, 2, {{1.0f, 2.0f, 3.0f, 4.0f}, {0.5f, 1.0f, 1.5f, 2.0f}});
  EXPECT_FALSE(status.failed()) << status.text();
  // 1 + 1 + 1·1/100 and 2 + 2 + 2·2/100: the results are those of any run.
  EXPECT_THAT(running(1, 1), Pointwise(FloatEq(), {2.01f, 4.04f, 6.0f, 4.0f}));
  const std::string said = take_terminal();
  // Once for each of the two components of "pc", and only in the total's column.
  EXPECT_EQ(occurrences(said, "while checking solutions in subroutine ZGWNCH"), 2) << said;
  EXPECT_EQ(occurrences(said, "before calling subroutine ZGCBSL"), 2) << said;
  EXPECT_EQ(occurrences(said, "integer overflow"), 6) << said;
}

// The reports of a step's accumulation make their texts on the heap: the name of a component whose combination
// raised a problem, and the warning of zgwnch with its component and its status. Whichever of those allocations
// is refused, it is a failure traced through ZGCBSL (and through ZGWNCH when it came from there), never an
// exception out of it.
TEST_F(StepAccumulation, ALackOfMemoryInItsReportsIsItsOwnFailure) {
  qvbas1::arithmeticproblemfatal = false;
  int refused = 0;
  bool traced_in_warning = false;
  for (std::size_t size = 1; size <= 2048; ++size) {
    SCOPED_TRACE(concat("refused size ", std::to_string(size)));
    status = Status();
    use_method("euler", 2);
    pass(1, 1, {{100.0f, 30000.0f, 3.0e38f, 2.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    // An overflow in "ch" after the warning for the second component of "pc".
    zgpf1.kpass = context.kpass = 2;
    for (int i = 1; i <= kComponents; ++i) dqinc5::fulsol(i) = std::vector{1.0f, 30000.0f, 3.0e38f, 5.0f}[i - 1];
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgcbsl(1, context, status); });
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed()) << status.text();
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGCBSL)"), 1) << shown;
    if (shown.find("(ERROR RETURN FROM ROUTINE: ZGWNCH)") != std::string::npos) traced_in_warning = true;
  }
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(traced_in_warning);
}

TEST_F(StepAccumulation, ReachingMinusOneHundredIsRemembered) {
  use_method("euler", 3);
  pass(1, 1, {{-50.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  pass(1, 2, {{-100.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  // -50 - 100 + (-100)(-50)/100 = -100.
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 1, 1), -100.0f);
  EXPECT_EQ(dqinc1::scpvoc, 1);
  pass(1, 3, {{300.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  EXPECT_EQ(dqinc1::scpvoc, 1);
}

TEST_F(StepAccumulation, OnlyDominantCompoundingWarnsOncePerVariableFromTheTotal) {
  use_method("euler", 2);
  pass(1, 1, {{1000.0f, 30000.0f, 0.0f, 0.0f}, {30000.0f, 0.0f, 0.0f, 0.0f}});
  take_terminal();
  // Component 1: base 1000, step 20: no warning. The subtotal column never warns.
  pass(1, 2, {{20.0f, 30000.0f, 0.0f, 0.0f}, {30000.0f, 30000.0f, 0.0f, 0.0f}});
  EXPECT_TRUE(status.text().starts_with("W-Should pc              be a Change variable?")) << status.text();
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr(R"x(%%WARNING. Should "pc" be a "Variable (Change)" in the Zuvel file?)x"));
  EXPECT_THAT(said, HasSubstr("[Warning generated from results for pc("));
  EXPECT_EQ(qvwrn("?"), 1);
}

TEST_F(StepAccumulation, TheWarningNamesTheComponentByItsQuotedElements) {
  dqinc3::allel("p", 2, status);
  dqinc5::stelst(1) = element_code::kKnown;
  dqinc5::elad(1) = 1;
  dqinc3::stel(1) = "north";
  dqinc3::stel(2) = "south";
  use_method("euler", 2);
  pass(1, 1, {{0.0f, 30000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  pass(1, 2, {{0.0f, 30000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  EXPECT_THAT(take_terminal(), HasSubstr(R"x(  [Warning generated from results for pc("south").])x"));
}

// The component is named by the name that zgwnch is given, with the elements of the variable's sets.
TEST_F(StepAccumulation, TheWarningNamesTheComponentByTheNameItIsGiven) {
  int warned = 0;
  zgwnch("qx", 30000.0, 30000.0, warned, 1, 2, status);
  EXPECT_TRUE(status.text().starts_with("W-Should qx              be a Change variable?")) << status.text();
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("[Warning generated from results for qx(")) << said;
  EXPECT_THAT(said, ::testing::Not(HasSubstr("results for pc"))) << said;
}

TEST_F(StepAccumulation, SmallCompoundingDoesNotWarn) {
  int warned = 0;
  zgwnch("pc", 1000.0, 20.0, warned, 1, 1, status);
  EXPECT_EQ(warned, 0);
  zgwnch("pc", 30000.0, 30000.0, warned, 1, 1, status);
  EXPECT_EQ(warned, 1);
  EXPECT_FALSE(status.failed());
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

class TwoSubtotals : public ResultsTest {
 protected:
  TwoSubtotals() : ResultsTest(2) {}
};

// The subtotals split each step's shocks; for percentage changes and changes they add up to the total after
// every pass, because each compounds with the same total.
TEST_F(TwoSubtotals, AddUpToTheTotalForEveryMethod) {
  for (const std::string_view method : {"euler", "midpt", "gragg"}) {
    use_method(method, 3);
    const int passes = method == "gragg" ? 4 : 3;
    for (int kpass = 1; kpass <= passes; ++kpass) {
      const std::vector<float> first{1.5f * kpass, -2.0f, 0.25f * kpass, 0.0f};
      const std::vector<float> second{3.0f, 1.0f * kpass, -0.5f, 0.0f};
      std::vector<float> total;
      for (int i = 0; i < kComponents; ++i) total.push_back(first[i] + second[i]);
      pass(1, kpass, {total, first, second});
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(dqinc5::mstsol(i, 2, 1) + dqinc5::mstsol(i, 3, 1), dqinc5::mstsol(i, 1, 1), 1e-4) << method << i;
    }
  }
  EXPECT_FALSE(status.failed()) << status.text();
}

}  // namespace
}  // namespace yarv::test
