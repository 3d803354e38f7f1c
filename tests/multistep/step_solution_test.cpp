#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog5.h"
#include "frame/common/zgdebg.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The condensed variables pc (pc(1) endogenous, pc(2) shocked), ch (endogenous) and empty; two subtotals,
// of which the first owns the shock.
class StepSolution : public ResultsTest {
 protected:
  StepSolution() : ResultsTest(2) {
    using namespace dqinc1;
    allcvc(3, status);
    numcvc = 3;
    const std::vector<int> components{2, 1, 0}, endogenous{1, 1, 0}, exogenous{1, 0, 0};
    for (int v = 1; v <= 3; ++v) {
      cvcncp(v) = components[v - 1];
      endcmp(v) = endogenous[v - 1];
      excmp(v) = shcomp(v) = exogenous[v - 1];
    }
    totcol = 3;
    totrow = 2;
    dqinc5::allmli(2, status);
    dqinc5::endlst(1) = 1;
    dqinc5::exlst(1) = dqinc5::shlst(1) = 2;
    dqinc5::allsh(2, status);
    dqinc5::shock(1) = 3.0f;
    dqinc5::tshock = 1;
    dqinc5::allmnr(3, status);
    dqinc5::allmnc(4, status);
    const std::vector<std::vector<float>> rows{{5.0f, 6.0f}, {1.0f, 2.0f}, {7.0f, 8.0f}};
    for (int column = 1; column <= 3; ++column) {
      for (int row = 1; row <= 2; ++row) dqinc5::cumcol(row, column) = rows[column - 1][row - 1];
    }
    dqinc5::shenv(1, 1) = dqinc5::shenv(3, 1) = 'n';
    dqinc5::shenv(2, 1) = 's';
    dqinc5::shenv(2, 2) = 's';
    dqinc5::shenv(2, 3) = 'x';
    EXPECT_FALSE(status.failed()) << status.text();
  }

  std::vector<float> condensed() const {
    return {dqinc5::fulsol(1), dqinc5::fulsol(2), dqinc5::fulsol(3)};
  }
};

TEST_F(StepSolution, TheTotalTakesEndogenousValuesAndShocks) {
  dqinc5::fulsol.fill(99.0f);
  fulsln();
  EXPECT_THAT(condensed(), ElementsAre(5.0f, 3.0f, 6.0f));
}

TEST_F(StepSolution, ASubtotalTakesOnlyItsOwnShocks) {
  zgfssb(2, status);
  EXPECT_THAT(condensed(), ElementsAre(1.0f, 3.0f, 2.0f));
  zgfssb(3, status);
  EXPECT_THAT(condensed(), ElementsAre(7.0f, 0.0f, 8.0f));
  EXPECT_FALSE(status.failed()) << status.text();
}

