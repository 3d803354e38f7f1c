#include <cfenv>
#include <sstream>

#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgun1.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/subtotal_files.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Pointwise;

// Subintervals of one to three calculations with one subtotal, the subtotal work files and the CND Work file.
class SubintervalExtrapolation : public ResultsTest {
 protected:
  SubintervalExtrapolation() {
    zgun1.ensun = open_unit("ensun", "new", "unformatted");
    zgun1.pnsun = open_unit("pnsun", "new", "unformatted");
    zglg1.ens_open = zglg1.pns_open = true;
    zgmemwf::cndwkfil = "run.cdk";
    // All components are retained; of "pc" only its second component is reported.
    const multistep::PointerList all{{2, 1, 0, 1}, {}};
    const multistep::PointerList xac{{1, 1, 0, 1}, {2}};
    multistep::write_cnd_file(all, &xac, Routine("TEST", status));
    dqinc5::tcnlst = 0;
    dqinc5::tsxlst = 1;
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void calculations(std::string_view method, std::vector<int> steps) {
    dqinc1::method = method;
    zgpf1.nmstsl = static_cast<int>(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) dqinc5::mstsl(static_cast<int>(k + 1)) = steps[k];
  }

  // Every calculation of the subinterval leaves limit + 8/s for the column.
  void results(int column, const std::vector<float>& limits) {
    for (int k = 1; k <= zgpf1.nmstsl; ++k) {
      const double s = dqinc1::method == "euler" ? dqinc5::mstsl(k) : dqinc5::mstsl(k) * dqinc5::mstsl(k);
      for (int i = 1; i <= kComponents; ++i) {
        dqinc5::mstsol(i, column, k) = static_cast<float>(limits[i - 1] + (zgpf1.nmstsl == 1 ? 0.0 : 8.0 / s));
      }
    }
  }

  // The first subinterval's Euler 2 and 4 steps, without subtotals or their work files, ready to extrapolate.
  void first_subinterval_without_subtotals() {
    calculations("euler", {2, 4});
    zglg1.ens_open = zglg1.pns_open = false;
    dqinc5::nsubto = 0;
    zgpf1.ksint = 1;
    zgpf1.kmstsl = 3;
    dqinc1::isextp = true;
    results(1, {1.0f, 1.0f, 1.0f, 1.0f});
  }

  // Its extrapolation, with the given count of XAC-retained components.
  void extrapolate_first_with_retained(int tsxlst) {
    first_subinterval_without_subtotals();
    dqinc5::tsxlst = tsxlst;
    zgpext(1, context, setup, status);
  }

  // The extra pass of subinterval ksint: its copy of the previous results, then the columns, total last.
  void extrapolate(int ksint, const std::vector<float>& total, const std::vector<float>& subtotal) {
    zgpf1.ksint = ksint;
    dqinc1::isextp = zgpf1.nmstsl > 1;
    zgpf1.kmstsl = zgpf1.nmstsl + 1;
    results(1, total);
    results(2, subtotal);
    zgceps(status);
    zgpext(2, context, setup, status);
    const std::vector<float> cumulative_subtotal = cumulative();
    zgpext(1, context, setup, status);
    cumulative_subtotals.push_back(cumulative_subtotal);
    EXPECT_FALSE(status.failed()) << status.text();
  }

  std::vector<float> cumulative() const {
    std::vector<float> values;
    for (int i = 1; i <= kComponents; ++i) values.push_back(dqinc5::endsol(i));
    return values;
  }

  // The entries of ENSUN, in their order.
  std::vector<std::pair<int, std::vector<float>>> ensun_entries() {
    std::vector<std::pair<int, std::vector<float>>> entries;
    qvrew(zgun1.ensun, status);
    for (int entry = 1; entry <= 2; ++entry) {
      const multistep::EntryKey key = multistep::read_entry_key(zgun1.ensun, false, Routine("TEST", status));
      std::vector<float> values(kComponents + 1);
      multistep::read_entry_values(zgun1.ensun, values, multistep::kEnsunCountFailure, Routine("TEST", status));
      values.pop_back();
      entries.emplace_back(key.number, values);
    }
    return entries;
  }

  SimulationSetup setup;
  std::vector<std::vector<float>> cumulative_subtotals;
};

TEST_F(SubintervalExtrapolation, GraggResultsCompoundOverSubintervals) {
  calculations("gragg", {2, 4, 6});
  extrapolate(1, {10.0f, 20.0f, 3.0f, 7.0f}, {4.0f, 5.0f, 1.0f, 2.0f});
  EXPECT_THAT(cumulative(), Pointwise(FloatNear(1e-4f), {10.0f, 20.0f, 3.0f, 7.0f}));
  EXPECT_THAT(cumulative_subtotals[0], Pointwise(FloatNear(1e-4f), {4.0f, 5.0f, 1.0f, 2.0f}));

  extrapolate(2, {10.0f, 10.0f, 3.0f, 9.0f}, {5.0f, 5.0f, 1.0f, 3.0f});
  // Total: 10 + 10 + 10·10/100 = 21, 20 + 10 + 20·10/100 = 32, 3 + 3, copied 9.
  EXPECT_THAT(cumulative(), Pointwise(FloatNear(1e-4f), {21.0f, 32.0f, 6.0f, 9.0f}));
  // A subtotal compounds with the total's previous result: 4 + 5 + 10·5/100, 5 + 5 + 20·5/100.
  EXPECT_THAT(cumulative_subtotals[1], Pointwise(FloatNear(1e-4f), {9.5f, 11.0f, 2.0f, 3.0f}));
  // The total is the sum of the subtotal and what the other shocks did, for changes.
  const auto entries = ensun_entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 1);
  EXPECT_THAT(entries[0].second, Pointwise(FloatNear(1e-4f), cumulative_subtotals[1]));
  EXPECT_EQ(entries[1].first, 0);
  EXPECT_THAT(entries[1].second, Pointwise(FloatNear(1e-4f), cumulative()));
}

