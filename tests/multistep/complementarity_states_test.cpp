#include "multistep/internal/complementarity_states.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog3.h"
#include "frame/common/cplog5.h"
#include "frame/common/cplog6.h"
#include "frame/common/cplog9.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgslc1.h"
#include "multistep/internal/complementarity_values.h"
#include "tests/multistep/complementarity_model.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ComplementarityStates = ComplementarityModel;

// The approximate run's first step: xm(gas) goes from 80 past its quota of 100 to 110, xm(food) stays below.
class ApproximateStep : public ComplementarityModel {
 protected:
  ApproximateStep() {
    zgpf1.kpass = 1;
    cplog1.approx_run = true;
    cpdbl2.cpslen = 0.25;
    set_values({85, 50, 80}, {0, 0}, {88, 50, 110}, {0, 0});
  }
};

TEST_F(ApproximateStep, AStateChangeWithinTheStepAsksForItToBeRedoneShorter) {
  process("end-step");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(column_flags(dqinc5::bgset1), "xnxnnnxx");
  EXPECT_EQ(column_flags(dqinc5::sbset1), "ynynnnnn");
  EXPECT_THAT(terminal(), HasSubstr(" [Complementarity XMQUOTA(\"gas\"):\n"
                                    "    State change from 2 to 3 during this step.\n"
                                    "     Occurs after 0.66666669 part of the step.]"));
  EXPECT_THAT(terminal(), HasSubstr("Numbers initially in states\n   2 and 3 are 2 and 0 respectively.]"));
  EXPECT_TRUE(cplog2.redo_step);
  EXPECT_FALSE(cplog3.lengthen_step);
  EXPECT_DOUBLE_EQ(cpdbl1.step_ratio, 2.0 / 3.0 + double{0.0001f});
  EXPECT_TRUE(cplog9.changed_this_step);

  // Redone shorter, the step still changes the state: it is accepted.
  take_terminal();
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100.5f}, {0, 0});
  process("end-step");
  EXPECT_FALSE(cplog2.redo_step);
  EXPECT_THAT(terminal(), Not(HasSubstr("Numbers initially")));

  // A redone step in which no state changes is lengthened a little and redone again.
  cplog2.redo_step = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 99}, {0, 0});
  process("end-step");
  EXPECT_TRUE(cplog2.redo_step);
  EXPECT_TRUE(cplog3.lengthen_step);
  EXPECT_THAT(terminal(), HasSubstr("No state change when redoing this step."));
}

TEST_F(ApproximateStep, NoRedoWhenTheStepIsTooShortOrRedoingIsSwitchedOff) {
  cpdbl2.cpslen = 0.000009;
  process("end-step");
  EXPECT_FALSE(cplog2.redo_step);
  cpdbl2.cpslen = 0.25;
  cplog5.redo_steps = false;
  process("end-step");
  EXPECT_FALSE(cplog2.redo_step);
  EXPECT_EQ(status.text(), "");
}

// The limits on the step length are single-precision numbers compared with the double-precision length: a
// length of exactly 1e-5 (in double) lies above the single 0.00001 and is redone, and under switch 189 a
// length of 1e-4 lies above the single 0.0001.
TEST_F(ApproximateStep, TheShortestStepsRedoneAreMeasuredAgainstSinglePrecisionLimits) {
  const struct {
    double length;
    bool switch_189;
    bool redone;
  } cases[] = {
      {1e-5, false, true},
      {static_cast<double>(0.00001f), false, false},
      {0.00005, false, true},
      {0.00005, true, false},
      {static_cast<double>(0.0001f), true, false},
      {1e-4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.switch_189 ? " under 189" : ""));
    status.clear();
    cplog2.redo_step = false;
    cplog3.lengthen_step = true;
    cpdbl2.cpslen = c.length;
    zgdebg::debg(189) = c.switch_189;
    process("end-step");
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(cplog2.redo_step, c.redone);
    // A step that is not redone leaves the redo flags and the smallest fraction as the step left them.
    EXPECT_EQ(cplog3.lengthen_step, !c.redone);
    EXPECT_DOUBLE_EQ(cpdbl1.step_ratio, 2.0 / 3.0 + (c.redone ? double{0.0001f} : 0.0));
  }
}

// A crossing at the very end of the step asks for no redo; under switch 187 a redone step without a state
// change is accepted instead of being lengthened.
TEST_F(ApproximateStep, NoRedoForACrossingAtTheEndNorAfterARedoUnderSwitch187) {
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100.01f}, {0, 0});
  process("end-step");
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr("State change from 2 to 3 during this step."));
  EXPECT_GE(cpdbl1.step_ratio, 0.999);
  EXPECT_FALSE(cplog2.redo_step);

  take_terminal();
  zgdebg::debg(187) = true;
  cplog2.redo_step = true;
  cplog3.lengthen_step = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 99}, {0, 0});
  process("end-step");
  ASSERT_EQ(status.text(), "");
  EXPECT_FALSE(cplog2.redo_step);
  EXPECT_FALSE(cplog3.lengthen_step);
  EXPECT_THAT(terminal(), Not(HasSubstr("No state change when redoing this step.")));
}

