#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpin1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog3.h"
#include "frame/common/cplog4.h"
#include "frame/common/cplog7.h"
#include "frame/common/dolevl.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A Gragg 2-4-6 simulation with automatic accuracy, as the set-up leaves it.
class ComplementarityRuns : public RunTest {
 protected:
  ComplementarityRuns() {
    dqinc1::method = "gragg";
    zgpf1.nmstsl = 3;
    for (int k = 1; k <= 3; ++k) dqinc5::mstsl(k) = 2 * k;
    zgrcw1.automatic_accuracy = true;
    cpch1.method = "gragg";
    cpin1 = {.nmstsl = 3, .mstsl = {2, 4, 6}};
    cplog4.automatic_accuracy = true;
    zgprei.dopre = true;
  }

  void expect_user_settings() const {
    EXPECT_EQ(dqinc1::method, "gragg");
    EXPECT_EQ(zgpf1.nmstsl, 3);
    EXPECT_THAT(dqinc5::mstsl.slice(1, 3), ElementsAre(2, 4, 6));
    EXPECT_TRUE(zgrcw1.automatic_accuracy);
    EXPECT_EQ(plan.ncalc, 4);
    EXPECT_TRUE(plan.extrapolating);
    EXPECT_TRUE(plan.writes);
    EXPECT_TRUE(plan.displays);
  }

  RunOptions options;
  ShockEntryFile ewk;
  DataFileUnits files;
  CalculationPlan plan{.ncalc = 4, .extrapolating = true, .displays = true, .writes = true};
};