// Automatic accuracy may redo a subinterval: its extrapolation pass starts both work files afresh.
TEST_F(SubintervalExtrapolation, ARedoneSubintervalRewritesTheSubtotalFiles) {
  calculations("euler", {2, 4});
  extrapolate(1, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  extrapolate(2, {2.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  cplog4.automatic_accuracy = true;  // PNSUN keeps the start of subinterval 2
  extrapolate(2, {4.0f, 4.0f, 4.0f, 4.0f}, {2.0f, 2.0f, 2.0f, 2.0f});
  // From subinterval 1 (1 each): 1 + 4 + 1·4/100 = 5.04 for the total, 1 + 2 + 1·2/100 = 3.02 for the subtotal.
  const auto entries = ensun_entries();
  EXPECT_THAT(entries[0].second, Pointwise(FloatNear(1e-4f), {3.02f, 3.02f, 3.0f, 2.0f}));
  EXPECT_THAT(entries[1].second, Pointwise(FloatNear(1e-4f), {5.04f, 5.04f, 5.0f, 4.0f}));
}

TEST_F(SubintervalExtrapolation, OneCalculationCompoundsEverySubinterval) {
  calculations("euler", {4});
  extrapolate(1, {10.0f, 10.0f, 3.0f, 7.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  extrapolate(2, {10.0f, 10.0f, 3.0f, 8.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  extrapolate(3, {10.0f, 10.0f, 3.0f, 9.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_THAT(cumulative(), Pointwise(FloatNear(1e-4f), {33.1f, 33.1f, 9.0f, 9.0f}));
  // 1 + 1 + 10·1/100 = 2.1; 2.1 + 1 + 21·1/100 = 3.31.
  EXPECT_THAT(cumulative_subtotals[2], Pointwise(FloatNear(1e-4f), {3.31f, 3.31f, 3.0f, 1.0f}));
  EXPECT_THAT(take_terminal(), Not(HasSubstr("Extrapolating")));
}

TEST_F(SubintervalExtrapolation, WithoutSubtotalFilesOnlyTheTotalCompoundsWithItself) {
  zglg1.ens_open = zglg1.pns_open = false;
  dqinc5::nsubto = 0;
  calculations("euler", {2, 4});
  zgpf1.kmstsl = 3;
  dqinc1::isextp = true;
  for (int ksint = 1; ksint <= 2; ++ksint) {
    zgpf1.ksint = ksint;
    results(1, {10.0f, 10.0f, 3.0f, 7.0f});
    zgpext(1, context, setup, status);
  }
  EXPECT_THAT(cumulative(), Pointwise(FloatNear(1e-4f), {21.0f, 21.0f, 6.0f, 7.0f}));
  EXPECT_FALSE(status.failed()) << status.text();
}

TEST_F(SubintervalExtrapolation, ThreeCalculationsReportTheirConvergence) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  calculations("euler", {2, 4, 6});
  extrapolate(1, {10.0f, 20.0f, 3.0f, 7.0f}, {4.0f, 5.0f, 1.0f, 2.0f});
  clseq(zgun1.slxun, "keep", status);
  const std::string xac = read_file("run.xac");
  EXPECT_THAT(xac, HasSubstr("  Euler's Method.\n"));
  EXPECT_THAT(xac, HasSubstr("   XMA      Three extrapolations equal to machine accuracy"));
  EXPECT_THAT(xac, HasSubstr("  ---> EXTRAPOLATION RESULTS.\n"));
  EXPECT_THAT(xac, HasSubstr("  -->  Variable pc(REG) label of pc\n"));
  // Only the second component of "pc" is reported, with its levels figures.
  EXPECT_THAT(xac, Not(HasSubstr("    14.0000")));
  EXPECT_THAT(xac, HasSubstr(" L6\n"));
  EXPECT_THAT(xac, HasSubstr("SUMMARY OF CONVERGENCE RESULTS"));
  // The note on what the summary covers follows it on the file as on the terminal.
  EXPECT_THAT(xac, HasSubstr("accurate to 6 figures.\n \n (The summary above covers the XAC-retained variables.)\n"));
  EXPECT_EQ(subinterval_accuracy::by_code[3], 3);
  EXPECT_EQ(subinterval_accuracy::by_figures[6], 3);
  EXPECT_EQ(zglg1.xac_complete, true);
  EXPECT_EQ(qvaccsum::varaccsumtype, '1');
  EXPECT_THAT(take_terminal(), HasSubstr("3 results are judged accurate to 6 figures."));
}

// The report holds the required figures of agreement within 0 and the figures of the machine, for the run.
TEST_F(SubintervalExtrapolation, TheReportKeepsTheRequiredFiguresWithinThoseOfTheMachine) {
  const int machf = qvbnf1("machf", status);
  const struct {
    int required, kept;
  } cases[] = {{machf + 4, machf}, {-3, 0}, {1, 1}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.required);
    calculations("euler", {2, 4, 6});
    dqinc1::reqf = each.required;
    extrapolate(1, {10.0f, 20.0f, 3.0f, 7.0f}, {4.0f, 5.0f, 1.0f, 2.0f});
    EXPECT_EQ(dqinc1::reqf, each.kept);
  }
}

// A result judged to be zero has no figures on its line, which still fills the 96 characters of the others.
TEST_F(SubintervalExtrapolation, LinesOfResultsJudgedZeroKeepTheirWidth) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  calculations("euler", {2, 4, 6});
  zgpf1.ksint = 1;
  zgpf1.kmstsl = 4;
  dqinc1::isextp = true;
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= kComponents; ++i) {
      dqinc5::mstsol(i, 1, k) = 1.0e-10f * static_cast<float>(k * i);
      dqinc5::mstsol(i, 2, k) = 0.0f;
    }
  }
  zgceps(status);
  zgpext(2, context, setup, status);
  zgpext(1, context, setup, status);
  clseq(zgun1.slxun, "keep", status);
  ASSERT_FALSE(status.failed()) << status.text();
  std::vector<std::string> zero_lines;
  std::istringstream lines(read_file("run.xac"));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 93 && line.substr(91, 3) == "C0 ") zero_lines.push_back(line);
  }
  // The second component of "pc", with its levels figures, then "ch" and "cp".
  ASSERT_EQ(zero_lines.size(), 3u);
  EXPECT_EQ(zero_lines[0].substr(91), "C0    L6");
  for (std::size_t k = 1; k < zero_lines.size(); ++k) EXPECT_EQ(zero_lines[k].substr(91), "C0   ");
}

// Over more than one subinterval each retained component of the total keeps its accuracy record: the figures
// and the code of the previous subinterval beside the least figures and the combined code so far.
TEST_F(SubintervalExtrapolation, RetainedComponentsKeepTheirAccuracyOverSubintervals) {
  dqinc5::allfga(kComponents, status);
  dqinc5::allmv(kComponents, status);
  const FixedText<6> untouched = dqinc5::vnfga(1);
  zgpf1.nsubint = 2;
  calculations("euler", {2, 4, 6});
  // Subinterval 1: every retained component converges to machine accuracy (code 3, 6 figures, 6 levels figures).
  extrapolate(1, {10.0f, 20.0f, 3.0f, 7.0f}, {4.0f, 5.0f, 1.0f, 2.0f});
  for (int i = 2; i <= kComponents; ++i) EXPECT_EQ(dqinc5::vnfga(i).view(), "666633") << i;
  // Subinterval 2: results judged zero (code 5, no figures); machine accuracy then zero combine into code 7.
  zgpf1.ksint = 2;
  zgpf1.kmstsl = 4;
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= kComponents; ++i) {
      dqinc5::mstsol(i, 1, k) = 1.0e-10f * static_cast<float>(k * i);
      dqinc5::mstsol(i, 2, k) = 0.0f;
    }
  }
  zgceps(status);
  zgpext(2, context, setup, status);
  zgpext(1, context, setup, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int i = 2; i <= kComponents; ++i) {
    const std::string record = dqinc5::vnfga(i).str();
    EXPECT_EQ(record.substr(0, 3), "666") << i;
    EXPECT_EQ(record.substr(4, 2), "37") << i;
  }
  // The first component of "pc" is not retained.
  EXPECT_EQ(dqinc5::vnfga(1).view(), untouched.view());
  // No component oscillated into divergence.
  for (int i = 1; i <= kComponents; ++i) EXPECT_NE(dqinc5::mvxtpc(i), 'b') << i;
}

