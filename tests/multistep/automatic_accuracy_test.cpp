#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/datafiles.h"
#include "frame/common/zgaal1.h"
#include "frame/common/zgaal2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "multistep/internal/subtotal_files.h"
#include "multistep/internal/xac_cut.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::DoubleNear;
using ::testing::FloatEq;

// Three calculations per subinterval, judged on the solution to 4 figures for 80 percent of the results.
class AutomaticAccuracy : public ResultsTest {
 protected:
  AutomaticAccuracy() {
    zgrcw1.automatic_accuracy = true;
    zgpf1.nmstsl = 3;
    zgpf1.ksint = 1;
    dqinc1::method = "gragg";
    settings.criterion = 's';
    settings.figures = 4;
    settings.percent = 80.0f;
    settings.minimum_subinterval_length = 0.01f;
    for (int i = 1; i <= kComponents; ++i) {
      dqinc5::pndsol(i) = 1.0f;
      dqinc5::endsol(i) = 2.0f;
    }
  }

  // Of 10 results, `good` agree to 5 figures and the others to 2.
  void solution_accuracy(int good) {
    subinterval_accuracy::by_figures.fill(0);
    subinterval_accuracy::by_figures[5] = good;
    subinterval_accuracy::by_figures[2] = 10 - good;
  }

  AccuracyVerdict judge(bool usable = true) {
    return zgacok(++attempt, usable, false, settings, forced, fractions, status);
  }

  static std::string file_text(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  AccuracySettings settings;
  ForcedRejections forced;
  SubintervalFractions fractions{.done = 0.0, .length = 0.5, .end = 0.5};
  int attempt = 0;
};

TEST_F(AutomaticAccuracy, AcceptsAndLengthensByTheMarginAndLogsTheSubinterval) {
  zgaal1.name = "run.aal";
  Status closing;
  clseq(open_unit("run.aal", "new"), "keep", closing);
  zgaal2.exists = true;
  fractions = {.done = 0.0, .length = 0.25, .end = 0.25};
  solution_accuracy(9);  // 90 percent: the length grows by 1 + 10/100
  const AccuracyVerdict verdict = judge();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(verdict.accepted);
  EXPECT_DOUBLE_EQ(fractions.done, 0.25);
  EXPECT_THAT(fractions.length, DoubleNear(0.275, 1e-7));
  EXPECT_THAT(fractions.end, DoubleNear(0.525, 1e-7));
  EXPECT_THAT(dqinc5::pndsol.slice(1, kComponents), ::testing::Each(FloatEq(2.0f)));
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr("Accuracy for subinterval 1 is sufficient - accuracy was 90.000000 percent."));
  EXPECT_THAT(out, HasSubstr("Increasing subinterval length from 0.25000000 to 0.27500001."));
  EXPECT_THAT(file_text("run.aal"), HasSubstr(" Subinterval 1. Completed 25.000000 percent. "));
}

// The AAL file is opened before the acceptance is announced: when it cannot be, the completion is not.
TEST_F(AutomaticAccuracy, AnAalFileThatCannotBeOpenedStopsBeforeTheCompletionIsAnnounced) {
  zgaal1.name = "no such directory/run.aal";
  zgaal2.exists = true;
  solution_accuracy(9);
  judge();
  EXPECT_EQ(status.text(), "E-Could not open AAL file");
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr("Accuracy for subinterval 1 is sufficient"));
  EXPECT_THAT(out, ::testing::Not(HasSubstr("Now have completed")));
}

