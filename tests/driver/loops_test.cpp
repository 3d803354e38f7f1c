// The transitions of the loops: subintervals, redone attempts, corrections, complementarities,
// post-simulation.
#include "datafiles/datafiles.h"
#include "files/files.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog4.h"
#include "frame/common/cplog7.h"
#include "frame/common/delnewti.h"
#include "frame/common/delnewtl.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/psimmod1.h"
#include "frame/common/orsng.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgun1.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

using driver::errmes;

class Loops : public FakedRun {
 protected:
  const std::vector<std::string>& watch_positions(const std::string& routine) {
    return watch(routine, [this] { return position(); });
  }

  // Halves a subinterval whose results cannot be used; after an accepted one, goes for the rest.
  void use_automatic_accuracy() {
    automatic_accuracy = true;
    steps = {1, 2};
    on["zgacok"] = [this] {
      SubintervalFractions& fractions = run.step.fractions;
      const bool accepted = run.attempt.verdict.accepted = run.context.range.in_range && !zgsin1.singular;
      if (accepted) fractions.done = fractions.end;
      fractions.length = accepted ? 1.0 - fractions.done : fractions.length / 2;
      fractions.end = fractions.done + fractions.length;
    };
  }
};

TEST_F(Loops, EachSubintervalStartsFromTheDataOfTheOneBefore) {
  subintervals = 3;
  const auto& read = watch("m00001", [&] { return run.context.files.rdfsno; });
  const auto& ends = watch("zgudex", [&] { return run.step.fractions.end; });
  const auto& solution_written = watch_positions("zgcmst");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(read, ElementsAre(1, 1, 8, 9));
  EXPECT_THAT(ends, ElementsAre(1.0 / 3, 2.0 / 3, 1.0));
  EXPECT_THAT(solution_written, ElementsAre("3.2.1"));
  EXPECT_EQ(count("zgrwcv:w"), 2);
  EXPECT_EQ(count("zgen"), 1);
  EXPECT_THAT(terminal(), HasSubstr("Beginning pass number 1 of 1-pass calculation, subinterval 3."));
}