// The XAC-retained list is read into the room of TSXLST entries: a longer list on the CND Work file is refused by
// the reader of the list, before its entries are counted.
TEST_F(SubintervalExtrapolation, AnXacRetainedListLongerThanItsRoomIsRefusedByItsReader) {
  // The first variable takes three of the four components, two of them reported.
  dqinc1::bvcncp(1) = 3;
  dqinc1::bvcncp(2) = 0;
  const multistep::PointerList all{{3, 0, 0, 1}, {}};
  const multistep::PointerList xac{{2, 0, 0, 1}, {1, 3}};
  multistep::write_cnd_file(all, &xac, Routine("TEST", status));
  ASSERT_FALSE(status.failed()) << status.text();
  extrapolate_first_with_retained(1);
  EXPECT_EQ(status.text(), "E-INSUFFICIENT MEMORY TO READ DATA");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("vector in\n         memory of total size 1,"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: RPTRD)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPEXT)"));
}

TEST_F(SubintervalExtrapolation, AnXacRetainedListOfAnotherLengthIsRefused) {
  extrapolate_first_with_retained(2);
  EXPECT_EQ(status.text(), "E-FoudnTSXLSTValue problem");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPEXT)\n   (E-FoudnTSXLSTValue problem)"));
  EXPECT_THAT(shown, Not(HasSubstr("RDCNDL")));
  EXPECT_THAT(shown, Not(HasSubstr("entries differ")));
}