TEST_F(ApproximateStep, TheClosureMustLeaveTheComplementarityItsFreedom) {
  // xm(cars) is outside the complementarity; $comp_exp(gas) and the shocked dummy are not.
  dqinc1::excmp(EXP) = dqinc1::endcmp(EXP) = 1;
  dqinc5::exlst(2) = 2;
  dqinc5::texlst = 2;
  dqinc1::shcomp(DUMMY) = 2;
  process("end-step");
  EXPECT_EQ(status.text(), "E-Problem with closure/shocks and complementarities");
  EXPECT_THAT(terminal(), HasSubstr("complementarity expression variable $comp_exp must be endogenous."));
  EXPECT_THAT(terminal(), HasSubstr("However, 1 components are exogenous."));
  EXPECT_THAT(terminal(), HasSubstr("However, 2 components are shocked."));
  EXPECT_THAT(terminal(), Not(HasSubstr("such components are exogenous")));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// The closure is checked once, at the end of the first step of the approximate run.
TEST_F(ApproximateStep, TheClosureIsCheckedOnlyAfterTheFirstStep) {
  dqinc1::excmp(EXP) = dqinc1::endcmp(EXP) = 1;
  dqinc5::exlst(2) = 2;
  dqinc5::texlst = 2;
  for (const std::string_view action : {"end-step", "acc"}) {
    SCOPED_TRACE(action);
    zgpf1.kpass = action == "acc" ? 1 : 2;
    status.clear();
    take_terminal();
    process(action);
    EXPECT_NE(status.text(), "E-Problem with closure/shocks and complementarities");
    EXPECT_THAT(terminal(), Not(HasSubstr("must be endogenous")));
  }
}

TEST_F(ApproximateStep, APreSimulationStateThatDoesNotHoldIsWarnedAbout) {
  set_values({85, 50, 80}, {0.01f, 0}, {88, 50, 90}, {0.01f, 0});
  process("end-step");
  EXPECT_EQ(status.text(), "W-At least one pre-sim state not very accurate");
  EXPECT_THAT(
      terminal(),
      HasSubstr("WARNING for Complementarity XMQUOTA(\"food\"):\n    Pre-sim state 2 is not very accurate."));
}

// The approximate run has ended with xm(gas) at 101, past its quota: the accurate run holds it at the quota.
TEST_F(ComplementarityStates, TheAccurateRunKeepsTheStatesOfTheApproximateRun) {
  set_values({85, 50, 80}, {0, 0}, {88, 50, 101}, {0, 0});
  process("acc");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(states(), "23");
  EXPECT_EQ(column_flags(dqinc5::bgset1), "xnxxxnnn");
  EXPECT_EQ(column_flags(dqinc5::sbset1), "ynyyynnn");
  EXPECT_THAT(dqinc1::excmp.slice(1, 4), ElementsAre(1, 2, 1, 0));
  EXPECT_THAT(dqinc1::endcmp.slice(1, 4), ElementsAre(0, 1, 1, 2));
  EXPECT_THAT(dqinc1::shcomp.slice(1, 4), ElementsAre(1, 2, 1, 0));
  EXPECT_THAT(dqinc5::exlst.slice(1, dqinc5::texlst), ElementsAre(2, 3, 1));
  EXPECT_THAT(dqinc5::shlst.slice(1, dqinc5::tshlst), ElementsAre(2, 3, 1));
  // xm(gas) moves from 80 to the quota, 25 percent; the expression of xm(food) stays at 0. Each shock
  // follows its column, also behind the shock of xm(cars), which comes before xm(gas).
  EXPECT_THAT(shocks(), ElementsAre(10.0f, 5.0f, 25.0f, 0.0f));
  EXPECT_EQ(shocks_on_work_file(), shocks());
  EXPECT_THAT(terminal(), HasSubstr(" [Processing complementarity XMQUOTA.]"));
  EXPECT_THAT(
      terminal(),
      HasSubstr(
          "[Are 1 changing from state 2 to state 3, and\n        0 changing from state 3 to state 2.]"));
  EXPECT_THAT(terminal(),
              HasSubstr("[Total numbers in post-sim states 2 and 3 are\n     1 and 1 respectively.]"));
}

// The shocks that hold a component in its state: percentage changes to the bound or to the expression's 0.
struct ShockTarget {
  float food_e, gas_xm;  // at the start
  std::string_view reason;
  float food_shock, gas_shock;
};

class ShockTargets : public ComplementarityModel, public ::testing::WithParamInterface<ShockTarget> {};

TEST_P(ShockTargets, ReachTheirTargetsExactly) {
  const ShockTarget& c = GetParam();
  dqinc1::cvctp(EXP) = 'p';
  set_values({85, 50, c.gas_xm}, {c.food_e, 0}, {88, 50, 101}, {c.food_e, 0});
  process("acc");
  EXPECT_EQ(status.text(), c.reason);
  if (c.reason.empty()) {
    EXPECT_THAT(shocks(), ElementsAre(10.0f, 5.0f, c.gas_shock, c.food_shock));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Complementarity, ShockTargets,
    ::testing::Values(ShockTarget{5.0f, 80.0f, "", -100.0f, 25.0f}, ShockTarget{0.0f, 100.0f, "", 0.0f, 0.0f},
                      ShockTarget{0.0f, 0.0f, "E-Division by zero getting Comp Var shock", 0, 0}));

// After a subinterval of the accurate run, the states reached are compared with those of the approximate run.
struct Outcome {
  float gas_xm, gas_e;  // at the end of the subinterval
  std::string_view reason;
  std::string_view message;
};

TEST_F(ComplementarityStates, AStateThatTheApproximateRunDidNotPredictIsNotAccepted) {
  const Outcome cases[] = {
      {100.0f, -0.5f, "", "[Total numbers in post-sim states 2 and 3 are"},
      {100.0f, 0.0f, "", "states are sufficiently close to be ok."},
      {99.0f, 0.0f, "E-Problem with accurate simulation",
       "State 2 after accurate\n    simulation is different from state 3 after approx"},
      {101.0f, 0.5f, "E-Problem with accurate simulation",
       "This is larger than specified upper bound of 100"},
  };
  zgpf1.nsubint = 2;
  dqcomp::cpcst = Array<char>(2);
  dqcomp::cpcst(1) = '2';
  dqcomp::cpcst(2) = '3';
  dqcomp::dcpcst = 2;
  options.approximate_run = true;
  std::string all_output;
  for (const Outcome& outcome : cases) {
    status.clear();
    set_values({85, 50, 80}, {0, 0}, {88, 50, outcome.gas_xm}, {0, outcome.gas_e});
    process("end-subint");
    const std::string output = take_terminal();
    EXPECT_EQ(status.text(), outcome.reason) << outcome.gas_xm;
    EXPECT_THAT(output, HasSubstr(std::string(outcome.message))) << outcome.gas_xm << output;
    EXPECT_THAT(output, HasSubstr("Summary of state changes after accurate")) << outcome.gas_xm;
    all_output += output;
  }
  EXPECT_THAT(all_output, HasSubstr("Post-sim state 3 is not very accurate."));
}

class AccurateRunProblem : public ComplementarityModel {
 protected:
  AccurateRunProblem() {
    dqcomp::cpcst = Array<char>(2);
    dqcomp::cpcst(1) = '2';
    dqcomp::cpcst(2) = '3';
    dqcomp::dcpcst = 2;
    set_values({85, 50, 80}, {0, 0}, {88, 50, 99}, {0, 0});
  }
};

TEST_F(AccurateRunProblem, AutomaticAccuracyShortensTheSubintervalInstead) {
  zgrcw1.automatic_accuracy = true;
  process("end-subint");
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(usable);
  EXPECT_THAT(terminal(), HasSubstr("[Because of errors reported earlier, will reduce subinterval length.]"));
}

TEST_F(AccurateRunProblem, WithoutFatalStateErrorsTheRunGoesOnWarned) {
  cplog6.errors_fatal = false;
  process("end-subint");
  EXPECT_EQ(status.text(), "W-Problem with accurate simulation");
  EXPECT_TRUE(usable);
  // One subinterval without automatic accuracy: no heading, but the summary of the failed check.
  EXPECT_THAT(terminal(), Not(HasSubstr("Summary of state changes")));
  EXPECT_THAT(terminal(), HasSubstr("[Are no state changes.]"));
}

TEST_F(AccurateRunProblem, WithoutAnApproximateRunTheAdviceIsToMakeOne) {
  options.approximate_run = false;
  process("end-subint");
  EXPECT_EQ(status.text(), "E-Need to do approx and accurate runs");
  EXPECT_THAT(terminal(), HasSubstr(R"("complementarity do_approx_run = no ;")"));
}

TEST_F(ComplementarityStates, WithoutAnApproximateRunTheStatesAtTheStartAreTheReference) {
  options.approximate_run = false;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 95}, {0, 0});
  process("end-subint");
  EXPECT_EQ(status.text(), "");
  set_values({85, 50, 80}, {0, 0}, {88, 50, 101}, {0, 0.5f});
  process("end-subint");
  EXPECT_EQ(status.text(), "E-Need to do approx and accurate runs");
}