// The first pass of a later calculation takes its coefficients from the first calculation and runs no
// formulas, but it clears the zero-divide values as a pass with formulas does: its backsolves do not divide
// with what the formulas of the pass before it left.
TEST_F(Loops, APassWithoutFormulasClearsTheZeroDivideValuesForItsBacksolves) {
  steps = {1, 2};
  on["m00005"] = [] { dqinc1::zdzval = dqinc1::ndzval = 1.0f; };
  const auto& values =
      watch("m00026", [this] { return std::tuple(position(), dqinc1::zdzval, dqinc1::ndzval); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(values, ElementsAre(std::tuple("1.1.1", 1.0f, 1.0f), std::tuple("1.2.1", 0.0f, 0.0f),
                                  std::tuple("1.2.2", 1.0f, 1.0f)));
}

TEST_F(Loops, SubtotalsAreBacksolvedBeforeTheTotalAndWithoutEcho) {
  on["zgcsbt"] = [] { dqinc5::nsubto = 2; };
  const auto& echoes = watch("m00026", [] { return dqinc1::echo1; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(echoes, ElementsAre(false, false, true));
  EXPECT_EQ(count("zgpext"), 3);
  EXPECT_EQ(count("zgcmst"), 1);
}

// The rates of movement follow the total alone: one record per step, although every step backsolves the two
// subtotals and the total.
TEST_F(Loops, MovementsAreRecordedForTheTotalOnly) {
  subintervals = 2;
  steps = {2};
  on["zgcsbt"] = [] { dqinc5::nsubto = 2; };
  const auto& movements = watch_positions("zgsmv");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(movements, ElementsAre("1.1.1", "1.1.2", "2.1.1", "2.1.2"));
  EXPECT_EQ(count("m00026"), 12);
}

// Under automatic accuracy a subinterval that ends within single-precision reach of the end (0.9999995 as a
// float, 0.99999952316...) is the last, and ends exactly at 1; one that ends short of that has another after it.
struct NearEnd {
  double second_end;         // where the second subinterval would end
  std::vector<double> ends;  // the end of each subinterval, as the update after it sees it
};

class SubintervalNearTheEnd : public Loops, public ::testing::WithParamInterface<NearEnd> {};

TEST_P(SubintervalNearTheEnd, IsTheLastOnlyWithinReachOfOne) {
  automatic_accuracy = true;
  steps = {1, 2};
  subintervals = 2;
  on["zgacok"] = [this] {
    SubintervalFractions& fractions = run.step.fractions;
    run.attempt.verdict.accepted = true;
    fractions.done = fractions.end;
    fractions.end = zgpf1.ksint == 1 ? GetParam().second_end : 1.0;
    fractions.length = fractions.end - fractions.done;
  };
  const auto& ends = watch("zgudex", [this] { return run.step.fractions.end; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(ends, GetParam().ends);
}

INSTANTIATE_TEST_SUITE_P(Fractions, SubintervalNearTheEnd,
                         ::testing::Values(NearEnd{0.99999953, {0.5, 1.0}},
                                           NearEnd{0.9999995, {0.5, 0.9999995, 1.0}}));

TEST_F(Loops, RejectedSubintervalIsRedoneFromItsFirstFactorisation) {
  use_automatic_accuracy();
  qvbas1::pgotherwordscommandline = {"-csiflud=1,1"};
  const auto& solves = watch_positions("zgeqb");
  const auto& formulas = watch_positions("m00001");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(solves, ElementsAre("1.1.1", "1.1.1", "1.2.1", "1.2.2", "2.1.1", "2.2.1", "2.2.2"));
  EXPECT_THAT(formulas, ElementsAre("1.1.0", "1.1.1", "1.2.2", "2.1.1", "2.2.2"));
  EXPECT_EQ(count("zgwacv"), 1);
  EXPECT_THAT(calls_from("zgacok"), HasSubstr("zgcrmv zgcdf:e zgtmem allmnz2 zgcmst wrvctp zgwoas "));
  EXPECT_THAT(terminal(), HasSubstr("+++>  Redoing subinterval number 1."));
}

TEST_F(Loops, SingularityAfterTheFirstStepShortensTheSubinterval) {
  use_automatic_accuracy();
  on["zgeqb"] = [&] {
    if (run.context.kattmp > 1 || zgpf1.kpass < 2) return;
    zgsin1.singular = true;
    errmes = "E-LHS singular";
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(run.context.kattmp, 3);
  EXPECT_THAT(terminal(), HasSubstr("(Will redo this subinterval to try to avoid this singularity.)"));
}

TEST_F(Loops, AbandonedAttemptIsNotExtrapolated) {
  use_automatic_accuracy();
  dqcomp::numcp = 1;
  on["zgopcf"] = [&] { run.options.complementarity.approximate_run = false; };
  on["m00029"] = [&] {
    if (run.context.kattmp == 1) run.context.range = {.in_range = false, .contsi = false};
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("m00029"), ::testing::StartsWith("m00029 zgucm567 zgcdf:u zgacok zgcrmv zgnewt "));
  EXPECT_EQ(count("zgudex"), 2);
}

TEST_F(Loops, AbandonedAttemptIsNeverAccepted) {
  automatic_accuracy = true;
  steps = {1, 2};
  qvbas1::pgotherwordscommandline = {"-csiflud=1,1"};
  on["zgacok"] = [&] {
    run.attempt.verdict.accepted = true;
    run.step.fractions.done = 1.0;
  };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Unable to complete subinterval of minimum length");
  EXPECT_EQ(count("zgcmst"), 0);
}

TEST_F(Loops, SingularityInTheFirstStepIsFatalEvenUnderAutomaticAccuracy) {
  use_automatic_accuracy();
  on["zgeqb"] = [] {
    zgsin1.singular = true;
    errmes = "E-LHS singular";
  };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(calls_from("zgeqb"), "zgeqb zgcdfe zgcmf ");
}

// Around the solve the coefficient memory is written out and given up, and the LHS store is shrunk back to
// its size before the factorisation, only as the memory-sharing switches ask.
struct MemorySharing {
  bool coefficients, lhs;
  std::string around_solve;  // the calls after the equations, up to the backsolve
};

class MemoryAroundTheSolve : public Loops, public ::testing::WithParamInterface<MemorySharing> {};

TEST_P(MemoryAroundTheSolve, IsGivenUpOnlyAsTheSwitchesAsk) {
  zgmemwf::csshm = GetParam().coefficients;
  zgmemwf::nzshm = GetParam().lhs;
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(calls_from("m00025", "zgpbu"), concat("m00025 allmco1 zgwdmstsol ", GetParam().around_solve));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, MemoryAroundTheSolve,
    ::testing::Values(
        MemorySharing{false, false, "zgssim zgarmstsol zgeqb zgwdmstsol zgarmstsol "},
        MemorySharing{true, false,
                      "zgrwcv:w ssdaac zgssim zgarmstsol zgeqb zgwdmstsol ssalac zgrwcv:r zgarmstsol "},
        MemorySharing{false, true, "zgssim zgarmstsol zgeqb zgwdmstsol allmnz zgarmstsol "},
        MemorySharing{
            true, true,
            "zgrwcv:w ssdaac zgssim zgarmstsol zgeqb zgwdmstsol allmnz ssalac zgrwcv:r zgarmstsol "}));

// With the method "path", or a run that is to stop after the closure, nothing is solved: the run ends right after
// the top of the Solution file is written on the first pass.
class EndAfterTheTopOfTheSolutionFile : public Loops, public ::testing::WithParamInterface<bool> {};

TEST_P(EndAfterTheTopOfTheSolutionFile, WithoutASolve) {
  const bool path = GetParam();
  if (path) {
    method = "path";
  } else {
    on["zgssim"] = [] { zgpf1.stop_after_closure = true; };
  }
  EXPECT_EQ(carry_out(), 0) << errmes.text();
  EXPECT_EQ(count("zgssim"), 1);
  EXPECT_EQ(count("zgeqb"), 0);
  const std::string after_top = calls_from("zgssim");
  for (const char* routine : {"zgarmstsol", "zgwdmstsol", "allmnz", "zgwfsl", "zgpbu"}) {
    EXPECT_THAT(after_top, Not(HasSubstr(routine))) << after_top;
  }
}

INSTANTIATE_TEST_SUITE_P(PathOrStopAfterTheClosure, EndAfterTheTopOfTheSolutionFile, ::testing::Bool());

TEST_F(Loops, ModifiedEquationsGiveOneStepAndThenAnError) {
  steps = {2, 4, 6};
  on["zgeqb"] = [] {
    orsng.modified = true;
    zgpf1.nmstsl = 1;
  };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(count("zgeqb"), 1);
  EXPECT_EQ(count("zgcmst"), 1);
  EXPECT_EQ(errmes.text(), "E-LHS Structurally Singular");
}

// The one step of modified equations is the last of its calculation: it is shown as such, and its update
// writes the final version of the updated data, not the version of a step with others after it.
TEST_F(Loops, ModifiedEquationsMakeTheirOneStepTheLast) {
  steps = {3};
  on["zgeqb"] = [] {
    orsng.modified = true;
    zgpf1.nmstsl = 1;
  };
  const auto& written = watch("m00029", [&] { return std::pair(run.context.kpass, run.context.files.wrfsno); });
  EXPECT_EQ(carry_out(), 1);
  EXPECT_THAT(written, ElementsAre(std::pair(1, 2)));
  EXPECT_THAT(terminal(), HasSubstr("(Beginning the update after pass 1 of this 1-pass calculation.)"));
}

// Each calculation's steps write versions 3 and 4 in turn, and its last step the version kept for the
// extrapolation: 4 plus the number of the calculation.
TEST_F(Loops, TheLastStepOfEachExtrapolatedCalculationWritesItsOwnVersion) {
  steps = {1, 2, 3};
  const auto& written = watch("m00029", [&] { return std::pair(zgpf1.kmstsl, run.context.files.wrfsno); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(written, ElementsAre(std::pair(1, 5), std::pair(2, 3), std::pair(2, 6), std::pair(3, 3),
                                   std::pair(3, 4), std::pair(3, 7)));
}

// Without final updates a single calculation updates after every step but its last.
TEST_F(Loops, WithoutFinalUpdatesTheLastStepOfASingleCalculationIsNotUpdated) {
  steps = {3};
  on["zgpop"] = [&] { run.actions.final_updates = false; };
  const auto& updates = watch_positions("m00029");
  const auto& steps_ended = watch_positions("zgcdf:u");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(updates, ElementsAre("1.1.1", "1.1.2"));
  EXPECT_EQ(count("zgocuf"), 2);
  EXPECT_THAT(steps_ended, ElementsAre("1.1.1", "1.1.2"));
  EXPECT_EQ(count("zgeqb"), 3);
}

// Without final updates the last subinterval makes no update after its extrapolation, so it has no updated data
// whose accuracy could be judged: the counts that the update of the subinterval before it left are not its own.
TEST_F(Loops, WithoutFinalUpdatesTheLastSubintervalHasNoDataAccuracyOfItsOwn) {
  steps = {1, 2, 3};
  subintervals = 3;
  on["zgpop"] = [&] { run.actions.final_updates = false; };
  on["zgudex"] = [&] { updated_data_accuracy::all.by_figures[6] = zgpf1.ksint; };
  const auto& judged = watch("zgface:endint", [] { return updated_data_accuracy::all.by_figures[6]; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(count("zgudex"), 2);
  EXPECT_THAT(judged, ElementsAre(1, 2, 0));
}

TEST_F(Loops, NewtonCorrectionsArePassesWithinOneEulerStep) {
  steps = {2};
  on["zgnewt"] = [&] {
    if (zgpf1.kpass == 0 || zgpf1.kmstsl > 1) return;
    run.step.newton = {.mode = 'c', .corrections = zgpf1.kpass};
    run.context.npass += zgpf1.kpass;
  };
  const auto& solves = watch("zgeqb", [&] { return qvaitc(zgpf1.kpass) + run.step.newton.mode; });
  const auto& written = watch("m00029", [&] { return run.context.files.wrfsno; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(solves, ElementsAre("1c", "1n", "2c", "2n", "2n"));
  EXPECT_THAT(written, ElementsAre(3, 4, 3, 4, 2));
}

TEST_F(Loops, ApproximateRunRedoesAStepAndHandsOverToTheAccurateRun) {
  steps = {2};
  dqcomp::numcp = 1;
  on["zgcppr:approx"] = [&] { run.plan.ncalc = 1; };
  on["zgcppr:accurate"] = [&] { run.plan.ncalc = 2; };
  on["zgcprs"] = [&] {
    cplog2.redo_step = count("zgcprs") == 1;
    if (!cplog2.redo_step) cpdbl2.done_before = cpdbl2.done_after;
    cpdbl2.done_after = std::min(cpdbl2.done_before + 0.4, 1.0);
  };
  const auto& written = watch("m00029", [&] { return run.context.files.wrfsno; });
  const auto& solves = watch("zgeqb", [&] { return (cplog1.approx_run ? "~" : "") + position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(solves, ElementsAre("~1.1.1", "~1.1.1", "~1.1.2", "~1.1.3", "1.1.1", "1.1.2"));
  EXPECT_THAT(calls_from("zgcpsi"),
              HasSubstr("zgcpsi zgcppr:accurate zgcpms allrcm allucm zgcpsc ssalac zgnewt "));
  EXPECT_THAT(written, ElementsAre(3, 3, 4, 2, 3, 2));  // the extra third step reads what the second wrote
  EXPECT_EQ(count("zgbpre"), 1);
  EXPECT_EQ(count("zgucm567"), 1);
  EXPECT_EQ(count("zgudex"), 1);
}

// The updates write their values in the last pass of a calculation; in the approximate complementarity run only
// when no accurate run follows it, and then in the step that completes the subinterval, whatever its pass.
TEST_F(Loops, UpdatedValuesAreWrittenInTheLastPassOnly) {
  for (const bool accurate_run : {true, false}) {
    SCOPED_TRACE(accurate_run);
    reset_all_state();
    calls.clear();
    on.clear();
    steps = {2};
    dqcomp::numcp = 1;
    on["zgcppr:approx"] = [&] {
      cplog7.no_accurate_run = !accurate_run;
      run.plan.ncalc = accurate_run ? 1 : 2;
    };
    on["zgcppr:accurate"] = [&] { run.plan.ncalc = 1; };
    on["zgcprs"] = [&] {
      cpdbl2.done_before = cpdbl2.done_after;
      cpdbl2.done_after = std::min(cpdbl2.done_before + 0.4, 1.0);
    };
    struct Seen {
      bool approximate, completes, last_pass, writes;
    };
    const auto& seen = watch("m00029", [&] {
      return Seen{cplog1.approx_run, cpdbl2.done_after == 1.0, run.context.kpass == run.context.npass,
                  run.context.wtupd};
    });
    ASSERT_EQ(carry_out(), 0);
    ASSERT_FALSE(seen.empty());
    int writes = 0;
    for (const Seen& pass : seen) {
      const bool wanted = pass.approximate ? !accurate_run && pass.completes : pass.last_pass;
      EXPECT_EQ(pass.writes, wanted) << pass.approximate << pass.completes << pass.last_pass;
      writes += pass.writes;
    }
    EXPECT_EQ(writes, 1);
  }
}

// With debug switch 182 the approximate run keeps no account of the part of it completed: its steps are the
// fixed passes of its calculation, and the last of them writes the updated values when no accurate run follows.
TEST_F(Loops, AnApproximateRunWithoutStepBookkeepingWritesItsUpdatesInItsLastPass) {
  zgdebg::debg(182) = true;
  steps = {3};
  dqcomp::numcp = 1;
  on["zgcppr:approx"] = [&] {
    cplog7.no_accurate_run = true;
    run.plan.ncalc = 1;
  };
  const auto& seen = watch("m00029", [&] {
    return std::tuple(cplog1.approx_run, cplog2.variable_steps, run.context.kpass, run.context.wtupd);
  });
  ASSERT_EQ(carry_out(), 0);
  EXPECT_THAT(seen, ElementsAre(std::tuple(true, false, 1, false), std::tuple(true, false, 2, false),
                                std::tuple(true, false, 3, true)));
  EXPECT_EQ(count("zgcprs"), 0);
}

// The approximate run makes its steps until it has completed the whole run, whatever its number of steps: the
// number shown grows when more steps are needed, and shrinks to the step that completes the run when that
// comes early.
struct ApproximateSteps {
  int steps;
  double step_after_the_first;  // the part of the run that each later step completes
  std::vector<std::string> solves;
  std::vector<std::string> shown;  // in this order, from the second pass of the approximate run on
  int kept;  // passes that keep the updated values: each one that is the last by the count of its time
};

class ApproximateRunSteps : public Loops, public ::testing::WithParamInterface<ApproximateSteps> {};

TEST_P(ApproximateRunSteps, GoOnUntilTheRunIsComplete) {
  const ApproximateSteps& given = GetParam();
  steps = {given.steps};
  dqcomp::numcp = 1;
  on["zgcppr:approx"] = [&] {
    cplog7.no_accurate_run = true;
    run.plan.ncalc = 2;
  };
  on["zgcprs"] = [&] {
    cpdbl2.done_before = cpdbl2.done_after;
    cpdbl2.done_after = std::min(cpdbl2.done_before + given.step_after_the_first, 1.0);
  };
  const auto& solves = watch("zgeqb", [&] { return (cplog1.approx_run ? "~" : "") + position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(solves, given.solves);
  const std::string shown = terminal();
  std::size_t at = shown.find("Beginning pass number 2 of");
  for (const std::string& line : given.shown) {
    const std::size_t found = shown.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(occurrences(shown, "[Reducing number of steps"), given.steps > std::ssize(given.solves) ? 1 : 0);
  // The step that completes the run is the last pass of its calculation, and keeps the updated values for the
  // final run's results.
  EXPECT_EQ(count("zgucm567"), given.kept);
}

INSTANTIATE_TEST_SUITE_P(
    EarlyOrLate, ApproximateRunSteps,
    ::testing::Values(
        ApproximateSteps{4,
                         0.5,
                         {"~1.1.1", "~1.1.2", "~1.1.3"},
                         {"Beginning pass number 2 of 4-pass calculation.",
                          "Have completed 0.25000000 of the approximate run so far.\n"
                          "  If do not redo this next step, will have done\n"
                          "   0.75000000 by the end of this next step.\n",
                          "Beginning pass number 3 of 4-pass calculation.",
                          "Have completed 0.75000000 of the approximate run so far.",
                          "1.0000000 by the end of this next step.\n  \n"
                          "   [Reducing number of steps from 4 to 3.]\n"},
                         1},
        ApproximateSteps{2,
                         0.3,
                         {"~1.1.1", "~1.1.2", "~1.1.3"},
                         {"Beginning pass number 2 of 2-pass calculation.",
                          "Have completed 0.50000000 of the approximate run so far.",
                          "0.80000001 by the end of this next step.",
                          "Beginning pass number 3 of 3-pass calculation.",
                          "Have completed 0.80000001 of the approximate run so far.",
                          "1.0000000 by the end of this next step."},
                         2}));

// An approximate run that is the whole simulation keeps the number of calculations asked for (here three, and
// the extrapolation), but makes only its Euler calculation and the closing pass, which writes the solution once.
TEST_F(Loops, FinalApproximateRunEndsWithItsClosingPass) {
  steps = {2, 4, 6};
  dqcomp::numcp = 1;
  on["zgcppr:approx"] = [&] {
    cplog7.no_accurate_run = true;
    zgpf1.nmstsl = 1;
    dqinc5::mstsl(1) = 2;
    run.plan.extrapolating = false;
  };
  on["zgcprs"] = [&] {
    cpdbl2.done_before = cpdbl2.done_after;
    cpdbl2.done_after = std::min(cpdbl2.done_before + 0.5, 1.0);
  };
  const auto& solves = watch_positions("zgeqb");
  const auto& combined = watch_positions("zgpext");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(run.plan.ncalc, 4);
  EXPECT_THAT(solves, ElementsAre("1.1.1", "1.1.2"));
  EXPECT_THAT(combined, ElementsAre("1.2.1"));
  EXPECT_EQ(count("zgcmst"), 1);
  EXPECT_EQ(occurrences(terminal(), "[Deallocated MMNZ memory before ZGCMST call.]"), 1);
}

// Each subinterval is run approximately, then again accurately; only the first subinterval re-initialises the
// coefficients before its accurate run. With no accurate run asked for, the approximate run is the simulation.
struct ComplementarityRuns {
  bool accurate_run;
  int subintervals;
  std::vector<std::string> solves;  // "~" on the approximate run
  int reinitialisations;
};

class ComplementaritySubintervals : public Loops, public ::testing::WithParamInterface<ComplementarityRuns> {};

TEST_P(ComplementaritySubintervals, RunEachSubintervalApproximatelyAndThenAccurately) {
  const ComplementarityRuns& given = GetParam();
  subintervals = given.subintervals;
  dqcomp::numcp = 1;
  // With an accurate run to follow, the approximate run has no closing pass.
  on["zgcppr:approx"] = [&] {
    cplog7.no_accurate_run = !given.accurate_run;
    run.plan.ncalc = given.accurate_run ? 1 : 2;
  };
  on["zgcppr:accurate"] = [&] { run.plan.ncalc = 2; };
  on["zgcprs"] = [&] { cpdbl2.done_before = cpdbl2.done_after = 1.0; };  // one step of the approximate run
  const auto& solves = watch("zgeqb", [&] { return (cplog1.approx_run ? "~" : "") + position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(solves, given.solves);
  EXPECT_EQ(count("zgbpre"), 1);  // the accurate run has the sets of the approximate one
  EXPECT_EQ(count("ssalac"), given.reinitialisations);
  EXPECT_EQ(count("zgcppr:accurate"), given.accurate_run ? 2 : 0);
  EXPECT_EQ(count("zgcmst"), 1);
  const std::string shown = terminal();
  EXPECT_EQ(occurrences(shown, "Calling SSALAC (DOALLOC=false) to re-initialise coeffs"), given.reinitialisations);
  EXPECT_EQ(occurrences(shown, "Called SSALAC (DOALLOC=false) to re-initialise coeffs"), given.reinitialisations);
}

INSTANTIATE_TEST_SUITE_P(
    AccurateOrNot, ComplementaritySubintervals,
    ::testing::Values(ComplementarityRuns{true, 2, {"~1.1.1", "1.1.1", "~2.1.1", "2.1.1"}, 1},
                      ComplementarityRuns{false, 1, {"~1.1.1"}, 0}));

class PostsimJob : public Loops {
 protected:
  PostsimJob() {
    steps = {1, 2};
    on["zgrxt1"] = [this] {
      run.model.axs.numig = dqinc5::numig = 1;
      dqinc5::igpostsim = Array<char>(1);
      dqinc5::igpostsim(1) = 'y';
    };
  }
};

TEST_F(PostsimJob, MakesThreePassesAndRestoresTheSettings) {
  const auto& passes = watch("m00001", [&] { return position() + "<" + qvaitc(run.context.files.rdfsno); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(passes, ElementsAre("1.1.0<1", "1.1.1<1", "1.2.2<3", "2.1.1<3", "2.1.2<1", "2.1.3<1"));
  EXPECT_EQ(count("zgeqb"), 3);
  EXPECT_EQ(count("zgwacv"), 3);
  EXPECT_EQ(count("opflpn:old"), 1);  // the initial-formula data that only the job needed
  EXPECT_EQ(zgpf1.ksint, 1);
  EXPECT_EQ(zgpf1.nmstsl, 2);
}

TEST_F(PostsimJob, RunsOnceAndGivesBackAutomaticAccuracy) {
  use_automatic_accuracy();
  // "a" while automatic accuracy is on: the job's passes run without it.
  const auto& passes = watch("m00001", [&] { return position() + (zgrcw1.automatic_accuracy ? "a" : ""); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(passes, ElementsAre("1.1.0a", "1.1.1a", "1.2.2a", "2.1.1", "2.1.2", "2.1.3"));
  EXPECT_EQ(occurrences(terminal(), "Starting the Post-sim Job"), 1);
  EXPECT_EQ(occurrences(terminal(), "Finished the Post-sim Job"), 1);
  EXPECT_EQ(zgpf1.ksint, 1);
  EXPECT_EQ(zgpf1.nmstsl, 2);
  EXPECT_TRUE(zgrcw1.automatic_accuracy);
  EXPECT_TRUE(cplog4.automatic_accuracy);
  // Under automatic accuracy the solution is written once, after the last subinterval, not by its passes.
  EXPECT_EQ(count("zgcmst"), 1);
  EXPECT_THAT(calls_from("zgtmem"), HasSubstr("zgtmem allmnz2 zgcmst wrvctp "));
  EXPECT_EQ(occurrences(terminal(), "[Deallocated MMNZ memory before ZGCMST call.]"), 1);
}

// The file of updated initial-formula data is the job's own unless the options asked for it; debug switch 167
// keeps it.
struct InitialDataFile {
  bool asked_for;
  bool kept_by_debug_switch;
  bool deleted;
};

class PostsimInitialData : public PostsimJob, public ::testing::WithParamInterface<InitialDataFile> {};

TEST_P(PostsimInitialData, IsDeletedOnlyWhenTheJobAloneMadeIt) {
  const InitialDataFile& given = GetParam();
  if (given.kept_by_debug_switch) qvbas1::pgotherwordscommandline = {"-deb=167"};
  on["zgcop"] = [&] {
    run.options.command_file_used = qvbas1::cmfcml;
    run.options.save_updated_initial_data = given.asked_for;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_TRUE(run.data_files.ufidat);
  EXPECT_EQ(count("opflpn:old"), given.deleted ? 1 : 0);
  // A plain unit of the pool, given back also when there was no file to delete (the fakes open none).
  EXPECT_EQ(calls_from("qvunit:new", "zgcdfe"), given.deleted ? "qvunit:new opflpn:old qvunit:end " : "");
  EXPECT_EQ(occurrences(terminal(), "Finished the Post-sim Job"), 1);
}

INSTANTIATE_TEST_SUITE_P(AskedOrKept, PostsimInitialData,
                         ::testing::Values(InitialDataFile{false, false, true}, InitialDataFile{true, false, false},
                                           InitialDataFile{false, true, false}));

TEST_F(PostsimJob, IsSuppressedFromTheCommandLine) {
  qvbas1::pgotherwordscommandline = {"-nps"};
  EXPECT_EQ(carry_out(), 0);
  EXPECT_FALSE(zgpostsim1.postsim);
  EXPECT_EQ(occurrences(terminal(), "[Postsim processing suppressed (from command line)]"), 1);
  EXPECT_EQ(occurrences(terminal(), "Starting the Post-sim Job"), 0);
}

TEST_F(PostsimJob, IsIgnoredWithAWarningWithoutASimulation) {
  simulates = false;
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(errmes.text(), "W-Postsim actions will be ignored (not doing sim)");
  EXPECT_EQ(qvwrn("hm"), 1);
}

TEST_F(Loops, UdcFileNeedsOnePostsimPass) {
  on["zgondf"] = [&] { run.setup.udc.produced = true; };
  const auto& files_written = watch_positions("zgwacv");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(files_written, ElementsAre("1.1.1", "2.1.1", "2.1.1"));
}

// The pass after the simulation that reports the Newton errors builds the equations once more, from the
// coefficients of the start of a subinterval after the first: they go to the Interval Work file as in any other.
TEST_F(Loops, NewtonErrorsAfterTheSimulationTakeOnePostsimPassWithItsEquations) {
  subintervals = 2;
  on["zgoadf"] = [] {
    delnewtl.present = true;
    delnewti.vcno = 1;
    newtrptlog.after_simulation = true;
    psimmod1::dopostsimpass1 = true;
  };
  const auto& equations = watch_positions("zgeqb");
  const auto& interval_work = watch_positions("zgrwcv:w");
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(equations, ElementsAre("1.1.1", "2.1.1", "3.1.1"));
  EXPECT_THAT(interval_work, ElementsAre("2.1.1", "3.1.1"));
}

// Each calculation's passes, by method and steps: Gragg's method makes one pass more than its steps; after one
// multi-step calculation comes a single closing pass, after several a single extrapolation pass.
struct Calculations {
  std::string method;
  std::vector<int> steps;
  bool simulates;
  std::vector<std::string> passes;  // "calculation.pass/passes", with "x" on the extrapolation pass
};

class PassesOfEachCalculation : public Loops, public ::testing::WithParamInterface<Calculations> {};

TEST_P(PassesOfEachCalculation, FollowTheMethodAndTheSteps) {
  const Calculations& given = GetParam();
  method = given.method;
  steps = given.steps;
  simulates = given.simulates;
  // Every pass of a simulation begins with the Newton settings of its step; without one, there are formulas.
  const auto& passes = watch(simulates ? "zgnewt" : "m00001", [this] {
    return concat(qvaitc(zgpf1.kmstsl), ".", qvaitc(run.context.kpass), "/", qvaitc(zgpf1.npass),
                  dqinc1::isextp ? "x" : "");
  });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(passes, given.passes);
}

INSTANTIATE_TEST_SUITE_P(
    MethodsAndSteps, PassesOfEachCalculation,
    ::testing::Values(
        Calculations{"gragg", {4}, true, {"1.0/5", "1.1/5", "1.2/5", "1.3/5", "1.4/5", "1.5/5", "2.1/1"}},
        Calculations{"midpt", {4}, true, {"1.0/4", "1.1/4", "1.2/4", "1.3/4", "1.4/4", "2.1/1"}},
        Calculations{"euler", {1, 2, 3}, true,
                     {"1.0/1", "1.1/1", "2.1/2", "2.2/2", "3.1/3", "3.2/3", "3.3/3", "4.1/1x"}},
        Calculations{"euler", {2}, false, {"1.0/1", "1.1/1"}}));

// The pass that combines the calculations brings the step results back before it settles the subtotal work
// files: the first one is rewound before, in the extrapolation pass, and the second one after.
struct CombiningPass {
  std::vector<int> steps;
  std::string calls;  // from the subtotal numbers read back to the extrapolation
};

class SubtotalFilesOfTheCombiningPass : public Loops, public ::testing::WithParamInterface<CombiningPass> {};

TEST_P(SubtotalFilesOfTheCombiningPass, AreSettledAroundTheResultsBroughtBack) {
  steps = GetParam().steps;
  on["zgcsbt"] = [] {
    dqinc5::nsubto = 1;
    zglg1.pns_open = zglg1.ens_open = true;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("zgceps"), ::testing::StartsWith(GetParam().calls));
}

INSTANTIATE_TEST_SUITE_P(ClosingOrExtrapolating, SubtotalFilesOfTheCombiningPass,
                         ::testing::Values(CombiningPass{{1}, "zgceps zgarmstsol qvrew zgpext zgpext "},
                                           CombiningPass{{1, 2},
                                                         "zgceps qvrew zgarmstsol qvrew zgpext zgpext "}));

TEST_F(Loops, DebugSwitchAddsExactlyOnePass) {
  qvbas1::pgotherwordscommandline = {"-deb=161"};
  const auto& formulas = watch_positions("m00001");
  const auto& solves = watch_positions("zgeqb");
  const auto& coefficient_files = watch_positions("zgwacv");
  EXPECT_EQ(carry_out(), 0);
  // Without a UDC file as with one, the extra pass ends after its formulas: it solves no step more, and
  // writes no temporary UDC file.
  EXPECT_THAT(formulas, ElementsAre("1.1.0", "1.1.1", "1.1.2"));
  EXPECT_THAT(solves, ElementsAre("1.1.1"));
  EXPECT_THAT(coefficient_files, ElementsAre("1.1.1"));
}

class NewSlcFile : public Loops, public ::testing::WithParamInterface<bool> {};

TEST_P(NewSlcFile, IsDeletedOnlyWhenTheUserDidNotWantIt) {
  const bool unwanted = GetParam();
  on["zgondf"] = [=] {
    zgslc1.open = true;
    zgslc2.unwanted = unwanted;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(count("clseq:delete"), unwanted ? 1 : 0);
  EXPECT_EQ(zgslc1.open, !unwanted);
}

INSTANTIATE_TEST_SUITE_P(Unwanted, NewSlcFile, ::testing::Bool());

class ExtraInstructions : public Loops {
 protected:
  void use_instructions(std::initializer_list<std::string_view> codes) {
    zgun1.exsun = open_unit("run.exs", "new", "unformatted");
    for (const std::string_view code : codes)
      ASSERT_EQ(OutputRecord::tagged().text(code).write(zgun1.exsun), 0);
    on["zgpeac"] = [this] { run.model.extra_instructions = true; };
    on["qvrew"] = [this] { qvrew(zgun1.exsun, status); };
    simulates = false;
  }
};

TEST_F(ExtraInstructions, AreCarriedOutOnEveryPassFromTheirOwnFile) {
  use_instructions({"st", "ss", "3t", "tr", "dn"});
  const auto& units = watch("zgscrs", [&] { return run.context.axsun; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("m00010"),
              HasSubstr("m00010 qvrew qvbsp zgst zgrssi zgdeac zgscrs zgdeac zgcdf:c zgapr1"));
  EXPECT_THAT(calls_from("zgapr1"), HasSubstr("m00010 qvrew qvbsp zgst zgdeac zgscrs zgdeac zgcdf:c "));
  EXPECT_THAT(units, ElementsAre(zgun1.exsun, zgun1.exsun));
  EXPECT_EQ(run.context.axsun, zgun1.axsun);
}

TEST_F(ExtraInstructions, WithAnUnknownCodeAreAnInternalError) {
  use_instructions({"ds", "dn"});
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(errmes.text(), "E-Unexpected ThisACTP on extra (EXS) file");
}

// The shocks wait for a write that the extra statements never reach: the end of the instructions finds them
// not read on the first pass, before the memory of the updated coefficients is given back.
TEST_F(ExtraInstructions, EndingTheFirstPassOfASimulationWithoutTheShocksIsAnInternalError) {
  use_instructions({"tr", "dn"});
  simulates = true;
  on["zglssw"] = [this] { run.jobs.shock_marker = {{"wr", 7}, false}; };
  zgmemwf::udcshm = true;
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(errmes.text(), "E-Expect SHDONE true");
  EXPECT_EQ(count("zgshk"), 0);
  EXPECT_THAT(calls_from("zgdeac"), HasSubstr(" qvrew zgdeac zgcdfe "));
}

// The closure waits for a write that the extra statements never reach: the end of the instructions finds the
// first pass without its closure and sizes, and the run leaves by its fatal exit.
TEST_F(ExtraInstructions, EndingTheFirstPassWithoutTheClosureIsAnInternalError) {
  use_instructions({"tr", "dn"});
  simulates = true;
  on["zglssw"] = [this] { run.jobs.closure_marker = run.jobs.shock_marker = {{"wr", 7}, false}; };
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(errmes.text(), "E-Expect SZENDN  true");
  EXPECT_EQ(count("zgpreq"), 0);
  EXPECT_EQ(count("zgshk"), 0);
  EXPECT_THAT(calls_from("zgdeac"), HasSubstr(" qvrew zgdeac zgcdfe "));
}

// Without instructions the loop ends at once, and the end of the instructions still checks the first pass:
// here the closure waits for a write that no instruction is there to reach.
TEST_F(ExtraInstructions, AbsentStillEndTheFirstPassWithTheirChecks) {
  on["zglssw"] = [this] { run.jobs.closure_marker = run.jobs.shock_marker = {{"wr", 7}, false}; };
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(errmes.text(), "E-Expect SZENDN  true");
  EXPECT_EQ(count("zgpreq"), 0);
  EXPECT_THAT(calls_from("m00010"), HasSubstr("m00010 zgcdfe "));
}

// A file of no instructions but its end record is read once, and the pass goes on.
TEST_F(ExtraInstructions, WithOnlyTheirEndRecordEndAtOnce) {
  use_instructions({"dn"});
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("m00010"), HasSubstr("m00010 qvrew zgcdf:c"));
  EXPECT_EQ(count("zgdeac") + count("zgst") + count("zgscrs"), 0);
}

TEST_F(ExtraInstructions, WithoutTheirEndRecordAreAnError) {
  use_instructions({"tr"});
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(count("zgapr1"), 0);
}

}  // namespace
}  // namespace yarv::test