// The subinterval's result of a column needs a vector of every column of the model; when there is no memory for
// it, the extrapolation reports its own allocation failure and the cumulative result stays as it was.
TEST_F(SubintervalExtrapolation, NoMemoryForTheSubintervalsResultIsItsAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  first_subinterval_without_subtotals();
  const std::vector<float> before = cumulative();
  take_terminal();
  const int columns = dqinc5::mbncol;
  dqinc5::mbncol = 1 << 29;  // 2 GiB of results, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgpext(1, context, setup, status);
  }
  dqinc5::mbncol = columns;
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPEXT)\n   (E-Insufficient memory)"));
  EXPECT_EQ(cumulative(), before);
}

// The extrapolation of a column makes its texts, its lines on the Extrapolation Accuracy file and the names in
// its reports of arithmetic problems on the heap: whichever of those allocations is refused, in the report of a
// sound column or in the combination of one whose cumulative result overflows, it is a failure traced through
// ZGPEXT (and through the report or the combination when it came from there), never an exception out of it.
TEST_F(SubintervalExtrapolation, ALackOfMemoryAnywhereInAColumnsExtrapolationIsItsOwnFailure) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  zglg1.ens_open = zglg1.pns_open = false;
  dqinc5::nsubto = 0;
  zgpf1.nsubint = 2;
  calculations("euler", {2, 4, 6});
  const struct {
    std::string_view what;
    float change, cumulative_change;  // the subinterval's and the cumulative result of "ch"
    std::string_view trace;
  } cases[] = {{"a sound column", 3.0f, 1.0f, "(ERROR RETURN FROM ROUTINE: ZGEXSL)"},
               {"an overflowing combination", 2e38f, 3e38f, "(ERROR RETURN FROM ROUTINE: ZGCBS2)"}};
  for (const auto& c : cases) {
    int refused = 0;
    bool traced_inside = false;
    for (std::size_t size = 1; size <= 2048; ++size) {
      SCOPED_TRACE(concat(c.what, ", refused size ", std::to_string(size)));
      status.clear();
      zgpf1.ksint = 2;
      zgpf1.kmstsl = 4;
      dqinc1::isextp = true;
      results(1, {10.0f, 20.0f, c.change, 7.0f});
      for (int i = 1; i <= kComponents; ++i) dqinc5::endsol(i) = i == 3 ? c.cumulative_change : 1.0f;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgpext(1, context, setup, status); });
      std::feclearexcept(FE_ALL_EXCEPT);
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPEXT)"), 1);
      if (shown.find(c.trace) != std::string::npos) traced_inside = true;
    }
    EXPECT_GT(refused, 0) << c.what;
    EXPECT_TRUE(traced_inside) << c.what;
  }
}