TEST_F(ComplementarityStates, TheEndWritesEachComplementarityToTheSlcFile) {
  options.approximate_run = true;
  zgslc1.unit = new_unit("SLC", status);
  ASSERT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
  zgslc1.open = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  process("end");
  ASSERT_EQ(status.text(), "");
  EXPECT_FALSE(zgslc1.open);
  EXPECT_TRUE(zgslc1.complete);
  EXPECT_THAT(terminal(), HasSubstr("Summary of state changes over whole simulation:"));

  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(unit, "run.slc", "old", "header", status));
  std::vector<float> values(16);
  const RealHeader read = grvade(unit, "C001", values, 1, {.labels_wanted = true}, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(values, ElementsAre(2, 2, 2, 3, 85, 80, 88, 100, 0, 0, 0, -0.5f, 90, 100, 90, 100));
  EXPECT_EQ(trimmed(read.long_name), "Complementarity XMQUOTA");
  ASSERT_EQ(read.labels.arguments.size(), 2u);
  EXPECT_EQ(read.labels.arguments[1].stname, "$CPINFO");
  EXPECT_THAT(read.labels.names_of(read.labels.arguments[1], 8),
              ElementsAre("STATE-PRE", "STATE-POST", "VAR-PRE", "VAR-POST", "EXP-PRE", "EXP-POST", "UB-PRE",
                          "UB-POST"));
  EXPECT_THAT(read.labels.names_of(read.labels.arguments[0], 2), ElementsAre("food", "gas"));
}