TEST_F(ComplementarityRuns, ApproximateRunIsOneEulerCalculationAndTheAccurateOneGetsEverythingBack) {
  zgcppr("approx", 1, options, plan, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(dqinc1::method, "euler");
  EXPECT_EQ(zgpf1.nmstsl, 1);
  EXPECT_EQ(dqinc5::mstsl(1), 12);  // the steps of all three calculations together
  EXPECT_FALSE(zgrcw1.automatic_accuracy);
  EXPECT_EQ(plan.ncalc, 1);
  EXPECT_FALSE(plan.extrapolating || plan.writes || plan.displays);
  EXPECT_THAT(terminal(), HasSubstr(" ===> Beginning approximate complementarity run (12-step Euler)."));

  zgcppr("accurate", 1, options, plan, status);
  EXPECT_EQ(status.text(), "");
  expect_user_settings();
  EXPECT_FALSE(zgprei.dopre);
  EXPECT_THAT(terminal(), HasSubstr(" ===> Beginning accurate complementarity calculation."));

  // A later subinterval's approximate run keeps what the first one saved, and its own steps when given.
  options.complementarity.approximate_run_steps = 5;
  options.displays_all_steps = true;
  zgcppr("approx", 2, options, plan, status);
  EXPECT_EQ(dqinc5::mstsl(1), 5);
  EXPECT_TRUE(plan.displays);
  EXPECT_FALSE(plan.writes);
  zgcppr("accurate", 2, options, plan, status);
  expect_user_settings();
}

TEST_F(ComplementarityRuns, RefusesWhatComplementaritiesCannotWorkWith) {
  zgpf1.useeqf = true;
  zgcppr("approx", 1, options, plan, status);
  EXPECT_EQ(status.text(), "E-Using old Eq/BCV not allowed with complementarities");
  EXPECT_EQ(zgpf1.nmstsl, 3);

  status.clear();
  zgpf1.useeqf = false;
  dolevl.wanted = false;
  zgcppr("approx", 1, options, plan, status);
  EXPECT_EQ(status.text(), "E-Ignoring levels results not allowed with complementarities");
  EXPECT_THAT(terminal(), HasSubstr(R"(Remove "levels results = no ;" statement from CMF file.)"));

  // The Command file's statement switches them off too, in a run that could produce them.
  status.clear();
  dolevl.wanted = true;
  options.levels_results = false;
  zgcppr("approx", 1, options, plan, status);
  EXPECT_EQ(status.text(), "E-Ignoring levels results not allowed with complementarities");
  EXPECT_EQ(zgpf1.nmstsl, 3);
  options.levels_results = true;

  for (const std::string_view which : {"approach", "accurat", ""}) {
    status.clear();
    zgcppr(which, 1, options, plan, status);
    EXPECT_EQ(status.text(), "E-Unexpected WHICHZGCPPR") << which;
  }
}

// Only the first letters of the word count: 6 for "approx", 8 for "accurate".
TEST_F(ComplementarityRuns, TheRunIsToldByTheFirstLettersOfTheWord) {
  zgcppr("approximate", 1, options, plan, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(dqinc1::method, "euler");
  EXPECT_EQ(dqinc5::mstsl(1), 12);
  zgcppr("accurately", 1, options, plan, status);
  EXPECT_EQ(status.text(), "");
  expect_user_settings();
  EXPECT_THAT(terminal(), HasSubstr(" ===> Beginning accurate complementarity calculation."));
}

struct Redo {
  bool lengthen;
  bool step_ratio_alone;  // debug switch 190
  double length, done, ratio;
  double new_length, new_end, new_ratio;
};

TEST_F(ComplementarityRuns, RedoneStepsAreShortenedOrLengthenedAndEndAtTheEnd) {
  const Redo cases[] = {
      {false, false, 0.1, 0.2, 0.5, 0.05, 0.25, 0.5},
      // Never below the smallest fraction of the step, unless the ratio alone decides.
      {false, false, 0.1, 0.2, 0.001, 0.1 * double{0.005f}, 0.2 + 0.1 * double{0.005f}, double{0.005f}},
      {false, true, 0.1, 0.2, 0.001, 0.0001, 0.2001, 0.001},
      // Lengthened by a factor that grows as the step gets shorter; the ratio stays that to the first length.
      {true, false, 0.0005, 0.5, 0.5, 0.0005 * double{1.08f}, 0.5 + 0.0005 * double{1.08f},
       0.5 * double{1.08f}},
      {true, false, 0.002, 0.5, 0.5, 0.002 * double{1.01f}, 0.5 + 0.002 * double{1.01f}, 0.5 * double{1.01f}},
      // Cut to end at 1.
      {true, false, 0.3, 0.9, 1.0, 0.1, 1.0, 0.1 / 0.3},
  };
  for (const Redo& redo : cases) {
    cplog2.redo_step = true;
    cplog3.lengthen_step = redo.lengthen;
    zgdebg::debg(190) = redo.step_ratio_alone;
    cpdbl2 = {.cpslen = redo.length, .done_before = redo.done, .done_after = 0.0};
    cpdbl1.step_ratio = redo.ratio;
    zgcprs(options.complementarity, ewk, files, status);
    EXPECT_EQ(status.text(), "");
    EXPECT_DOUBLE_EQ(cpdbl2.cpslen, redo.new_length) << redo.length;
    EXPECT_DOUBLE_EQ(cpdbl2.done_after, redo.new_end) << redo.length;
    EXPECT_DOUBLE_EQ(cpdbl1.step_ratio, redo.new_ratio) << redo.length;
    EXPECT_DOUBLE_EQ(cpdbl2.done_before, redo.done);
  }
  EXPECT_THAT(terminal(), HasSubstr("  (Redoing this step to change state more gradually.)\n"
                                    "  Have completed 0.89999998 of the approximate run so far.\n"
                                    "  Will have done 1.0000000 by the end of this (redone) step.\n"));
}

TEST_F(ComplementarityRuns, AnAcceptedStepIsFollowedByOneOfTheNominalLength) {
  zgpf1.nsteps = 4;
  cplog3.lengthen_step = true;
  cpdbl2 = {.cpslen = 0.05, .done_before = 0.2, .done_after = 0.25};
  zgcprs(options.complementarity, ewk, files, status);
  EXPECT_DOUBLE_EQ(cpdbl2.done_before, 0.25);
  EXPECT_DOUBLE_EQ(cpdbl2.cpslen, 0.25);
  EXPECT_DOUBLE_EQ(cpdbl2.done_after, 0.5);
  EXPECT_FALSE(cplog3.lengthen_step);

  // The last step ends exactly at 1, also when it comes within rounding of it.
  cpdbl2 = {.cpslen = 0.25, .done_before = 0.5, .done_after = 0.75};
  zgcprs(options.complementarity, ewk, files, status);
  EXPECT_DOUBLE_EQ(cpdbl2.done_after, 1.0);
  cpdbl2 = {.cpslen = 0.2, .done_before = 0.5999999, .done_after = 0.0};
  zgcprs(options.complementarity, ewk, files, status);
  EXPECT_DOUBLE_EQ(cpdbl2.cpslen, 1.0 - cpdbl2.done_before);
  EXPECT_DOUBLE_EQ(cpdbl2.done_after, 1.0);
  EXPECT_EQ(terminal(), "");
}

// When no accurate run follows, the updated data that a redone step wrote are dropped with the step: the
// file is closed and no longer the pass's file being written; otherwise it is left for the pass to close.
TEST_F(ComplementarityRuns, ARedoneFinalStepLetsGoOfTheFileBeingWritten) {
  for (const bool final_run : {true, false}) {
    for (const bool redo : {true, false}) {
      SCOPED_TRACE(testing::Message() << "final " << final_run << ", redo " << redo);
      cplog7.no_accurate_run = final_run;
      cplog2.redo_step = redo;
      cplog3.lengthen_step = false;
      cpdbl2 = {.cpslen = 0.5, .done_before = 0.5, .done_after = 1.0};
      cpdbl1.step_ratio = 0.5;
      files.wrun = new_unit("WRUN", status);
      const std::string name = concat("updated", final_run ? "f" : "", redo ? "r" : "", ".har");
      ASSERT_TRUE(opflpn(files.wrun, name, "new", "header", status)) << status.text();
      files.lfnowr = 1;
      zgcprs(options.complementarity, ewk, files, status);
      ASSERT_EQ(status.text(), "");
      const bool dropped = final_run && redo;
      EXPECT_EQ(files.lfnowr, dropped ? 0 : 1);
      EXPECT_EQ(connection(files.wrun) == nullptr, dropped);
      if (!dropped) clseq(files.wrun, "keep", status);
      free_unit(files.wrun, status);
      take_terminal();
    }
  }
}

// The accurate run of a subinterval gets its share of the simulation's shocks.
TEST_F(ComplementarityRuns, TheSubintervalGetsItsShareOfTheShocks) {
  dqinc1::allcvc(dqinc1::numcvc = 2, status);
  dqinc1::cvctp(1) = 'p';
  dqinc1::cvctp(2) = 'c';
  dqinc1::shcomp(1) = dqinc1::shcomp(2) = 1;
  dqinc5::allsh(4, status);
  zgun1.swkun = new_unit("SWKUN ", status);
  ASSERT_TRUE(opseq2(zgun1.swkun, "swk.wk", "new", "unformatted", 0, status));
  OutputRecord marker;
  marker.text("SHOC");
  ASSERT_EQ(marker.write(zgun1.swkun), iostat::ok);
  const std::vector<float> whole{10.0f, 4.0f};
  wr1r1b(zgun1.swkun, whole, 1, 2, status);

  zgcpsi({.done = 0.5, .length = 0.25, .end = 0.75}, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(dqinc5::tshock, 2);
  EXPECT_FLOAT_EQ(dqinc5::shock(1),
                  10.0f * 0.25f * 100.0f / 105.0f);  // of the level at the subinterval's start
  EXPECT_FLOAT_EQ(dqinc5::shock(2), 1.0f);

  dqinc1::cvctp(2) = 'x';
  zgcpsi({.done = 0.5, .length = 0.25, .end = 0.75}, status);
  EXPECT_EQ(status.text(), "E-Cannot shock this type of variable");
}

}  // namespace
}  // namespace yarv::test