// Bounded from both sides: a result counts as accurate when it agrees to exactly the figures asked, not one
// fewer, and the subinterval is accepted when exactly the percentage asked is accurate, not less. Ten results
// to 4 figures for 80 percent: each case gives the counts, by figures, of the solution and of the updated data.
TEST_F(AutomaticAccuracy, ResultsAtExactlyTheFiguresAskedCountAsAccurate) {
  using Counts = std::vector<std::pair<int, int>>;  // figures, number of results
  const struct {
    char criterion;
    Counts solution, data;
    bool accepted;
    std::string_view accuracy;
  } cases[] = {
      {'s', {{4, 10}}, {}, true, "100.00000"},
      {'s', {{3, 10}}, {}, false, "0.0000000"},
      {'s', {{4, 8}, {3, 2}}, {}, true, "80.000000"},
      {'s', {{6, 7}, {3, 3}}, {}, false, "70.000000"},
      {'s', {{4, 7}, {0, 3}}, {{3, 10}}, false, "70.000000"},
      {'d', {{3, 10}}, {{4, 10}}, true, "100.00000"},
      {'d', {{4, 10}}, {{4, 8}, {3, 2}}, true, "80.000000"},
      {'d', {{4, 10}}, {{3, 10}}, false, "0.0000000"},
      {'b', {{4, 10}}, {{4, 6}, {3, 4}}, true, "80.000000"},
      {'b', {{4, 10}}, {{4, 5}, {3, 5}}, false, "75.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.criterion << " " << c.accuracy);
    settings.criterion = c.criterion;
    subinterval_accuracy::by_figures.fill(0);
    updated_data_accuracy::all.by_figures.fill(0);
    for (const auto& [figures, count] : c.solution) subinterval_accuracy::by_figures[figures] = count;
    for (const auto& [figures, count] : c.data) updated_data_accuracy::all.by_figures[figures] = count;
    fractions = {.done = 0.0, .length = 0.25, .end = 0.25};
    EXPECT_EQ(judge().accepted, c.accepted);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_THAT(take_terminal(), HasSubstr(concat("accuracy was ", c.accuracy, " percent.")));
  }
}

TEST_F(AutomaticAccuracy, WithoutCountedResultsOrAtOneHundredPercentTheLengthStillGrows) {
  subinterval_accuracy::by_figures.fill(0);  // nothing counted: 100 percent
  settings.percent = 100.0f;
  fractions = {.done = 0.0, .length = 0.25, .end = 0.25};
  EXPECT_TRUE(judge().accepted);
  EXPECT_THAT(fractions.length, DoubleNear(0.25 * 1.02, 1e-7));
}

TEST_F(AutomaticAccuracy, RejectsShortensAndRestoresTheCumulativeResultsAndTheExtrapolationAccuracyFile) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  Routine routine("TEST", status);
  ASSERT_TRUE(write_line(zgun1.slxun, " Gragg's Method.", routine));
  ASSERT_TRUE(write_line(zgun1.slxun, " report of subinterval 1", routine));
  multistep::xac_cut::forget();
  zgpf1.ksint = 2;
  fractions = {.done = 0.5, .length = 0.5, .end = 1.0};
  multistep::xac_cut::note(zgun1.slxun);
  ASSERT_TRUE(write_line(zgun1.slxun, " ---> EXTRAPOLATION RESULTS for SUBINTERVAL number 2.", routine));
  ASSERT_TRUE(write_line(zgun1.slxun, " a long rejected report", routine));
  settings.percent = 90.0f;
  solution_accuracy(4);  // 40 percent: the larger of 0.5 / 2.5 and (40 / 90) * 0.5 / 1.5
  const AccuracyVerdict verdict = judge();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(verdict.accepted);
  EXPECT_FALSE(verdict.must_stop);
  EXPECT_DOUBLE_EQ(fractions.done, 0.5);
  EXPECT_THAT(fractions.length, DoubleNear(0.2, 1e-7));
  EXPECT_THAT(fractions.end, DoubleNear(0.7, 1e-7));
  EXPECT_THAT(dqinc5::endsol.slice(1, kComponents), ::testing::Each(FloatEq(1.0f)));
  EXPECT_THAT(take_terminal(), HasSubstr("Reducing subinterval length from 0.50000000 to 0.20000000."));
  Status closing;
  clseq(zgun1.slxun, "keep", closing);
  EXPECT_EQ(file_text("run.xac"), " Gragg's Method.\n report of subinterval 1\n"
                                  " [Next subinterval was redone. Subinterval length reduced to 0.20000000.]\n \n");
}