// Debug switch 181 lists each complementarity's information as all its values before the simulation, then all
// after it, each group ending with the state: every label still names its own values.
TEST_F(ComplementarityStates, UnderSwitch181TheInformationComesBeforeThenAfter) {
  options.approximate_run = true;
  zgdebg::debg(181) = true;
  zgslc1.unit = new_unit("SLC", status);
  ASSERT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
  zgslc1.open = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  process("end");
  zgdebg::debg(181) = false;
  ASSERT_EQ(status.text(), "");

  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(unit, "run.slc", "old", "header", status));
  std::vector<float> values(16);
  const RealHeader read = grvade(unit, "C001", values, 1, {.labels_wanted = true}, status);
  ASSERT_EQ(status.text(), "");
  ASSERT_EQ(read.labels.arguments.size(), 2u);
  EXPECT_THAT(read.labels.names_of(read.labels.arguments[1], 8),
              ElementsAre("VAR-PRE", "EXP-PRE", "UB-PRE", "STATE-PRE", "VAR-POST", "EXP-POST", "UB-POST",
                          "STATE-POST"));
  EXPECT_THAT(values, ElementsAre(85, 80, 0, 0, 90, 100, 2, 2, 88, 100, 0, -0.5f, 90, 100, 2, 3));
}

// The information values of "end" are made by the processing of the states for each complementarity, before
// it hands them to zgcps1 to fill: a refusal of them is this routine's allocation failure, with its trace line
// alone, and nothing of the complementarity's states is reported.
TEST_F(ComplementarityStates, WithoutRoomForTheInformationValuesTheEndFailsWithItsOwnTraceAlone) {
  options.approximate_run = true;
  zgslc1.unit = new_unit("SLC", status);
  ASSERT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
  zgslc1.open = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  take_terminal();
  // Two components of eight values each, one bound.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(2 * 8 * sizeof(float), [&] { process("end"); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr(" [Processing complementarity XMQUOTA.]"));
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("ZGCPSC")) << shown;
  Status own;
  clseq(zgslc1.unit, "delete", own);
  zgslc1.open = false;
}

// Without a new SLC file open the end neither writes information nor closes a file: the unit here is not
// open, so a write or a close on it would fail.
TEST_F(ComplementarityStates, WithoutANewSlcFileTheEndWritesAndClosesNothing) {
  options.approximate_run = true;
  zgslc1.unit = new_unit("SLC", status);  // never opened
  zgslc1.open = false;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  process("end");
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(zgslc1.complete);
  EXPECT_THAT(terminal(), HasSubstr("Summary of state changes over whole simulation:"));
  EXPECT_THAT(terminal(), Not(HasSubstr("SLC file")));
}

// A routine that fails under the complementarity's turn is traced up through the states' routine.
TEST_F(ComplementarityStates, AFailedWriteOfTheInformationIsTracedThroughTheStates) {
  options.approximate_run = true;
  zgslc1.unit = new_unit("SLC", status);  // never opened
  zgslc1.open = true;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  take_terminal();
  process("end");
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: PUT7RE)\n   (ERROR RETURN FROM ROUTINE: ZGCPSC)\n"));
  EXPECT_EQ(shown.find("ZGCPSC"), shown.rfind("ZGCPSC")) << shown;
}

TEST_F(ComplementarityStates, WithoutAnApproximateRunAStateChangeOverTheSimulationHasNotWorked) {
  options.approximate_run = false;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
  process("end");
  EXPECT_EQ(status.text(), "E-Need to do approx and accurate runs");
  EXPECT_THAT(terminal(), HasSubstr("Post-sim state 3\n    is different from pre-sim state 2"));
  EXPECT_FALSE(zgslc1.complete);  // no new SLC file was open: nothing written, nothing closed
  EXPECT_FALSE(file_exists("run.slc"));
}