TEST_F(SubintervalExtrapolation, StepsAreListedForTheReportedComponents) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  context.kpass = 2;
  context.npass = 3;
  zgpf1.kmstsl = 1;
  for (int i = 1; i <= kComponents; ++i) {
    dqinc5::fulsol(i) = 0.5f * i;
    dqinc5::mstsol(i, 1, 1) = 10.0f * i;
    dqinc5::mstsol(i, 2, 1) = 100.0f * i;
  }
  zgesl(2, context, status);
  zgesl(1, context, status);
  clseq(zgun1.slxun, "keep", status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string listing = read_file("run.xac");
  EXPECT_THAT(listing, HasSubstr("  ------> KSTEP =   2 NSTEP =   3 SUBTOTAL =   1\n"));
  EXPECT_THAT(listing, HasSubstr("  FULSOL\n   --> variable 'pc'\n          2      1.00000    \n"));
  EXPECT_THAT(listing, HasSubstr("   --> variable 'ch'\n     1.50000    \n"));
  // Only component 2 of pc is reported: its total and its subtotal.
  EXPECT_THAT(listing, HasSubstr("  MSTSOL\n\n  ------> KSTEP =   2 NSTEP =   3\n   --> variable 'pc'\n          2      20.0000          200.000    \n"));
  EXPECT_THAT(listing, Not(HasSubstr("variable 'empty'")));
}

// The components listed must be those of the results: when they number other than MBNCOL - 1 the listing fails
// after it has shown both counts, as an error of the listing itself.
TEST_F(SubintervalExtrapolation, AStepListingOfOtherComponentsThanTheResultsFails) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  const int counted = dqinc5::mbncol - 1;
  dqinc5::mbncol += 1;
  take_terminal();
  zgesl(1, context, status);
  dqinc5::mbncol -= 1;
  EXPECT_EQ(status.text(), "E-Expect N1=MBNCOL-1 [1]");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  const std::string shown = take_terminal();
  const std::string counts = "N1=" + std::to_string(counted) + ", MBNCOL=" + std::to_string(counted + 2);
  const std::size_t shown_counts = shown.find(counts);
  ASSERT_NE(shown_counts, std::string::npos) << shown;
  const std::size_t trace = shown.find("(ERROR RETURN FROM ROUTINE: ZGESL)\n   (E-Expect N1=MBNCOL-1 [1])");
  ASSERT_NE(trace, std::string::npos) << shown;
  EXPECT_LT(shown_counts, trace);
}

