// The division of work between a master and its servants.
#include <string>
#include <utility>

#include "frame/common/mslave.h"
#include "tests/driver/faked_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using driver::errmes;

struct Division {
  std::vector<int> steps;
  int servants;
  std::string option;
  std::vector<std::string> master_solves;
  int servants_started;
};

class Master : public FakedRun {
 protected:
  void ask_for_servants(int servants) {
    on["zgopcf"] = [servants] {
      mslave::ismaster = true;
      mslave::numberslaves = servants;
    };
  }
};

class MasterDivision : public Master, public ::testing::WithParamInterface<Division> {};

TEST_P(MasterDivision, LeavesCalculationsToItsServants) {
  const Division& division = GetParam();
  steps = division.steps;
  ask_for_servants(division.servants);
  if (!division.option.empty()) qvbas1::pgotherwordscommandline = {division.option};
  const auto& solves = watch("zgeqb", [&] { return position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(solves, division.master_solves);
  EXPECT_EQ(count("zgstsl"), division.servants_started);
  EXPECT_EQ(count("zgrslo"), division.servants_started);
  EXPECT_EQ(count("zgmwsf"), division.servants_started > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MasterDivision,
                         ::testing::Values(Division{{2, 4, 6}, 2, "", {"1.1.1", "1.1.2"}, 2},
                                           Division{{1, 2, 3}, 1, "", {"1.1.1", "1.2.1", "1.2.2"}, 1},
                                           Division{{2, 4}, 2, "", {"1.1.1", "1.1.2"}, 1},
                                           Division{{2, 3}, 1, "-deb=145", {"1.1.1", "1.2.1", "1.2.2", "1.2.3"}, 1},
                                           Division{{1, 2, 3}, 1, "-deb=145", {"1.1.1", "1.3.1", "1.3.2", "1.3.3"}, 1},
                                           Division{{1, 2, 3}, 2, "-deb=145", {"1.1.1", "1.3.1", "1.3.2", "1.3.3"}, 2},
                                           Division{{2}, 1, "", {"1.1.1", "1.1.2"}, 0},
                                           Division{{1, 2}, 1, "-shm", {"1.1.1", "1.2.1", "1.2.2"}, 0}));

struct NoServants {
  bool simulates;
  std::vector<int> steps;
  std::string option;
  std::string reason;
};

class MasterRoleDropped : public Master, public ::testing::WithParamInterface<NoServants> {};

// A run that asked for servants but has no work for them goes on alone, and says why.
TEST_P(MasterRoleDropped, SaysWhyItRunsWithoutServants) {
  const NoServants& example = GetParam();
  simulates = example.simulates;
  steps = example.steps;
  ask_for_servants(2);
  if (!example.option.empty()) qvbas1::pgotherwordscommandline = {example.option};
  EXPECT_EQ(carry_out(), 0);
  EXPECT_FALSE(mslave::ismaster);
  EXPECT_EQ(count("makeslaveworkdir"), 0);
  EXPECT_EQ(count("zgstsl"), 0);
  // The reason is too long for the first line: the terminal's wrap moves it to the next.
  const std::string notice =
      "  \n  %% INFORMATION. Ignoring servants statement in Command\n  " + example.reason;
  EXPECT_THAT(terminal(), HasSubstr(notice)) << terminal();
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, MasterRoleDropped,
    ::testing::Values(
        NoServants{false, {1}, "", "file since are not doing a simulation.  [Will not be a master.]\n"},
        NoServants{true, {2}, "",
                   "file since only doing 1 multi-step calculation.\n    [Will not be a master.]\n"},
        NoServants{true, {1, 2}, "-shm", "file since are sharing memory. [Will not be a master.]\n"}));

TEST_F(Master, StopsItsServantsAndRedoesTheSubintervalWhenOneGivesUp) {
  steps = {2, 4, 6};
  automatic_accuracy = true;
  ask_for_servants(2);
  on["zgmsse"] = [&] {
    if (run.context.kattmp > 1 || zgpf1.kpass < 2) return;
    run.master_jump = {.wanted = true, .masterjumpsto = "8260"};
    run.context.range = {.in_range = false, .contsi = false};
  };
  on["zgacok"] = [&] {
    run.attempt.verdict.accepted = run.context.range.in_range;
    if (run.attempt.verdict.accepted) run.step.fractions.done = 1.0;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("zgmwsf"), HasSubstr("zgmwsf zgcssf zgcssf zgmwsf zgcdf:u "));
  EXPECT_EQ(count("zgstsl"), 4);
  EXPECT_EQ(count("zgrslo"), 2);
}

// A servant that gives up is found at the latest when the master comes to combine the calculations. The
// attempt then ends at its extrapolation pass with nothing extrapolated: the data files of the subinterval are
// left as its passes left them, and settled only by the redo that is accepted.
TEST_F(Master, SettlesNoDataFilesForAnAttemptGivenUpAtItsExtrapolationPass) {
  steps = {2, 4, 6};
  automatic_accuracy = true;
  ask_for_servants(2);
  on["zgmsse"] = [&] {
    if (run.context.kattmp > 1 || zgpf1.kmstsl != run.plan.ncalc) return;
    run.master_jump = {.wanted = true, .masterjumpsto = "8260"};
    run.context.range = {.in_range = false, .contsi = false};
  };
  on["zgacok"] = [&] {
    run.attempt.verdict.accepted = run.context.range.in_range;
    if (run.attempt.verdict.accepted) run.step.fractions.done = 1.0;
  };
  const auto& judged_after_extrapolation_pass = watch("zgacok", [] { return dqinc1::isextp; });
  const auto& extrapolated = watch("zgudex", [&] { return run.context.kattmp; });
  const auto& settled = watch("zgcdf:e", [&] { return run.context.kattmp; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(judged_after_extrapolation_pass, ElementsAre(true, true));
  EXPECT_THAT(extrapolated, ElementsAre(2));
  EXPECT_THAT(settled, ElementsAre(2));
  EXPECT_THAT(terminal(), HasSubstr("+++>  Redoing subinterval number 1."));
}

// A coefficient of the master's own calculation out of its range: the subinterval is redone, and the servants
// still at work are told to stop first.
TEST_F(Master, StopsItsServantsWhenItsOwnValueIsOutOfRange) {
  steps = {2, 4, 6};
  automatic_accuracy = true;
  ask_for_servants(2);
  on["m00029"] = [&] {
    if (run.context.kattmp == 1 && zgpf1.kmstsl == 1 && run.context.kpass == 1)
      run.context.range = {.in_range = false, .contsi = false};
  };
  on["zgacok"] = [&] {
    run.attempt.verdict.accepted = run.context.range.in_range;
    if (run.attempt.verdict.accepted) run.step.fractions.done = 1.0;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("m00029"), HasSubstr("m00029 zgcssf zgcssf zgmwsf zgcdf:u "));
  EXPECT_EQ(count("zgstsl"), 4);
  EXPECT_THAT(terminal(), HasSubstr(" [Master about to redo subint. Waiting for servants to finish.]\n"
                                    "  [Master telling servant doing multi-step calculation 2 to stop ASAP.]\n"
                                    "  [Master telling servant doing multi-step calculation 3 to stop ASAP.]\n"));
}

// Debug switch 142 halts the master at each pass and before each update, until a line is typed.
TEST_F(Master, WaitsForALineAtEachPassWithDebugSwitch142) {
  steps = {1, 2, 3};
  ask_for_servants(2);
  qvbas1::pgotherwordscommandline = {"-deb=142"};
  type(std::string(40, '\n'));
  EXPECT_EQ(carry_out(), 0);
  const std::string shown = terminal();
  const std::size_t pass = shown.find("Is master. C/R to continue\n");
  const std::size_t update = shown.find("Is master. Check the servants before update. C/R to continue\n");
  EXPECT_NE(pass, std::string::npos) << shown;
  EXPECT_NE(update, std::string::npos) << shown;
  EXPECT_LT(pass, update);
}

// Only the end of the step is a place to jump to: a word that begins with its label goes there, any other is
// a fault of the program, shown as the 10 characters of the word.
struct JumpWord {
  std::string word;
  std::string refusal;  // empty when the master goes to the end of the step

  friend void PrintTo(const JumpWord& jump, std::ostream* out) { *out << '"' << jump.word << '"'; }
};

class MasterJump : public Master, public ::testing::WithParamInterface<JumpWord> {};

TEST_P(MasterJump, GoesOnlyToTheEndOfTheStep) {
  const std::string word = GetParam().word;
  steps = {2, 4, 6};
  automatic_accuracy = true;
  ask_for_servants(2);
  on["zgmsse"] = [&] {
    if (run.context.kattmp > 1 || zgpf1.kpass < 2) return;
    run.master_jump = {.wanted = true, .masterjumpsto = word};
    run.context.range = {.in_range = false, .contsi = false};
  };
  on["zgacok"] = [&] {
    run.attempt.verdict.accepted = run.context.range.in_range;
    if (run.attempt.verdict.accepted) run.step.fractions.done = 1.0;
  };
  if (GetParam().refusal.empty()) {
    EXPECT_EQ(carry_out(), 0);
  } else {
    EXPECT_EQ(carry_out(), 4);
    EXPECT_EQ(errmes.text(), GetParam().refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, MasterJump,
                         ::testing::Values(JumpWord{"8260", ""}, JumpWord{"8260      ", ""},
                                           JumpWord{"82601", ""},
                                           JumpWord{"826", "E-Unexpected MasterJumpsTo:826"},
                                           JumpWord{"8206", "E-Unexpected MasterJumpsTo:8206"},
                                           JumpWord{"82612345678", "E-Unexpected MasterJumpsTo:8261234567"}));

class Servant : public FakedRun {
 protected:
  Servant() {
    steps = {1, 2, 3};
    subintervals = 4;
    qvbas1::cmfcml = false;
    qvbas1::pgotherwordscommandline = {"-servant2=/work/sim-ms2", "2>", "errors"};
    on["zgrjsl:ksint"] = [] { mslave::thisslaveksint = 3; };
  }
};

TEST_F(Servant, DoesOnlyItsOwnCalculation) {
  const auto& solves = watch("zgeqb", [&] { return position(); });
  const auto& backsolves = watch("m00026", [&] { return position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(qvbas1::cmdfil, "/work/sim-ms2/servant-cmf.cmf");
  EXPECT_FALSE(qvrec());
  EXPECT_THAT(solves, ElementsAre("3.2.2"));
  EXPECT_THAT(backsolves, ElementsAre("3.2.1", "3.2.2"));
  EXPECT_THAT(calls_from("zgbpre"), HasSubstr("all_smvlst zgrssl zgapr1 "));
  EXPECT_EQ(calls_from("zgwslo"),
            "zgwslo zgcmf fqrens checkslaveinputs commit_result_files writeslavechecksums writeslavefinishedfile ");
  EXPECT_THAT(terminal(), HasSubstr("So are skipping rest of subinterval number 1."));
  EXPECT_THAT(terminal(), HasSubstr("So are skipping subinterval number 2."));
}

// At its end a servant tells its processor time and its largest residual ratio and how long its calculation
// took; the advice on the sparse-LU arrays and the memory report are the master's.
TEST_F(Servant, EndsWithItsOwnReports) {
  on["zgondf"] = [] { zgpf1.report_cpu = true; };
  EXPECT_EQ(carry_out(), 0);
  const std::string shown = terminal();
  const std::size_t cpu = shown.find("[Total CPU is ");
  const std::size_t ratio = shown.find("Maximum residual ratio from this servant is ");
  // Its own calculation, the second, is of two steps.
  EXPECT_EQ(zgpf1.npass, 2);
  const std::size_t elapsed = shown.find("Elapsed time for servant to do this 2-pass calculation is:");
  ASSERT_NE(cpu, shown.npos) << shown;
  ASSERT_NE(ratio, shown.npos) << shown;
  ASSERT_NE(elapsed, shown.npos) << shown;
  EXPECT_LT(cpu, ratio);
  EXPECT_LT(ratio, elapsed);
  for (const char* report : {"Minimum values for successful completion", "likely maximum memory",
                             "across whole simulation"}) {
    EXPECT_THAT(shown, Not(HasSubstr(report)));
  }
}

// The elapsed time is told with a scratch status: memory refused for its caption leaves the run as it was, and
// the servant, whose finished file is written, does not tell its master that it failed.
TEST_F(Servant, EndsWellWhenItsElapsedTimeCannotBeTold) {
  const std::string caption = "Elapsed time for servant to do this 2-pass calculation is:";
  // The caption is gathered from its first words on: the memory for those is refused.
  const std::string first_words = "Elapsed time for servant to do this ";
  bool refused = false;
  on["writeslavefinishedfile"] = [&] {
    if (!std::exchange(refused, true)) allocations::refused_size = first_words.size() + 1;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(allocations::refused_size, 0U);  // the allocation was refused
  EXPECT_EQ(driver::errmes.text(), "");
  EXPECT_EQ(count("zgcmsf"), 0);
  EXPECT_EQ(count("writeslavefinishedfile"), 1);
  EXPECT_THAT(terminal(), Not(HasSubstr(caption)));
  EXPECT_THAT(terminal(), Not(HasSubstr("Insufficient memory")));
}

// A servant takes over from the master at the first pass of its own calculation: the checksum that its solves
// hand on is the sum of the sizes of the first TOTROW values of the cumulative solution there, and the rest of
// the job is read only then.
TEST_F(Servant, TakesTheChecksumOfTheCumulativeSolutionAtTheFirstPassOfItsCalculation) {
  on["zgrjsl:rest"] = [] {
    dqinc1::totrow = 3;
    dqinc5::cumcol = Array<float, 2>(4, 2);
    dqinc5::cumcol(1, 1) = -1.5f;
    dqinc5::cumcol(2, 1) = 2.25f;
    dqinc5::cumcol(3, 1) = 4.0f;
    dqinc5::cumcol(4, 1) = 100.0f;  // past TOTROW
  };
  const auto& rest_read = watch("zgrjsl:rest", [&] { return position(); });
  const auto& checksums = watch("zgeqb", [&] { return run.step.prev_sum_abs; });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(rest_read, ElementsAre("3.2.1"));
  EXPECT_THAT(checksums, ElementsAre(7.75f));
}

// A servant of a later subinterval still makes the preliminary pass of the first, for the sets, and then
// leaves the rest of it; it says so before the pass (its notice ends in the period of the format after the
// one of its text).
TEST_F(Servant, OfTheSecondSubintervalMakesOnlyThePreliminaryPassOfTheFirst) {
  on["zgrjsl:ksint"] = [] { mslave::thisslaveksint = 2; };
  const auto& preliminary = watch("zgbpre", [&] { return position(); });
  const auto& solves = watch("zgeqb", [&] { return position(); });
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(preliminary, ElementsAre("1.1.0"));
  EXPECT_THAT(solves, ElementsAre("2.2.2"));
  const std::string shown = terminal();
  const std::size_t notice =
      shown.find("Is a servant but will do preliminary pass\n    and then skip rest of subinterval number 1..\n");
  ASSERT_NE(notice, std::string::npos) << shown;
  const std::size_t pass = shown.find("Beginning the preliminary pass");
  const std::size_t skip = shown.find(
      "Is a servant, only doing subinterval number 2.\n  So are skipping rest of subinterval number 1.");
  EXPECT_LT(notice, pass);
  EXPECT_LT(pass, skip);
  EXPECT_NE(skip, std::string::npos) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("So are skipping subinterval number")));
  EXPECT_THAT(shown, Not(HasSubstr("Beginning subinterval number 1.")));
}

// With debug switch 142 a servant halts at each pass of its calculation and looks for a stop there too; without
// it, it looks only before each update.
class ServantHalting : public Servant, public ::testing::WithParamInterface<bool> {};

TEST_P(ServantHalting, LooksForAStopAtEachPassOnlyWithDebugSwitch142) {
  const bool halting = GetParam();
  if (halting) qvbas1::pgotherwordscommandline.emplace_back("-deb=142");
  type(std::string(40, '\n'));
  const auto& looks = watch("zgslst", [&] { return position(); });
  EXPECT_EQ(carry_out(), 0);
  if (halting) {
    EXPECT_THAT(looks, ElementsAre("3.2.1", "3.2.1", "3.2.2", "3.2.2")) << terminal();
    EXPECT_THAT(terminal(), HasSubstr("Is servant doing KMSTSL=2. C/R to continue\n"));
  } else {
    EXPECT_THAT(looks, ElementsAre("3.2.1", "3.2.2"));
    EXPECT_THAT(terminal(), Not(HasSubstr("C/R to continue")));
  }
}

INSTANTIATE_TEST_SUITE_P(Switch, ServantHalting, ::testing::Bool());

TEST_F(Servant, TellsTheMasterAboutAValueOutOfRange) {
  on["m00029"] = [&] { run.context.range = {.in_range = false, .contsi = false}; };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(calls_from("m00029"),
            "m00029 zgcdf:u zgcmsf:outrange zgcmf fqrens checkslaveinputs commit_result_files writeslavechecksums "
            "writeslavefinishedfile ");
}

TEST_F(Servant, TellsTheMasterAboutAFailure) {
  on["zgeqb"] = [] { errmes = "E-No luck"; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(calls_from("zgeqb"), "zgeqb zgcdfe zgcmf zgcmsf:fatal writeslavefinishedfile ");
}

}  // namespace
}  // namespace yarv::test