TEST_F(ComplementarityStates, ASingularStepListsThePreStepStates) {
  set_values({85, 50, 80}, {0, 0}, {0, 0, 0}, {0, 0});
  Status own;
  zgcpsc("rep-states", options, fractions, usable, own);
  EXPECT_EQ(own.text(), "");
  EXPECT_THAT(terminal(), HasSubstr(" Complementarity XMQUOTA(\"food\"): Pre-step state is 2."));
  EXPECT_THAT(terminal(), HasSubstr(" Complementarity XMQUOTA(\"gas\"): Pre-step state is 2."));
  EXPECT_THAT(terminal(), HasSubstr("Earlier fatal error because LHS matrix is singular."));
}

TEST_F(ComplementarityStates, ElementsInAnotherOrderThanTheVariablesAreRefused) {
  dqinc6::ssmp(1) = 3;  // SUB = gas, food
  dqinc6::ssmp(2) = 1;
  set_values({85, 50, 80}, {0, 0}, {88, 50, 101}, {0, 0});
  process("acc");
  EXPECT_EQ(status.text(), "E-Element order problem for a Complementarity");
  EXPECT_THAT(terminal(), HasSubstr("The Complementarity Variable \"XM_L"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// A model without complementarities still gets the closure lists rebuilt and the shocks rewritten, and at the
// end the new SLC file closed.
TEST_F(ComplementarityStates, WithoutComplementaritiesTheListsAndFilesAreStillLookedAfter) {
  dqcomp::numcp = 0;
  dqinc5::shock(2) = 7.0f;
  process("acc");
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(dqinc5::exlst.slice(1, dqinc5::texlst), ElementsAre(2));
  EXPECT_THAT(shocks_on_work_file(), ElementsAre(10.0f, 7.0f));

  zgslc1.unit = new_unit("SLC", status);
  ASSERT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
  zgslc1.open = true;
  process("end");
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(zgslc1.open);
  EXPECT_TRUE(file_exists("run.slc"));
}

// A component whose elements cannot be named fails the complementarity's turn, whatever the message was for,
// and is traced through zgcps1; nothing is printed without its elements. Here the tables give xm only the two
// elements of SUB, so its component 3, xm(gas), has no name.
TEST_F(ComplementarityStates, AComponentThatCannotBeNamedFailsTheTurn) {
  struct Case {
    std::string_view action;
    bool approximate_run;
    std::vector<float> xm_after;
    std::string_view message;  // the message about xm(gas) that needs its name
  };
  const std::vector<Case> cases{
      {"rep-states", true, {0, 0, 0}, "Complementarity XMQUOTA: Pre-step state"},
      {"end", false, {88, 50, 100}, "Post-sim state 3"},
      {"end-subint", true, {88, 50, 100}, "Post-sim state 2 is not very accurate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    status = "";
    qvbas1::qvinternalerroroccurred = false;
    dqinc1::cvcstn(1) = SUB;
    options.approximate_run = c.approximate_run;
    set_values({85, 50, 80}, {0, 0}, c.xm_after, {0, c.action == "end-subint" ? 20.0f : -0.5f});
    if (c.action == "end-subint") dqcomp::cpcst(1) = dqcomp::cpcst(2) = '2';  // allocated by the cases before
    take_terminal();
    process(c.action);
    EXPECT_EQ(status.text(), "E-CMPNO too big");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVCNTA)\n   (E-CMPNO too big)\n"
                                 "   (ERROR RETURN FROM ROUTINE: QVCTA2)\n"
                                 "   (ERROR RETURN FROM ROUTINE: ZGCPS1)\n"
                                 "   (ERROR RETURN FROM ROUTINE: ZGCPSC)\n"));
    EXPECT_THAT(shown, Not(HasSubstr(c.message))) << shown;
  }
}

TEST_F(ComplementarityStates, AnUnknownActionIsAnInternalError) {
  for (const std::string_view action : {"en", "ac", "rep-state", "finish", "ed-step"}) {
    SCOPED_TRACE(action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    process(action);
    EXPECT_EQ(status.text(), "E-Unexpected ACTION");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPSC)"));
  }
}

// The work lists of a complementarity's turn (its sets, its components) are memory of the routine: a refusal
// of one is its own allocation failure, with its report and its trace line, not an exception out of it.
TEST_F(ComplementarityStates, WithoutRoomForItsWorkListsItFailsWithItsOwnTrace) {
  set_values({85, 50, 80}, {0, 0}, {88, 50, 101}, {0, 0});
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(sizeof(int), [&] { process("acc"); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPSC)"));
}

// Every action, short of memory at any point (a message, a list of a turn, the information header, the closing
// of the SLC file, the decision after the last complementarity, the report of an unknown action): each refused
// allocation is the routine's own failure, with its report and its trace line, and nothing is thrown past it.
TEST_F(ComplementarityStates, WithoutMemoryAtAnyPointEachActionFailsWithItsOwnTrace) {
  struct Case {
    std::string_view action;
    bool slc_open;  // a new SLC file is open for "end" to write to and close
  };
  // An unknown word, whose report of the internal error is memory of the routine too.
  const std::vector<Case> cases{{"acc", false}, {"end-step", false}, {"end-subint", false}, {"end", true},
                                {"end", false}, {"rep-states", false}, {"finish", false}};
  zgpf1.kpass = 1;
  zgpf1.nsubint = 2;  // "end-subint" prints its heading
  options.approximate_run = true;
  zgslc1.unit = new_unit("SLC", status);
  for (const Case& c : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      SCOPED_TRACE(concat(c.action, c.slc_open ? " with the SLC file " : " ", std::to_string(size)));
      status.clear();
      if (c.slc_open) {
        ASSERT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
        zgslc1.open = true;
      }
      // A state change over the simulation, so that "end" and "end-subint" have a problem to decide on.
      set_values({85, 50, 80}, {0, 0}, {88, 50, 100}, {0, -0.5f});
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { process(c.action); });
      EXPECT_FALSE(refusal.thrown);
      if (refusal.used && status.text() == "E-Insufficient memory") {
        ++own_failures;
        const std::string shown = take_terminal();
        EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
        EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPSC)")) << shown;
      }
      if (zgslc1.open) {
        Status own;
        clseq(zgslc1.unit, "delete", own);
        zgslc1.open = false;
      }
    }
    EXPECT_GT(own_failures, 0) << c.action;
  }
}

