// What the end of a simulation tells the user about its accuracy and its sparse-LU arrays.
#include <limits>

#include "frame/common/fqnz2.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Ratios {
  float first, second, third, largest;
  const char* shown;
};

class LargestResidualRatio : public FakedRun, public ::testing::WithParamInterface<Ratios> {};

TEST_P(LargestResidualRatio, IsTheLargestOfTheThreeCalculationsAndANaNLosesToAnyNumber) {
  const Ratios ratios = GetParam();
  on["zgerwa"] = [&] {
    zgbas1::maxresidrat1wholesim = ratios.first;
    zgbas1::maxresidrat2wholesim = ratios.second;
    zgbas1::maxresidrat3wholesim = ratios.third;
  };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(zgbas1::maxresidratwholesim, ratios.largest);
  EXPECT_THAT(terminal(), HasSubstr(concat("\n  \n  Maximum residual ratio across whole simulation is ", ratios.shown,
                                           "\n  \n")));
  EXPECT_THAT(terminal(), Not(HasSubstr("from this servant")));
}

INSTANTIATE_TEST_SUITE_P(Simulations, LargestResidualRatio,
                         ::testing::Values(Ratios{2.0f, nan, 5.0f, 5.0f, "5.0000000"},
                                           Ratios{nan, 3.0f, 1.0f, 3.0f, "3.0000000"},
                                           Ratios{7.0f, 2.0f, nan, 7.0f, "7.0000000"}));

// The accuracy summary of the whole run and the convergence report come only after several subintervals (or
// under automatic accuracy); the warning of the convergence report is no failure: the reports after it are
// written and the run ends well.
class Subintervals : public FakedRun, public ::testing::WithParamInterface<int> {};

TEST_P(Subintervals, OnlySeveralEndWithTheirAccuracySummaryAndConvergenceReport) {
  subintervals = GetParam();
  on["zgwmve"] = [] { driver::errmes = "W-Convergence problems"; };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(count("zgwoas"), subintervals - 1);
  EXPECT_EQ(count("zgwmve"), subintervals - 1);
  if (subintervals > 1) {
    EXPECT_EQ(calls_from("zgwmve").find("zgerwa"), std::string("zgwmve ").size()) << calls_from("zgwmve");
  }
  EXPECT_THAT(terminal(), HasSubstr("Maximum residual ratio across whole simulation is"));
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, Subintervals, ::testing::Values(1, 2));

// The convergence report follows the automatic-accuracy setting of the simulation, as the checks after each
// subinterval do, also when the switch of the attempt has been turned off since (as the one Euler step with
// modified equations of a structurally singular system turns it off).
using ConvergenceReport = FakedRun;

TEST_F(ConvergenceReport, FollowsTheAutomaticAccuracyOfTheSimulation) {
  automatic_accuracy = true;
  steps = {1, 2};
  on["zgacok"] = [this] {
    SubintervalFractions& fractions = run.step.fractions;
    run.attempt.verdict.accepted = true;
    fractions.done = fractions.end = 1.0;
    fractions.length = 0.0;
  };
  on["zgcrmv"] = [] { zgrcw1.automatic_accuracy = false; };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(count("zgcrmv"), 1);
  EXPECT_EQ(count("zgwmve"), 1);
}

struct SparseArrays {
  const char* compressions;
  int reallocations;
  bool ma48;
  const char* third_size;
  bool reset_advice, reallocation_advice;
};

class AdviceOnSparseArrays : public FakedRun, public ::testing::WithParamInterface<SparseArrays> {};

TEST_P(AdviceOnSparseArrays, FollowsTheCompressionsAndReallocations) {
  const SparseArrays arrays = GetParam();
  on["zgcdfe"] = [&] {
    qvbas1::compressma48a = arrays.compressions;
    run.options.use_ma48 = arrays.ma48;
    zgmnz::numnwalnz = arrays.reallocations;
    fqnz2.minnz = 120;
    fqnz2.minnz1 = 110;
    fqnz2.minnz2 = 90;
  };
  EXPECT_EQ(carry_out(), 0);
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr(concat("\n  \n  (Minimum values for successful completion seem to be:\n"
                                      "    MMNZ=120, MMNZ1=110, MMNZ2=", arrays.third_size, ".)\n")))
      << "without MA48 the third size is the second";
  EXPECT_EQ(shown.find("(But if you reset these parameters,") != shown.npos, arrays.reset_advice);
  const std::size_t advice = shown.find("%% ADVICE. During this run MMNZ,MMNZ1 were");
  ASSERT_EQ(advice != shown.npos, arrays.reallocation_advice);
  if (!arrays.reallocation_advice) return;
  EXPECT_THAT(shown.substr(advice), HasSubstr("reallocated " + std::to_string(arrays.reallocations) +
                                              " times. This may have\n     slowed down this run considerably.\n"));
  const std::size_t last = shown.find("  [Be guided by the minimum values shown just above.]", advice);
  ASSERT_NE(last, shown.npos);
  EXPECT_LT(shown.find("\"start with mmnz = <value> ;\"", advice), last);
}

INSTANTIATE_TEST_SUITE_P(Runs, AdviceOnSparseArrays,
                         ::testing::Values(SparseArrays{"no", 0, true, "90", false, false},
                                           SparseArrays{"yes", 0, false, "110", true, false},
                                           SparseArrays{"few", 2, true, "90", true, true},
                                           SparseArrays{"no", 3, false, "110", false, true}));

// The sizes of the sparse-LU arrays go to the report file through the formatter, one line each, before the
// status lines of the orderly stop.
class ReportFile : public FakedRun {
 protected:
  void SetUp() override {
    report = open_unit("report", "new");
    qvsrpt(true, report);
    on["zgcdfe"] = [] {
      fqnz2 = {.minnz = 120, .minnz1 = 110, .minnz2 = 90};
      zgmnz::numnwalnz = 2;
      zgnzbg = {.mmnz = 500, .mmnz1 = 400, .mmnz2 = 300};
      qvbas1::totalcpuforreallocatesma48 = 7.9f;
    };
  }

  int report = 0;
};

TEST_F(ReportFile, ReceivesTheSizesOfTheSparseArrays) {
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(read_file("report"),
              HasSubstr("MINNZ = 120\nMINNZ1 = 110\nMINNZ2 = 90\nNUMNWALNZ = 2\nMMNZUSE = 500\n"
                        "MMNZ1USE = 400\nMMNZ2USE = 300\nTotalCPUForReallocatesMA48 = 7\n"));
}

// A report file that is no longer there is found by the checked writer, as for any line of the formatter.
TEST_F(ReportFile, ThatIsGoneIsNoSilentLoss) {
  const auto close_report = on["zgcdfe"];
  on["zgcdfe"] = [&, close_report] {
    close_report();
    Status own;
    clseq(report, "keep", own);
  };
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(driver::errmes.text(), "E-No file connected to unit");
  EXPECT_EQ(count("zgerwa"), 0);
}

}  // namespace
}  // namespace yarv::test