// With the subtotal work files in use the restart point is kept on them and in PNDSOL alike: an attempt of the
// next subinterval given up before its extrapolation (no usable results) rolls the cumulative solution back to
// the end of the accepted subinterval, not to its start.
TEST_F(AutomaticAccuracy, WithSubtotalWorkFilesARejectionRollsBackToTheAcceptedEnd) {
  zgun1.ensun = open_unit("run.en0", "new", "unformatted");
  zgun1.pnsun = open_unit("run.pn0", "new", "unformatted");
  zglg1.ens_open = zglg1.pns_open = true;
  const Routine routine("TEST", status);
  // The end of subinterval 1: the subtotal's cumulative result, then the total's, which ENDSOL holds.
  multistep::write_entry(zgun1.ensun, 1, std::nullopt, std::vector<float>(kComponents + 1, 7.0f), routine);
  multistep::write_entry(zgun1.ensun, 0, std::nullopt, std::vector<float>(kComponents + 1, 2.0f), routine);
  ASSERT_FALSE(status.failed()) << status.text();
  fractions = {.done = 0.0, .length = 0.25, .end = 0.25};
  solution_accuracy(9);
  ASSERT_TRUE(judge().accepted);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::pndsol.slice(1, kComponents), ::testing::Each(FloatEq(2.0f)));

  zgpf1.ksint = 2;
  dqinc5::endsol.fill(5.0f);  // what the attempt given up left
  const AccuracyVerdict verdict = judge(false);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(verdict.accepted);
  EXPECT_THAT(dqinc5::endsol.slice(1, kComponents), ::testing::Each(FloatEq(2.0f)));
  // PNSUN holds the accepted end of each column, marked with subinterval 1.
  qvrew(zgun1.pnsun, status);
  for (const auto& [number, value] : {std::pair{1, 7.0f}, std::pair{0, 2.0f}}) {
    const multistep::EntryKey key = multistep::read_entry_key(zgun1.pnsun, true, routine);
    std::vector<float> values(kComponents + 1);
    multistep::read_entry_values(zgun1.pnsun, values, multistep::kPnsunCountFailure, routine);
    EXPECT_EQ(key.number, number);
    EXPECT_EQ(key.subinterval, 1);
    EXPECT_THAT(std::span(values).first(kComponents), ::testing::Each(FloatEq(value)));
  }
  EXPECT_FALSE(status.failed()) << status.text();
}

TEST_F(AutomaticAccuracy, AtTheMinimumLengthStopsOrContinuesAsAsked) {
  fractions = {.done = 0.2, .length = 0.01, .end = 0.21};
  solution_accuracy(1);
  AccuracyVerdict verdict = judge();
  EXPECT_TRUE(verdict.must_stop);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_THAT(take_terminal(), HasSubstr("Stopping since this subinterval not ok yet it has"));
  dqinc5::allmv(kComponents + 1, status);
  zgcrmv(verdict, fractions, status);
  EXPECT_EQ(status.text(), "E-Insufficient accuracy");
  status.clear();
  settings.minimum_subinterval_fails = 'c';
  verdict = judge();
  EXPECT_TRUE(verdict.accepted);
  EXPECT_THAT(fractions.done, DoubleNear(0.21, 1e-9));
  EXPECT_THAT(fractions.length, DoubleNear(0.01, 1e-9));
  EXPECT_THAT(take_terminal(), HasSubstr("[Keeping subinterval length at"));
}

TEST_F(AutomaticAccuracy, TheLastSubintervalEndsTheSimulationExactly) {
  solution_accuracy(10);
  // The next length, 0.36, would pass the end.
  fractions = {.done = 0.5, .length = 0.3, .end = 0.8};
  EXPECT_TRUE(judge().accepted);
  EXPECT_DOUBLE_EQ(fractions.end, 1.0);
  EXPECT_THAT(fractions.length, DoubleNear(0.2, 1e-12));
  EXPECT_THAT(take_terminal(), HasSubstr("(hopefully the last subinterval)"));
  // A last subinterval that ends short of 1 only by rounding completes the simulation.
  fractions.end = 1.0 - 1e-9;
  EXPECT_TRUE(judge().accepted);
  EXPECT_EQ(fractions.done, 1.0);
  EXPECT_THAT(take_terminal(), HasSubstr("(Now have completed the whole simulation.)"));
}

// A next subinterval that ends at exactly 1 is the last as it stands: its length is kept, and it is announced
// only when it is longer than the one before.
TEST_F(AutomaticAccuracy, ANextSubintervalEndingAtExactlyOneKeepsItsLength) {
  struct Case {
    bool doubling;  // debug switch 55 with 50 percent asked: the length doubles
    double length;  // of the accepted subinterval, from done = 0
    int good;       // of 10 results
    std::string said;
  };
  for (const Case& c : {Case{false, 0.5, 8, ""}, Case{true, 1.0 / 3.0, 10, " Increasing subinterval length from "}}) {
    SCOPED_TRACE(c.length);
    zgdebg::debg(55) = c.doubling;
    settings.percent = c.doubling ? 50.0f : 80.0f;
    solution_accuracy(c.good);
    fractions = {.done = 0.0, .length = c.length, .end = c.length};
    const double next_length = c.doubling ? 2.0 * c.length : c.length;
    ASSERT_EQ(c.length + next_length, 1.0);
    EXPECT_TRUE(judge().accepted);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(fractions.done, c.length);
    EXPECT_EQ(fractions.end, 1.0);
    EXPECT_EQ(fractions.length, next_length);
    const std::string out = take_terminal();
    EXPECT_THAT(out, ::testing::Not(HasSubstr("hopefully the last subinterval")));
    if (c.said.empty()) {
      EXPECT_THAT(out, ::testing::Not(HasSubstr("subinterval length")));
    } else {
      EXPECT_THAT(out, HasSubstr(c.said));
    }
  }
}