TEST_F(StepSolution, ASubtotalMustMeetEveryRowAndShock) {
  dqinc1::totrow = 3;
  zgfssb(2, status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(take_terminal(), HasSubstr("Two unequal integers should have been equal."));
}

TEST_F(StepSolution, ASubtotalWithMoreEndogenousColumnsThanRowsFails) {
  dqinc1::totrow = 1;
  zgfssb(2, status);
  EXPECT_TRUE(status.failed());
  const std::string terminal = take_terminal();
  EXPECT_THAT(terminal, HasSubstr("Their values are 2 and 1."));
  EXPECT_THAT(terminal, HasSubstr("(E--TYPE: 1  POSITION: 360)"));
}

// On the approximate run the step's subtotals go to the current-step subtotals file only when a step can be
// redone; the file is opened only then.
TEST_F(StepSolution, TheStepSubtotalsFileIsNeededOnlyWhenStepsCanBeRedone) {
  struct Case {
    bool redo_steps;
    std::string failure;
  };
  for (const Case& c : std::vector<Case>{{false, ""},
                                         {true, "E-Expect Current step subtotals work file (CSTSUN) to be open"}}) {
    SCOPED_TRACE(c.redo_steps);
    status.clear();
    dqinc1::numvc = 0;  // nothing to store into the model
    cplog1.approx_run = true;
    cplog5.redo_steps = c.redo_steps;
    dqinc5::fulsol.fill(99.0f);
    zgpbu(2, context, OptionalFile{}, status);
    if (c.failure.empty()) {
      EXPECT_FALSE(status.failed()) << status.text();
      EXPECT_THAT(condensed(), ElementsAre(1.0f, 3.0f, 2.0f));
    } else {
      EXPECT_EQ(status.text(), c.failure);
      EXPECT_THAT(condensed(), ElementsAre(99.0f, 99.0f, 99.0f));
    }
  }
}

// A step subtotals file that cannot be written: the first failed write ends the routine, reported once.
TEST_F(StepSolution, AFailedWriteOfTheStepSubtotalsIsReportedOnce) {
  dqinc1::numvc = 0;
  cplog1.approx_run = true;
  cplog5.redo_steps = true;
  open_unit("cstsun.wk", "new", "unformatted");
  const OptionalFile step_subtotals{.produced = true, .unit = open_unit("cstsun.wk", "old", "unformatted")};
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zgpbu(2, context, step_subtotals, status);
  EXPECT_TRUE(status.failed());
  const std::string shown = take_terminal();
  const auto count = [&](std::string_view text) { return occurrences(shown, text); };
  EXPECT_EQ(count("ROUTINE: WR1R1B)"), 1) << shown;
  EXPECT_EQ(count("ROUTINE: ZGPBU)"), 1) << shown;
}

// A step of the approximate run that is redone at half its length: each column takes half the step solution
// kept from the rejected step, and its running result goes back to what it was before that step.
class RedoneStep : public StepSolution {
 protected:
  RedoneStep() {
    dqinc1::numvc = 0;  // nothing to store into the model
    cplog1.approx_run = true;
    cplog5.redo_steps = true;
    step_subtotals = {.produced = true, .unit = open_unit("cstsun.wk", "new", "unformatted")};
    context.kpass = 2;
    zgpf1.kmstsl = 1;
    for (int column = 1; column <= 3; ++column) set_running(column, {10.0f * column, 1.0f, 0.0f, 2.0f});
  }

  static void set_running(int column, const std::vector<float>& values) {
    for (int i = 1; i <= kComponents; ++i) dqinc5::mstsol(i, column, 1) = values[static_cast<std::size_t>(i - 1)];
  }

  // The columns of one pass, subtotals first, from the start of the current-step subtotals file.
  void pass() {
    qvrew(step_subtotals.unit, status);
    for (const int column : {2, 3, 1}) {
      zgpbu(column, context, step_subtotals, status);
      solutions.push_back(condensed());
    }
  }

  OptionalFile step_subtotals;
  std::vector<std::vector<float>> solutions;
};

TEST_F(RedoneStep, HalvesTheKeptSolutionAndRestoresTheRunningResults) {
  pass();
  ASSERT_FALSE(status.failed()) << status.text();
  // The rejected step was accumulated.
  for (int column = 1; column <= 3; ++column) set_running(column, {-1.0f, -2.0f, -3.0f, -4.0f});
  cplog2.redo_step = true;
  cpdbl1.step_ratio = 0.5;
  dqinc5::cumcol.fill(99.0f);  // a redo takes no new solution
  solutions.clear();
  pass();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(solutions, ElementsAre(ElementsAre(0.5f, 1.5f, 1.0f), ElementsAre(3.5f, 0.0f, 4.0f),
                                     ElementsAre(2.5f, 1.5f, 3.0f)));
  for (int column = 1; column <= 3; ++column) {
    EXPECT_THAT(running(column, 1), ElementsAre(10.0f * column, 1.0f, 0.0f, 2.0f)) << column;
  }
}

// With debug flag 131, a redo checks that the only subtotal's kept step equals the total's, position by position.
TEST_F(RedoneStep, ComparesTheFirstSubtotalWithTheTotalWhenAsked) {
  const struct {
    int position;  // of the kept subtotal changed, 0 for none
    bool in_running;
    std::string shown, failure;
  } cases[] = {
      {0, false, "", ""},
      {2, false, "FULSOL,CPFSOL differ at position 2.", "E-FULSOL (subtotal 1) and CPFSOL are different"},
      {3, true, "MSTSOL,CPMSOL differ at position 3.", "E-MSTSOL (subtotal 1) and CPMSOL are different"},
  };
  // The only subtotal owns the shock and takes the total's rows.
  dqinc5::nsubto = 1;
  for (int row = 1; row <= 2; ++row) dqinc5::cumcol(row, 2) = dqinc5::cumcol(row, 1);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.position);
    cplog2.redo_step = false;
    zgdebg::debg(131) = false;
    for (const int column : {1, 2}) set_running(column, {10.0f, 1.0f, 0.0f, 2.0f});
    qvrew(step_subtotals.unit, status);
    for (const int column : {2, 1}) zgpbu(column, context, step_subtotals, status);
    ASSERT_FALSE(status.failed()) << status.text();
    if (each.position > 0) (each.in_running ? dqinc5::cpmsol : dqinc5::cpfsol)(each.position) = 7.0f;
    cplog2.redo_step = true;
    zgdebg::debg(131) = true;
    qvrew(step_subtotals.unit, status);
    take_terminal();
    zgpbu(2, context, step_subtotals, status);
    EXPECT_EQ(status.text(), each.failure);
    const std::string shown = take_terminal();
    EXPECT_EQ(occurrences(shown, "differ at position"), each.shown.empty() ? 0 : 1) << shown;
    if (!each.shown.empty()) {
      EXPECT_THAT(shown, HasSubstr(each.shown));
    }
    status.clear();
  }
}