// An action is known by its first characters, as many as its word has, the longer words tried before "end":
// what follows them is not looked at.
TEST_F(ComplementarityStates, AnActionIsKnownByTheCharactersOfItsWord) {
  struct Case {
    std::string_view action;
    std::string_view shown;  // what only that action prints
  };
  const std::vector<Case> cases{
      {"end-simulation", "Summary of state changes over whole simulation:"},
      {"end-subinterval", "run for this subinterval:"},
      {"rep-states-now", "In order to analyse this singularity problem"},
  };
  options.approximate_run = true;
  zgslc1.open = false;
  zgpf1.nsubint = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    set_values({85, 50, 80}, {0, 0}, {88, 50, 95}, {0, 0});
    if (dqcomp::cpcst.allocated()) dqcomp::cpcst(1) = dqcomp::cpcst(2) = '2';  // allocated by the case before
    take_terminal();
    process(c.action);
    EXPECT_EQ(status.text(), "");
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr(c.shown));
  }
}

// The states by the bounds: a difference on a bound lies between the bounds.
TEST(ComplementarityState, LiesBetweenTheBoundsOnThemAndOutsideBeyondThem) {
  using multistep::complementarity_state;
  EXPECT_EQ(complementarity_state('L', 5, 1, 4, 0), 2);  // D = LB
  EXPECT_EQ(complementarity_state('L', 5, 2, 4, 0), 1);
  EXPECT_EQ(complementarity_state('U', 5, 1, 0, 4), 2);  // D = UB
  EXPECT_EQ(complementarity_state('U', 6, 1, 0, 4), 3);
  EXPECT_EQ(complementarity_state('B', 1, 0, 3, 2), 1);  // below LB though above UB
  EXPECT_EQ(complementarity_state('B', 2.5f, 0, 2, 3), 2);
  EXPECT_EQ(complementarity_state('B', std::nanf(""), 0, 2, 3), 3);
}