TEST_F(AutomaticAccuracy, TheTestSwitchesForceOneRejectionEach) {
  solution_accuracy(10);
  forced.last_subinterval = true;
  fractions = {.done = 0.5, .length = 0.5, .end = 1.0};
  EXPECT_FALSE(judge().accepted);
  EXPECT_FALSE(forced.last_subinterval);
  EXPECT_THAT(take_terminal(), HasSubstr("(would have been the last) deemed"));
  fractions = {.done = 0.5, .length = 0.5, .end = 1.0};
  EXPECT_TRUE(judge().accepted);
  forced.subinterval = 1;
  fractions = {.done = 0.0, .length = 0.5, .end = 0.5};
  EXPECT_FALSE(judge().accepted);
  EXPECT_TRUE(forced.subinterval_fired);
  EXPECT_THAT(take_terminal(), HasSubstr("deemed not sufficiently accurate (command line)"));
}

// While -aaflsi= is given, -aaflsia= forces nothing, also after the subinterval rejection has been used up.
TEST_F(AutomaticAccuracy, TheAttemptSwitchYieldsToTheSubintervalSwitch) {
  solution_accuracy(10);
  forced.subinterval = 1;
  forced.attempt = 2;
  fractions = {.done = 0.0, .length = 0.5, .end = 0.5};
  EXPECT_FALSE(judge().accepted);
  fractions = {.done = 0.0, .length = 0.5, .end = 0.5};
  EXPECT_TRUE(judge().accepted);
  EXPECT_EQ(attempt, 2);
  EXPECT_THAT(take_terminal(), HasSubstr("Accuracy for subinterval 1 is sufficient"));
  // Without it, the second attempt is rejected.
  forced = {.attempt = 4};
  fractions = {.done = 0.0, .length = 0.5, .end = 0.5};
  EXPECT_TRUE(judge().accepted);
  fractions = {.done = 0.0, .length = 0.5, .end = 0.5};
  EXPECT_FALSE(judge().accepted);
  EXPECT_FALSE(forced.attempt);
}

// Forced on a subinterval twice as accurate as required, a rejection would lengthen the last subinterval past the
// end of the simulation; it is redone at what is left of it.
TEST_F(AutomaticAccuracy, AForcedRejectionOfTheLastSubintervalDoesNotReachPastTheEnd) {
  solution_accuracy(10);
  settings.percent = 50.0f;
  forced.last_subinterval = true;
  fractions = {.done = 0.5, .length = 0.5, .end = 1.0};
  const AccuracyVerdict verdict = judge();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(verdict.accepted);
  EXPECT_DOUBLE_EQ(fractions.done, 0.5);
  EXPECT_DOUBLE_EQ(fractions.length, 0.5);
  EXPECT_DOUBLE_EQ(fractions.end, 1.0);
  EXPECT_THAT(take_terminal(), ::testing::Not(HasSubstr("Reducing subinterval length")));
}