// The lines of the listing are made on the heap: memory refused for one of them (here the step line, which grows
// to room for 60 characters as its pieces are joined) is the routine's allocation failure, with its trace, and
// nothing escapes from the call.
TEST_F(SubintervalExtrapolation, AStepListingWithoutMemoryForItsLinesFailsWithItsTrace) {
  zgun1.slxun = open_unit("run.xac", "new");
  zglg1.xac_open = true;
  context.kpass = 2;
  context.npass = 3;
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(61, [&] { zgesl(2, context, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGESL)"), 1);
}

// After the approximate run of a simulation with complementarities its subtotals are kept, compounded.
TEST_F(SubintervalExtrapolation, SubtotalsOfAnApproximateRunAreKept) {
  calculations("euler", {4});
  extrapolate(1, {10.0f, 10.0f, 3.0f, 7.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  zgpf1.ksint = 2;
  dqinc1::isextp = false;
  results(2, {2.0f, 2.0f, 2.0f, 2.0f});
  zgceps(status);
  zgpext_subtotals(2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  // 1 + 2 + 10·2/100 = 3.2, also as the running result of the column.
  EXPECT_THAT(cumulative(), Pointwise(FloatNear(1e-4f), {3.2f, 3.2f, 3.0f, 2.0f}));
  EXPECT_FLOAT_EQ(dqinc5::mstsol(1, 2, 1), 3.2f);
  // In an extrapolating pass they are not the approximate run's: a call then is a fault of the program.
  ASSERT_FALSE(qvbas1::qvinternalerroroccurred);
  dqinc1::isextp = true;
  zgpext_subtotals(2, status);
  EXPECT_EQ(status.text(), "E-Do not expect ISEXPT to be true");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// The refusal of a call in an extrapolating pass makes its report on the heap: whichever of its allocations is
// refused, the call still fails, traced under its name, never by an exception out of it.
TEST_F(SubintervalExtrapolation, TheRefusalOfAnExtrapolatingPassIsItsOwnFailureWithoutMemoryForItsReport) {
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    dqinc1::isextp = true;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgpext_subtotals(2, status); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPEXT)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

// The subtotals after an approximate run go to ENSUN, which must be open; that is tested once the column has
// been compounded, so that a fault of PNSUN, read before, is the one reported.
TEST_F(SubintervalExtrapolation, SubtotalsOfAnApproximateRunNeedEnsunAfterTheirCompounding) {
  struct Case {
    int ksint;  // of the call, after PNSUN was copied for subinterval 2
    std::string_view failure;
  };
  for (const Case& c : {Case{2, "E-Expect ENSOP true"}, Case{3, "E-Unexpected SubIntRead (PNSUN)"}}) {
    SCOPED_TRACE(c.failure);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    zglg1.ens_open = true;
    calculations("euler", {4});
    extrapolate(1, {10.0f, 10.0f, 3.0f, 7.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    zgpf1.ksint = 2;
    dqinc1::isextp = false;
    results(2, {2.0f, 2.0f, 2.0f, 2.0f});
    zgceps(status);
    ASSERT_FALSE(status.failed()) << status.text();
    zglg1.ens_open = false;
    zgpf1.ksint = c.ksint;
    zgpext_subtotals(2, status);
    EXPECT_EQ(status.text(), c.failure);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPEXT)"));
  }
}

TEST_F(SubintervalExtrapolation, PnsunOfAnotherSubintervalIsRefused) {
  calculations("euler", {2, 4});
  extrapolate(1, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  // Subinterval 3 finds the copy of subinterval 1 on PNSUN.
  zgpf1.ksint = 3;
  zgpext(2, context, setup, status);
  EXPECT_EQ(status.text(), "E-Unexpected SubIntRead (PNSUN)");
}

// PNSUN must hold the entries of subtotal 1 and the total, in that order, of the subinterval before this one;
// anything else is a fault of the program (the box and exit code 4).
TEST_F(SubintervalExtrapolation, PnsunOfAnotherSubtotalOrSubintervalIsAnInternalError) {
  struct Case {
    std::array<int, 2> numbers;
    int subinterval;
    std::string_view failure;
  };
  for (const Case& c : {Case{{0, 1}, 1, "E-Unexepcted SubtNoRead (PNSUN)"},
                        Case{{1, 1}, 1, "E-Unexepcted SubtNoRead (PNSUN)"},
                        Case{{1, 0}, 2, "E-Unexpected SubIntRead (PNSUN)"}}) {
    qvbas1::qvinternalerroroccurred = false;
    calculations("euler", {2, 4});
    std::vector<float> values(kComponents + 1);
    qvrew(zgun1.pnsun, status);
    for (const int number : c.numbers) {
      multistep::write_entry(zgun1.pnsun, number, c.subinterval, values, Routine("TEST", status));
    }
    ASSERT_FALSE(status.failed()) << status.text();
    zgpf1.ksint = 2;
    zgpf1.kmstsl = 3;
    dqinc1::isextp = true;
    results(1, {1.0f, 1.0f, 1.0f, 1.0f});
    results(2, {1.0f, 1.0f, 1.0f, 1.0f});
    zgpext(2, context, setup, status);
    EXPECT_EQ(status.text(), c.failure) << c.numbers[0] << " " << c.numbers[1] << " " << c.subinterval;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << c.failure;
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPEXT)"));
    status.clear();
  }
}

// An entry with another number of values than the results vector: each reader names its file.
TEST_F(SubintervalExtrapolation, AnEntryOfTheWrongLengthIsRefused) {
  calculations("euler", {2, 4});
  dqinc5::tbcol = kComponents - 1;
  std::vector<float> values(kComponents + 1);
  for (const int number : {1, 0}) multistep::write_entry(zgun1.ensun, number, std::nullopt, values, Routine("TEST", status));
  ASSERT_FALSE(status.failed()) << status.text();
  dqinc5::tbcol = kComponents;
  zgpf1.ksint = 2;
  zgceps(status);
  EXPECT_EQ(status.text(), "E-Expect TBCOL values on ENSUN");
  // The entries are read by the copy routine itself: its trace line is the only one after the readers'.
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCEPS)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("RDSBT")));
  status.clear();
  take_terminal();
  dqinc5::tbcol = kComponents - 1;
  qvrew(zgun1.pnsun, status);
  for (const int number : {1, 0}) multistep::write_entry(zgun1.pnsun, number, 1, values, Routine("TEST", status));
  ASSERT_FALSE(status.failed()) << status.text();
  dqinc5::tbcol = kComponents;
  dqinc1::isextp = true;
  zgpf1.kmstsl = 3;
  zgpext(2, context, setup, status);
  EXPECT_EQ(status.text(), "E-N1/TBCOL problem");
}

// PNSUN holds an entry for each subtotal and one for the total (number 0), each marked with the last subinterval
// it includes: zeros marked 0 from the first subinterval on, the results of ENSUN marked 2 at the third.
TEST_F(SubintervalExtrapolation, PnsunEntriesAreMarkedWithTheSubintervalBefore) {
  struct Entry {
    int number, subinterval;
    std::vector<float> values;
  };
  const auto pnsun_entries = [&](int count) {
    std::vector<Entry> entries;
    qvrew(zgun1.pnsun, status);
    for (int k = 0; k < count; ++k) {
      const multistep::EntryKey key = multistep::read_entry_key(zgun1.pnsun, true, Routine("TEST", status));
      std::vector<float> values(kComponents + 1);
      multistep::read_entry_values(zgun1.pnsun, values, multistep::kPnsunCountFailure, Routine("TEST", status));
      values.pop_back();
      entries.push_back({key.number, key.subinterval, values});
    }
    return entries;
  };
  const std::vector<float> zeros(kComponents, 0.0f);
  for (const int subtotals : {1, 0}) {
    SCOPED_TRACE(subtotals);
    dqinc5::nsubto = subtotals;
    zgpf1.ksint = 1;
    zgceps(status);
    std::vector<Entry> entries = pnsun_entries(subtotals + 1);
    ASSERT_FALSE(status.failed()) << status.text();
    for (std::size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(entries[k].number, k + 1 < entries.size() ? static_cast<int>(k) + 1 : 0);
      EXPECT_EQ(entries[k].subinterval, 0);
      EXPECT_EQ(entries[k].values, zeros);
    }
    qvrew(zgun1.ensun, status);
    for (int number = 1; number <= subtotals + 1; ++number) {
      const std::vector<float> values(kComponents + 1, static_cast<float>(number));
      multistep::write_entry(zgun1.ensun, number <= subtotals ? number : 0, std::nullopt, values,
                             Routine("TEST", status));
    }
    zgpf1.ksint = 3;
    zgceps(status);
    entries = pnsun_entries(subtotals + 1);
    ASSERT_FALSE(status.failed()) << status.text();
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const int number = static_cast<int>(k) + 1;
      EXPECT_EQ(entries[k].number, number <= subtotals ? number : 0);
      EXPECT_EQ(entries[k].subinterval, 2);
      EXPECT_EQ(entries[k].values, std::vector<float>(kComponents, static_cast<float>(number)));
    }
  }
}

// The copy to PNSUN moves each entry through a vector of every column: no memory for it is the copy's own
// allocation failure, with its trace, at the first subinterval, at a later one and at the keeping of a
// restart point alike.
TEST_F(SubintervalExtrapolation, NoMemoryForTheCopiedEntriesIsTheCopysOwnFailure) {
  calculations("euler", {2, 4});
  const std::size_t bytes = static_cast<std::size_t>(std::max(dqinc5::mbncol, dqinc5::tbcol + 1)) * sizeof(float);
  const struct {
    int ksint;
    void (*copy)(Status&);
  } cases[] = {{1, zgceps}, {3, zgceps}, {3, keep_restart_point}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ksint);
    zgpf1.ksint = c.ksint;
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(bytes, [&] { c.copy(status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCEPS)\n   (E-Insufficient memory)"));
  }
}

// Under automatic accuracy a later subinterval's copy copies nothing, PNSUN keeping the restart point: it needs
// no vector, so no lack of memory can stop it.
TEST_F(SubintervalExtrapolation, ACopyThatCopiesNothingTakesNoMemory) {
  calculations("euler", {2, 4});
  zgpf1.ksint = 1;
  zgceps(status);
  ASSERT_FALSE(status.failed()) << status.text();
  cplog4.automatic_accuracy = true;
  zgpf1.ksint = 3;
  const std::size_t bytes = static_cast<std::size_t>(dqinc5::mbncol) * sizeof(float);
  const allocations::Refusal refusal = allocations::refuse_allocation(bytes, [&] { zgceps(status); });
  EXPECT_FALSE(refusal.used);
  EXPECT_EQ(status.text(), "");
  qvrew(zgun1.pnsun, status);
  const multistep::EntryKey key = multistep::read_entry_key(zgun1.pnsun, true, Routine("TEST", status));
  EXPECT_EQ(key.number, 1);
  EXPECT_EQ(key.subinterval, 0);
}

TEST_F(SubintervalExtrapolation, EnsunOutOfOrderIsRefused) {
  calculations("euler", {2, 4});
  zgpf1.ksint = 2;
  std::vector<float> values(kComponents + 1);
  multistep::write_entry(zgun1.ensun, 0, std::nullopt, values, Routine("TEST", status));
  zgceps(status);
  EXPECT_EQ(status.text(), "E-Unexepcted SubtNoRead (ENSUN)");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// Each allocation of the copy refused in turn, on its way through the entries and on its failure paths (an entry
// out of order and one of the wrong length, both faults of the program): the refusal is the copy's own failure,
// with its trace line once, and nothing leaves the routine past it.
TEST_F(SubintervalExtrapolation, EveryAllocationOfTheCopyIsItsOwnFailure) {
  calculations("euler", {2, 4});
  const struct {
    std::string_view name;
    int ksint;
    std::vector<int> ensun;  // the numbers of the entries on ENSUN
    int values;              // the number of values in each
    void (*copy)(Status&);
  } cases[] = {{"first subinterval", 1, {1, 0}, kComponents, zgceps},
               {"later subinterval", 3, {1, 0}, kComponents, zgceps},
               {"restart point", 3, {1, 0}, kComponents, keep_restart_point},
               {"entry out of order", 3, {0}, kComponents, zgceps},
               {"entry of the wrong length", 3, {1, 0}, kComponents - 1, zgceps}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 1200; ++size) {
      status.clear();
      qvrew(zgun1.ensun, status);
      dqinc5::tbcol = c.values;
      const std::vector<float> values(kComponents + 1, 1.0f);
      for (const int number : c.ensun) {
        multistep::write_entry(zgun1.ensun, number, std::nullopt, values, Routine("TEST", status));
      }
      dqinc5::tbcol = kComponents;
      ASSERT_FALSE(status.failed()) << status.text();
      zgpf1.ksint = c.ksint;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.copy(status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCEPS)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