TEST_F(ComplementarityStates, LevelsValuesAndTheMemoryNeed) {
  set_values({85, 50, 80}, {1, 2}, {0, 0, 0}, {0, 0});
  std::vector<float> destination(4, -1.0f);
  const std::vector<int> list{3, 1};
  multistep::zgcplv(XM_L, list, 2, destination, 1, status);
  multistep::zgcplv(EXPV, {}, 1, destination, 3, status);
  EXPECT_THAT(destination, ElementsAre(-1, 80, 85, 1));
  EXPECT_EQ(zgcpms(status), 7);
  dqcomp::cpchar(1)[2] = 's';
  EXPECT_EQ(zgcpms(status), 5);
  EXPECT_EQ(status.text(), "");

  dqinc1::vcstat(XM) = 's';  // substituted out: no levels values
  multistep::zgcplv(XM_L, list, 2, destination, 0, status);
  EXPECT_EQ(status.text(), "E-VCSN not found in VCLEV");
  status.clear();
  multistep::zgcplv(EXPV, {}, 2, destination, 3, status);
  EXPECT_EQ(status.text(), "E-DRCMX too small");
  status.clear();
  multistep::zgcplv(QUOTA, {}, 1, destination, 0, status);
  EXPECT_EQ(status.text(), "E-Unexpected CSDIF");
  dqcomp::numcp = 0;
  EXPECT_EQ(zgcpms(status), 1);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// A complementarity with both bounds, the lower one the levels of a variable: x(2), e(2), dummy(2), lb(2)
// and x - lb (2), in columns 1-10, all endogenous but the dummy.
class BothBounds : public RunTest {
 protected:
  BothBounds() {
    using namespace dqinc1;
    allcvc(numcvc = 5, status);
    for (int v = 1; v <= 5; ++v) {
      cvcnam(v) = std::string(1, "xedlf"[v - 1]);
      cvcncp(v) = 2;
      colbfc(v) = 2 * (v - 1);
      cvctp(v) = 'c';
      cvcnin(v) = 0;
    }
    totcol = 10;
    excmp(3) = 2;
    endcmp(1) = endcmp(2) = endcmp(4) = endcmp(5) = 2;
    dqinc5::allmnc(11, status);
    dqinc5::allsh(4, status);
    for (int p = 1; p <= 10; ++p) {
      dqinc5::bgset1(p) = p == 5 || p == 6 ? 'x' : 'n';
      dqinc5::sbset1(p) = 'n';
    }
    dqcomp::cpcst = Array<char>(2);
    dqcomp::dcpcst = 2;
  }

  multistep::Complementarity complementarity() const {
    return {.name = "RANGE",
            .bounds = 'B',
            .lower_form = 'a',
            .upper_form = 's',
            .upper = 10.0f,
            .lower_variable = 4,
            .lower_difference = 5,
            .ncomp = 2,
            .x_pre = x_pre,
            .e_pre = zeros,
            .x_post = x_post,
            .e_post = zeros,
            .lb_pre = lb_pre,
            .lb_post = lb_post,
            .xv = 1,
            .ev = 2,
            .dv = 3,
            .var_coefficient = "X_L",
            .var_components = components};
  }

  std::vector<float> x_pre{5, 5}, x_post{1, 12}, lb_pre{2, 2}, lb_post{3, 3}, zeros{0, 0};
  std::vector<int> components{1, 2};
};

TEST_F(BothBounds, AtALowerBoundGivenByAVariableTheDifferenceIsShocked) {
  multistep::StateCall call{.action = "acc"};
  multistep::zgcps1(complementarity(), call, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(std::string(dqcomp::cpcst.begin(), dqcomp::cpcst.end()), "13");
  // Component 1 at its lower bound: x - lb moves by lb - x at the start; component 2 at the upper bound of
  // 10: x moves from 5 to it.
  EXPECT_EQ(std::string(dqinc5::bgset1.begin(), dqinc5::bgset1.begin() + 10), "nxnnnnnnxn");
  EXPECT_EQ(std::string(dqinc5::sbset1.begin(), dqinc5::sbset1.begin() + 10), "nynnnnnnyn");
  EXPECT_THAT(dqinc5::shock.slice(1, dqinc5::tshock), ElementsAre(5.0f, -3.0f));
  EXPECT_THAT(dqinc1::excmp.slice(1, 5), ElementsAre(1, 0, 0, 0, 1));
  EXPECT_THAT(dqinc1::shcomp.slice(1, 5), ElementsAre(1, 0, 0, 0, 1));
  EXPECT_THAT(
      terminal(),
      HasSubstr(
          "[Are 1 changing from state 2 to state 1, and\n        1 changing from state 2 to state 3.]"));
  EXPECT_THAT(terminal(),
              HasSubstr("[Total numbers in post-sim states 1,2 and 3 are\n     1, 0 and 1 respectively.]"));
}

// Within the first step one component falls below its lower bound and the other passes the upper one: the
// earlier crossing, at 3/5 of the step by the lower bound (5 - 2 to 1 - 3), sets the length of the redone step.
TEST_F(BothBounds, TheEarliestCrossingOfEitherBoundSetsTheRedoneStep) {
  cpdbl2.cpslen = 0.5;
  cplog5.redo_steps = true;
  multistep::StateCall call{.action = "end-step", .euler_step = 1};
  multistep::zgcps1(complementarity(), call, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr("State change from 2 to 1 during this step."));
  EXPECT_THAT(terminal(), HasSubstr("State change from 2 to 3 during this step."));
  EXPECT_THAT(terminal(), HasSubstr(" [Complementarity RANGE. Numbers initially in states\n"
                                    "   1, 2 and 3 are 0, 2 and 0 respectively.]"));
  EXPECT_THAT(terminal(), Not(HasSubstr("post-sim states")));
  EXPECT_TRUE(cplog2.redo_step);
  EXPECT_NEAR(cpdbl1.step_ratio, 0.6 + double{0.0001f}, 1e-7);
}

// Each first component crosses a bound half-way through the step. One that leaves its bound is said to change
// a little past the crossing, but the redone step is measured from the crossing itself: the step ratio is the
// fraction of the crossing plus the margin, whichever way the state changes.
TEST_F(BothBounds, TheRedoneStepIsMeasuredFromTheCrossingItself) {
  const struct {
    float x_pre;
    float x_post;
    std::string_view change;
    std::string_view occurs;
  } cases[] = {
      {1, 4, "from 1 to 2", "Occurs after 0.500005"},      // leaves the lower bound: D - LB from -1 to 1
      {12, 8, "from 3 to 2", "Occurs after 0.500005"},     // leaves the upper bound: D - UB from 2 to -2
      {5, 15, "from 2 to 3", "Occurs after 0.50000000 "},  // passes the upper bound: D - UB from -5 to 5
      {3, 2, "from 2 to 1", "Occurs after 0.50000000 "},   // falls below the lower bound: D - LB from 1 to -1
  };
  cplog5.redo_steps = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    status.clear();
    take_terminal();
    cplog2.redo_step = false;
    cpdbl2.cpslen = 0.5;
    x_pre = {c.x_pre, 5};
    x_post = {c.x_post, 5};
    multistep::StateCall call{.action = "end-step", .euler_step = 2};
    multistep::zgcps1(complementarity(), call, status);
    ASSERT_EQ(status.text(), "");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(concat("State change ", c.change, " during this step.")));
    EXPECT_THAT(shown, HasSubstr(c.occurs));
    EXPECT_TRUE(cplog2.redo_step);
    EXPECT_DOUBLE_EQ(cpdbl1.step_ratio, 0.5 + double{0.0001f});
  }
}