// The method "path" does one calculation and is judged by the caller: the subinterval grows by a fifth or is
// redone at 0.6 of its length, and neither the accuracy counts nor the result copies nor the report are touched.
TEST_F(AutomaticAccuracy, ThePathMethodTakesTheCallersVerdict) {
  struct Case {
    bool accepted;
    double length;  // of the attempt, from done = 0.2
    bool accepted_after;
    bool must_stop;
    double next_length;
    std::string said;
  };
  for (const Case& c : {Case{true, 0.25, true, false, 0.25 * 1.2000000476837158, "Increasing subinterval length"},
                        Case{true, 0.75, true, false, 0.05, "(hopefully the last subinterval)"},
                        Case{false, 0.25, false, false, 0.25 * 0.6000000238418579, "Reducing subinterval length"},
                        Case{false, 0.01, false, true, 0.01, "Stopping since this subinterval not ok"}}) {
    SCOPED_TRACE(c.said);
    dqinc1::method = "path";
    zgpf1.nmstsl = 1;
    zgun1.slxun = open_unit("path.xac", "new");
    zglg1.xac_open = true;
    Routine routine("TEST", status);
    ASSERT_TRUE(write_line(zgun1.slxun, " ---> EXTRAPOLATION RESULTS for SUBINTERVAL number 1.", routine));
    solution_accuracy(0);  // would be rejected if it were measured
    fractions = {.done = 0.2, .length = c.length, .end = 0.2 + c.length};
    const AccuracyVerdict verdict = zgacok(1, true, c.accepted, settings, forced, fractions, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(verdict.accepted, c.accepted_after);
    EXPECT_EQ(verdict.must_stop, c.must_stop);
    EXPECT_THAT(fractions.length, DoubleNear(c.next_length, 1e-12));
    EXPECT_THAT(fractions.done, DoubleNear(c.accepted ? 0.2 + c.length : 0.2, 1e-12));
    EXPECT_THAT(dqinc5::pndsol.slice(1, kComponents), ::testing::Each(FloatEq(1.0f)));
    EXPECT_THAT(dqinc5::endsol.slice(1, kComponents), ::testing::Each(FloatEq(2.0f)));
    const std::string out = take_terminal();
    EXPECT_THAT(out, HasSubstr(c.said));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("accuracy was")));
    Status closing;
    clseq(zgun1.slxun, "keep", closing);
    zglg1.xac_open = false;
    EXPECT_EQ(file_text("path.xac"), " ---> EXTRAPOLATION RESULTS for SUBINTERVAL number 1.\n");
  }
}

TEST_F(AutomaticAccuracy, RefusesSettingsItCannotJudgeBy) {
  struct Case {
    int calculations;
    float percent;
    float minimum;
    std::string reason;
  };
  for (const Case& c : {Case{2, 80.0f, 0.01f, "E-Automatic accuracy needs 3 multi-step calculations"},
                        Case{3, std::numeric_limits<float>::quiet_NaN(), 0.01f, "E-Unexpected Accuracy percent"},
                        Case{3, 101.0f, 0.01f, "E-Unexpected Accuracy percent"},
                        Case{3, 80.0f, std::numeric_limits<float>::infinity(), "E-Unexpected Min subinterval length"},
                        Case{3, 80.0f, -1.0f, "E-Unexpected Min subinterval length"}}) {
    Status result;
    zgpf1.nmstsl = c.calculations;
    settings.percent = c.percent;
    settings.minimum_subinterval_length = c.minimum;
    const SubintervalFractions before = fractions;
    zgacok(1, true, false, settings, forced, fractions, result);
    EXPECT_EQ(result.text(), c.reason);
    EXPECT_EQ(fractions.done, before.done);
  }
}

// The messages, the names of the AAL file and the line written to it are made on the heap: memory refused for
// any of them ends the decision as this routine's allocation failure, traced last under its name, and nothing
// escapes from the call. An AAL file that was opened is closed again, keeping the lines it had.
TEST_F(AutomaticAccuracy, MemoryRefusedToTheDecisionIsItsAllocationFailure) {
  struct Case {
    const char* what;
    int good;  // of 10 results
    SubintervalFractions fractions;
  };
  const auto lowest_free_unit = [] {
    Status probing;
    const int unit = new_unit("probe", probing);
    free_unit(unit, probing);
    return unit;
  };
  const int free_before = lowest_free_unit();
  for (const Case& c : {Case{"accepted", 9, {.done = 0.0, .length = 0.25, .end = 0.25}},
                        Case{"accepted last", 9, {.done = 0.75, .length = 0.25, .end = 1.0}},
                        Case{"rejected", 1, {.done = 0.0, .length = 0.25, .end = 0.25}},
                        Case{"stopped", 1, {.done = 0.2, .length = 0.01, .end = 0.21}}}) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      zgaal1.name = "run.aal";
      write_file("run.aal", " Subinterval 0.\n");
      zgaal2.exists = true;
      fractions = c.fractions;
      solution_accuracy(c.good);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { judge(); });
      const std::string told = take_terminal();
      if (!refusal.used) {
        EXPECT_FALSE(status.failed()) << told;
        continue;
      }
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed()) << told;
      const std::vector<std::string> traced = traced_routines(told);
      ASSERT_FALSE(traced.empty()) << told;
      EXPECT_EQ(traced.back(), "ZGACOK") << told;
      EXPECT_THAT(file_text("run.aal"), ::testing::StartsWith(" Subinterval 0.\n"));
      EXPECT_EQ(lowest_free_unit(), free_before) << told;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