// The kept step solution is read back under the limit that its messages name, MMNCOL (here 4, one less than
// FULSOL's length): more values than that on the file are a parameter problem with MMNCOL's value.
TEST_F(RedoneStep, AKeptStepSolutionLongerThanTheColumnsOfTheSystemIsRefusedAsSuch) {
  ASSERT_EQ(dqinc5::mmncol, 4);
  ASSERT_EQ(dqinc5::fulsol.size(), 5);
  const std::vector<float> too_many(5, 1.0f);
  wr1r1b(step_subtotals.unit, too_many, 1, 5, status);
  qvrew(step_subtotals.unit, status);
  ASSERT_FALSE(status.failed()) << status.text();
  cplog2.redo_step = true;
  take_terminal();
  zgpbu(2, context, step_subtotals, status);
  EXPECT_EQ(status.text(), "E-Parameter value problem");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'MMNCOL'.)"));
  EXPECT_THAT(shown, HasSubstr("(Current value is 4 but should be at least 5.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPBU)"));
}

// A redo reads the kept running results of a subtotal into room of their own before it puts them back: without
// memory for that room, the redo fails as the step solution's own lack of memory and the column is not changed.
TEST_F(RedoneStep, NoMemoryForTheKeptRunningResultsIsTheStepSolutionsOwnFailure) {
  pass();
  ASSERT_FALSE(status.failed()) << status.text();
  set_running(2, {-1.0f, -2.0f, -3.0f, -4.0f});
  cplog2.redo_step = true;
  cpdbl1.step_ratio = 0.5;
  qvrew(step_subtotals.unit, status);
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      (kComponents + 1) * sizeof(float), [&] { zgpbu(2, context, step_subtotals, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPBU)"));
  EXPECT_THAT(running(2, 1), ElementsAre(-1.0f, -2.0f, -3.0f, -4.0f));
}

// The reports of a subtotal column's failures make their texts on the heap: the count checks of its step
// solution, and under debug flag 131 the positions at which a redone step's kept subtotal differs from the total.
// Whichever allocation is refused, it is a failure traced once through ZGPBU (and through ZGFSSB for the count
// checks), not an exception out of it before the failure is set.
TEST_F(RedoneStep, ALackOfMemoryInTheReportsOfASubtotalColumnIsItsOwnFailure) {
  const struct {
    std::string_view what;
    bool redo;
    bool in_running;  // a redo whose kept running results differ, else its kept step solution
    std::string_view inner_trace;
  } cases[] = {{"rows that do not match the linear solution", false, false, "(ERROR RETURN FROM ROUTINE: ZGFSSB)"},
               {"a kept step solution that differs", true, false, ""},
               {"kept running results that differ", true, true, ""}};
  dqinc5::nsubto = 1;
  for (int row = 1; row <= 2; ++row) dqinc5::cumcol(row, 2) = dqinc5::cumcol(row, 1);
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 2048; ++size) {
      SCOPED_TRACE(concat(c.what, ", refused size ", std::to_string(size)));
      status.clear();
      dqinc1::totrow = 2;
      cplog2.redo_step = false;
      zgdebg::debg(131) = false;
      for (const int column : {1, 2}) set_running(column, {10.0f, 1.0f, 0.0f, 2.0f});
      qvrew(step_subtotals.unit, status);
      for (const int column : {2, 1}) zgpbu(column, context, step_subtotals, status);
      ASSERT_FALSE(status.failed()) << status.text();
      qvrew(step_subtotals.unit, status);
      if (c.redo) {
        (c.in_running ? dqinc5::cpmsol : dqinc5::cpfsol)(2) = 7.0f;
        cplog2.redo_step = true;
        zgdebg::debg(131) = true;
      } else {
        dqinc1::totrow = 3;
      }
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgpbu(2, context, step_subtotals, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_TRUE(status.failed()) << status.text();
      // Only a lack of memory once the failure is set may end the call past it.
      if (refusal.thrown) continue;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPBU)"), 1) << shown;
      if (!c.inner_trace.empty()) {
        EXPECT_EQ(occurrences(shown, c.inner_trace), 1) << shown;
      }
    }
    EXPECT_GT(refused, 0) << c.what;
  }
  status.clear();
}

TEST_F(StepSolution, OnlyStoresOfItsTwoKindsExist) {
  zgspdv('x', status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION");
}

}  // namespace
}  // namespace yarv::test