// An action is known by as many first characters as its word has.
TEST_F(BothBounds, AnActionIsKnownByTheCharactersOfItsWord) {
  struct Case {
    std::string_view action;
    bool known;
  };
  const std::vector<Case> cases{
      {"rep-states", true}, {"rep-states-now", true}, {"rep-state", false}, {"report", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    multistep::StateCall call{.action = c.action};
    multistep::zgcps1(complementarity(), call, status);
    EXPECT_EQ(status.text(), c.known ? "" : "E-Unexpected ACTION");
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.known);
    EXPECT_EQ(terminal().find(" Complementarity RANGE: Pre-step state is 2.") != std::string::npos, c.known)
        << terminal();
  }
}

// The information values of "end" are work memory of the routine: a refusal of them is its own allocation
// failure, with its trace line, not an exception out of it.
TEST_F(BothBounds, WithoutRoomForTheInformationValuesItFailsWithItsOwnTrace) {
  multistep::StateCall call{.action = "end"};
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      2 * 10 * sizeof(float), [&] { multistep::zgcps1(complementarity(), call, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("ZGCPS1"));
}

TEST_F(BothBounds, TheDummyMustNotHaveBeenShocked) {
  dqinc5::sbset1(6) = 'y';
  multistep::StateCall call{.action = "acc"};
  multistep::zgcps1(complementarity(), call, status);
  EXPECT_EQ(status.text(), "E-Dummy variable was shocked in approx sim");
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// What the Auxiliary Table file says of a complementarity is checked before it is used.
struct DamagedTable {
  void (*damage)();
  std::string_view reason;
};

class DamagedTables : public ComplementarityModel, public ::testing::WithParamInterface<DamagedTable> {};

TEST_P(DamagedTables, AreInternalErrors) {
  set_values({85, 50, 80}, {0, 0}, {88, 50, 101}, {0, 0});
  GetParam().damage();
  process("acc");
  EXPECT_EQ(status.text(), GetParam().reason);
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

INSTANTIATE_TEST_SUITE_P(
    Complementarity, DamagedTables,
    ::testing::Values(DamagedTable{[] { dqcomp::cpchar(1)[0] = 'X'; }, "E-Unexpected bounds letter X"},
                      DamagedTable{[] { dqcomp::cpint(6, 1) = 9; }, "E-Bound coefficient out of range"},
                      DamagedTable{[] { dqcomp::cpchar(1)[2] = 'q'; }, "E-Unexpected CPUBT0 q"},
                      DamagedTable{[] {
                                     dqcomp::cpchar(1)[2] = 's';
                                     dqcomp::cpchar(1)[43] = '?';
                                   },
                                   "E-Error converting UB to real"},
                      DamagedTable{[] { dqinc1::csnind(EXPV) = 0; }, "E-ADCIM problem"},
                      DamagedTable{[] { dqinc1::vcstat(DUMMY) = 'o'; },
                                   "E-Var assoc with complementarity not in condensed"},
                      DamagedTable{[] { dqcomp::cpint(7, 1) = 99; },
                                   "E-Var assoc with complementarity not in condensed"}));

}  // namespace
}  // namespace yarv::test
