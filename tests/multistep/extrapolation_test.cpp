#include <cfenv>
#include <cmath>
#include <limits>

#include "frame/common/zgdebg.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Pointwise;
using ::testing::Each;
using ::testing::Eq;

constexpr std::array<int, 3> kSteps246{2, 4, 6};

TEST(FiguresOfAgreement, CountSignificantFigures) {
  Status status;
  struct Case {
    float a, b;
    int figures;
  };
  for (const Case& c : {Case{1.0f, 1.00001f, 5}, Case{123.4f, 123.5f, 3}, Case{0.0f, 2.0f, 0}, Case{2.0f, 0.0f, 0},
                        Case{3.5f, 3.5f, 6}, Case{0.0f, 0.0f, 6}, Case{1.0f, 3.0f, 0}, Case{-0.0012345f, -0.0012346f, 4},
                        // At either side of 5 units of the last figure.
                        Case{1.00049f, 1.0f, 4}, Case{1.00051f, 1.0f, 3}, Case{12349.0f, 12345.0f, 4},
                        Case{12351.0f, 12345.0f, 3}, Case{0.3f, 0.30004f, 4}, Case{0.3f, 0.30006f, 3},
                        Case{-7.0f, -7.00004f, 5}, Case{-7.0f, -7.00006f, 4}, Case{-7.0f, -6.99996f, 5},
                        // A difference of exactly 5 units of the third figure, scaled down by a multiplication
                        // with 10^-3 (a division by 1000 would round it below 5 units).
                        Case{4641.46826f, 4636.46826f, 2}, Case{1247.87207f, 1242.87207f, 2}}) {
    EXPECT_EQ(zgnfa(c.a, c.b, 6, status), c.figures) << c.a << " " << c.b;
  }
  EXPECT_FALSE(status.failed());
}

class Extrapolation : public ResultsTest {};

TEST_F(Extrapolation, AnInfiniteValueAgreesToNoFiguresAndWarnsOnce) {
  const float infinite = std::numeric_limits<float>::infinity();
  EXPECT_EQ(zgnfa(1.0f, infinite, 6, status), 0);
  EXPECT_EQ(zgnfa(2.0f, infinite, 6, status), 0);
  EXPECT_TRUE(status.text().starts_with("W-Implied floating point overflow")) << status.text();
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_EQ(zgnfa(1.0f, std::nanf(""), 6, status), 0);
}

// Only an infinite reference is an overflow: equal infinities agree to every figure, and an infinite value beside
// a finite reference other than 0 differs from it by more than the reference, with no warning.
TEST_F(Extrapolation, OnlyAnInfiniteReferenceIsAnOverflow) {
  const float infinite = std::numeric_limits<float>::infinity();
  const struct {
    float a, b;
    int figures;
    bool warned;
  } cases[] = {{infinite, infinite, 6, false}, {-infinite, -infinite, 6, false}, {infinite, 1.0f, 0, false},
               {infinite, -3.0f, 0, false},    {infinite, 0.0f, 0, true},        {1.0f, -infinite, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
    status.clear();
    const int before = qvwrn("hm");
    EXPECT_EQ(zgnfa(c.a, c.b, 6, status), c.figures);
    EXPECT_EQ(status.text().starts_with("W-Implied floating point overflow"), c.warned) << status.text();
    EXPECT_EQ(qvwrn("hm"), before + (c.warned ? 1 : 0));
  }
}

// Results on a polynomial in 1/s (s the effective steps) of the degree that the solutions can fit give its
// value at 0; the convergence codes are left out of it.
TEST_F(Extrapolation, ExactSequencesGiveTheirLimit) {
  zgdebg::debg(194) = true;
  struct Case {
    std::string_view method;
    int nmstsl;
    std::array<int, 3> steps;
  };
  for (const Case& c : {Case{"euler", 2, {2, 4, 0}}, Case{"midpt", 2, {2, 4, 0}}, Case{"euler", 3, {2, 4, 6}},
                        Case{"gragg", 3, {2, 4, 6}}, Case{"midpt", 3, {1, 3, 5}}}) {
    dqinc1::method = c.method;
    const auto value = [&](int k) {
      const double s = c.method == "euler" ? c.steps[k] : c.steps[k] * c.steps[k];
      return 5.0 + 3.0 / s - (c.nmstsl == 3 ? 2.0 / (s * s) : 0.0);
    };
    double x = 0.0;
    zgrex1(c.nmstsl, c.steps, value(0), value(1), c.nmstsl == 3 ? value(2) : 0.0, x, status);
    EXPECT_NEAR(x, 5.0, 1e-5) << c.method << c.nmstsl;
  }
  EXPECT_FALSE(status.failed());
}

// Without the debug switch that keeps every extrapolated value, three Euler solutions that lie on a + b/N are
// judged to converge in a way that keeps the extrapolation, not the mean or the last solution: the limit a.
TEST_F(Extrapolation, ExactEulerSolutionsKeepTheirLimitByTheirCode) {
  dqinc1::method = "euler";
  struct Case {
    double a, b;
  };
  for (const Case& c : {Case{5.0, 3.0}, Case{-2.0, 1.5}, Case{100.0, -40.0}}) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b << "/N");
    const auto value = [&](int k) { return c.a + c.b / kSteps246[static_cast<std::size_t>(k)]; };
    const ConvergenceJudgement judged =
        zgtds(3, kSteps246, static_cast<float>(value(0)), static_cast<float>(value(1)),
              static_cast<float>(value(2)), "euler", dqinc1::machf, dqinc1::reqf, ' ', status);
    EXPECT_TRUE(judged.code >= 3 && judged.code <= 8) << judged.code;
    double x = 0.0;
    zgrex1(3, kSteps246, value(0), value(1), value(2), x, status);
    EXPECT_NEAR(x, c.a, 1e-9 * std::abs(c.a));
  }
  EXPECT_FALSE(status.failed()) << status.text();
}
TEST_F(Extrapolation, TwoSolutionsFollowTheirFormula) {
  double x = 0.0;
  dqinc1::method = "euler";
  zgrex1(2, std::array{2, 4}, 1.0, 2.0, 0.0, x, status);
  EXPECT_DOUBLE_EQ(x, 3.0);  // 2·X2 − X1
  dqinc1::method = "midpt";
  zgrex1(2, std::array{2, 4}, 1.0, 2.0, 0.0, x, status);
  EXPECT_DOUBLE_EQ(x, (16.0 * 2.0 - 4.0 * 1.0) / 12.0);
  x = 7.0;
  zgrex1(1, std::array{2, 4}, 1.0, 2.0, 0.0, x, status);
  EXPECT_DOUBLE_EQ(x, 7.0);
}

TEST_F(Extrapolation, CodesDecideWhichValueIsKept) {
  dqinc1::method = "euler";
  double x = 0.0;
  // Very close together (code 9): the mean.
  zgrex1(3, kSteps246, 1.0, 1.000001, 1.000005, x, status);
  EXPECT_NEAR(x, 1.000002, 1e-9);
  // Oscillating (code 17): the solution with the most steps, unless debug switches say otherwise.
  zgrex1(3, kSteps246, 1.0, 1.1, 1.0, x, status);
  EXPECT_DOUBLE_EQ(x, 1.0);
  zgdebg::debg(194) = true;
  zgrex1(3, kSteps246, 1.0, 1.1, 1.0, x, status);
  EXPECT_NEAR(x, 4.5 * 1.0 + 0.5 * 1.0 - 4.0 * 1.1, 1e-12);
}

TEST_F(Extrapolation, ConvergenceCodes) {
  struct Case {
    std::string_view method;
    float v1, v2, v3;
    int reqf;
    char kind;
    int code, nf1;
  };
  const float third = 1.0f / 3.0f;
  for (const Case& c : {
           Case{"euler", 5.0f + 1.5f, 5.0f + 0.75f, 5.0f + 0.5f, 0, ' ', 3, 6},  // exact a + b/N
           Case{"euler", 1e-9f, -3e-9f, 5e-9f, 0, ' ', 5, -1},
           Case{"euler", 1e-6f, -3e-6f, 5e-6f, 0, ' ', 6, -1},
           Case{"euler", 1.0f, 1.1f, 1.0f, 0, ' ', 17, 1},
           Case{"euler", 1.0f, 1.1f, 1.1f + 0.1f * third, 0, ' ', 3, 6},  // on a + b/N
           Case{"euler", 1.0f, 1.1f, 1.13f, 0, ' ', 7, 2},                // near the expected ratio
           Case{"euler", 1.0f, 1.1f, 1.12f, 0, ' ', 8, 2},
           Case{"euler", 1.0f, 1.000001f, 1.000005f, 0, ' ', 9, 6},
           Case{"euler", 1.0f, 2.0f, 4.5f, 0, ' ', 13, 0},
           Case{"euler", 1.0f, 2.0f, 3.5f, 0, ' ', 12, 0},
           Case{"euler", 1.0f, 2.0f, 2.9f, 0, ' ', 11, 0},
           Case{"euler", 1e-5f, 3e-5f, 7e-5f, 0, ' ', 10, 0},
       }) {
    const ConvergenceJudgement judged = zgtds(3, kSteps246, c.v1, c.v2, c.v3, c.method, 6, c.reqf, c.kind, status);
    EXPECT_EQ(judged.code, c.code) << c.v1 << " " << c.v2 << " " << c.v3;
    EXPECT_EQ(judged.nf1, c.nf1) << c.v1 << " " << c.v2 << " " << c.v3;
  }
  EXPECT_FALSE(status.failed()) << status.text();
}

TEST_F(Extrapolation, RequiredFiguresAndLevelsFigures) {
  // Extrapolations 0.10004, 0.10002 and 0.10003 agree to 4 figures, their levels forms to all 6.
  const float v1 = 0.09f, v2 = 0.09502f, v3 = 0.09668667f;
  const ConvergenceJudgement plain = zgtds(3, kSteps246, v1, v2, v3, "euler", 6, 0, ' ', status);
  const ConvergenceJudgement required = zgtds(3, kSteps246, v1, v2, v3, "euler", 6, plain.nf1, ' ', status);
  EXPECT_EQ(required.code, 4);
  const ConvergenceJudgement levels = zgtds(3, kSteps246, v1, v2, v3, "euler", 6, 0, 'p', status);
  EXPECT_EQ(plain.nf1, 4);
  EXPECT_EQ(levels.nf1, 4);
  EXPECT_EQ(levels.nf2, 6);
  EXPECT_FALSE(status.failed());
}

TEST_F(Extrapolation, ColumnsOfThreeCalculations) {
  dqinc1::method = "gragg";
  zgpf1.nmstsl = 3;
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  dqinc5::mstsl(3) = 6;
  for (int k = 1; k <= 3; ++k) {
    const double s = dqinc5::mstsl(k) * dqinc5::mstsl(k);
    for (int i = 1; i <= kComponents; ++i) dqinc5::mstsol(i, 2, k) = static_cast<float>(i + 8.0 / s);
  }
  std::vector<float> work(kComponents + 1);
  zgrext(2, work, status);
  EXPECT_THAT(std::span(work).first(4), Pointwise(FloatNear(1e-5f), {1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_THAT(take_terminal(), HasSubstr("(Extrapolating.)"));
  dqinc5::nsubto = 2;
  zgrext(1, work, status);
  EXPECT_THAT(take_terminal(), HasSubstr("(Extrapolating - Cumulative results.)"));
  zgrext(2, work, status);
  EXPECT_THAT(take_terminal(), HasSubstr("(Extrapolating - Subtotal 1.)"));
  EXPECT_FALSE(status.failed()) << status.text();
}

// A progress message that cannot be written ends the extrapolation before anything else is looked at; the
// trace names the message's writer and the extrapolation.
TEST_F(Extrapolation, AFailedProgressMessageIsTracedThroughItsWriterAndTheExtrapolationAlone) {
  zgpf1.nmstsl = 2;
  dqinc1::method = "euler";
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  open_unit("run.log", "new");
  struct Case {
    int nsubto;
    int column;
    std::string_view writer;
  };
  for (const Case& c : {Case{1, 1, "QVTO"}, Case{2, 1, "QVTO"}, Case{2, 2, "QVTO1"}}) {
    status.clear();
    dqinc5::nsubto = c.nsubto;
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    std::vector<float> work(kComponents + 1);
    zgrext(c.column, work, status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW") << c.column;
    const std::vector<std::string> traced = traced_routines(take_terminal());
    EXPECT_THAT(traced, ElementsAre("QVTOW", "QVTOG", c.writer, "ZGREXT")) << c.nsubto << " " << c.column;
  }
}

TEST_F(Extrapolation, StepNumbersMustIncrease) {
  zgpf1.nmstsl = 2;
  dqinc1::method = "euler";
  dqinc5::mstsl(1) = 4;
  dqinc5::mstsl(2) = 4;
  std::vector<float> work(kComponents + 1);
  zgrext(1, work, status);
  EXPECT_EQ(status.text(), "E-Step numbers not in increasing order");
}

// A component whose extrapolation overflows single precision is named, the other components are still
// extrapolated, and the column then fails.
TEST_F(Extrapolation, AnOverflowIsReportedForItsComponentAndEndsTheColumnAfterTheLast) {
  dqinc1::method = "euler";
  zgpf1.nmstsl = 2;
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  for (int i = 1; i <= kComponents; ++i) {
    dqinc5::mstsol(i, 1, 1) = static_cast<float>(i);
    dqinc5::mstsol(i, 1, 2) = static_cast<float>(2 * i);
  }
  dqinc5::mstsol(2, 1, 1) = -3e38f;  // 2 * 3e38 + 3e38 is beyond the largest real
  dqinc5::mstsol(2, 1, 2) = 3e38f;
  std::vector<float> work(kComponents + 1);
  take_terminal();
  zgrext(1, work, status);
  EXPECT_EQ(status.text(), "E-Arithmetic problem encountered during routine ZGREXT");
  const std::string told = take_terminal();
  EXPECT_THAT(told, HasSubstr("arithmetic overflow"));
  EXPECT_THAT(told, HasSubstr("while extrapolating multistep solutions\n    for pc(2)."));
  EXPECT_FLOAT_EQ(work[0], 3.0f);
  EXPECT_FLOAT_EQ(work[2], 9.0f);
  EXPECT_FLOAT_EQ(work[3], 12.0f);
}

// The texts of the progress message and of the problem reports are made on the heap: memory refused for one of
// them (here one of 18 bytes, taken on the way through the column whose second component overflows) is the
// extrapolation's allocation failure, with its trace, and nothing escapes from the call.
TEST_F(Extrapolation, AnExtrapolationWithoutMemoryForItsTextsFailsWithItsTrace) {
  dqinc1::method = "euler";
  zgpf1.nmstsl = 2;
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  for (int i = 1; i <= kComponents; ++i) {
    dqinc5::mstsol(i, 1, 1) = static_cast<float>(i);
    dqinc5::mstsol(i, 1, 2) = static_cast<float>(2 * i);
  }
  dqinc5::mstsol(2, 1, 1) = -3e38f;
  dqinc5::mstsol(2, 1, 2) = 3e38f;
  std::vector<float> work(kComponents + 1);
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(18, [&] { zgrext(1, work, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string told = take_terminal();
  EXPECT_THAT(told, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(told, "(ERROR RETURN FROM ROUTINE: ZGREXT)"), 1);
}

// A warning of overflow that cannot be written is a failure, not the warning: the write error stays in the
// status, and the judgement of three solutions passes it up with its trace and stops there.
TEST_F(Extrapolation, AnOverflowWarningThatCannotBeWrittenIsAFailure) {
  const float infinite = std::numeric_limits<float>::infinity();
  open_unit("run.log", "new");
  for (const bool judged : {false, true}) {
    SCOPED_TRACE(judged);
    status.clear();
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    if (judged) {
      zgtds(3, kSteps246, 1.0f, 2.0f, infinite, "euler", 6, 0, 'p', status);
    } else {
      EXPECT_EQ(zgnfa(1.0f, infinite, 6, status), 0);
    }
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::vector<std::string> traced = traced_routines(take_terminal());
    if (judged) {
      EXPECT_THAT(traced, ElementsAre("QVTOW", "QVTOG", "QVTO1", "ZGTDS "));
    } else {
      EXPECT_THAT(traced, ElementsAre("QVTOW", "QVTOG", "QVTO1"));
    }
  }
}

// The judgement works on scalars: a problem flagged before it (here an overflow) makes it ask for no memory.
TEST_F(Extrapolation, TheJudgementAsksForNoMemory) {
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_OVERFLOW);
    ConvergenceJudgement judged;
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      judged = zgtds(3, kSteps246, 1.0f, 1.1f, 1.0f, "euler", 6, 0, 'p', status);
    });
    EXPECT_FALSE(refusal.used);
    EXPECT_EQ(judged.code, 17);
    EXPECT_FALSE(status.failed()) << status.text();
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// An arithmetic problem of the figures of agreement (the difference of -3e38 and 3e38 overflows) is reported
// with texts on the heap: memory refused for any of them is the judgement's own failure, with its trace.
TEST_F(Extrapolation, AJudgementWithoutMemoryForItsReportFailsWithItsTrace) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    std::feclearexcept(FE_ALL_EXCEPT);
    take_terminal();
    // Euler with 2, 4 and 6 steps: the extrapolations are -3e38, 3e38 and 0.
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { zgtds(3, kSteps246, 0.0f, -1.5e38f, 0.0f, "euler", 6, 0, ' ', status); });
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::string told = take_terminal();
    if (!refusal.used) {
      EXPECT_EQ(status.text(), "E-Arithmetic problems in ZGNFA");
      EXPECT_THAT(told, HasSubstr(R"(%% Has been arithmetic problems in ZGNFA. PRBDSC=" arithmetic overflow")"));
      continue;
    }
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed()) << told;
    const std::vector<std::string> traced = traced_routines(told);
    EXPECT_FALSE(traced.empty()) << told;
    EXPECT_THAT(traced, Each(Eq("ZGTDS "))) << told;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(Extrapolation, CompoundingIntoTheCumulativeResult) {
  std::vector<float> endsol{10.0f, 10.0f, 10.0f, 7.0f};
  const std::vector<float> pndsol{20.0f, 20.0f, 20.0f, 7.0f};
  const std::vector<float> work{5.0f, 5.0f, 5.0f, 2.0f};
  zgcbs2(2, work, endsol, pndsol, status);
  // 10 + 5 + 20·5/100; 10 + 5; the copy.
  EXPECT_THAT(endsol, Pointwise(FloatEq(), {16.0f, 16.0f, 15.0f, 2.0f}));
  zgcbs2(1, work, endsol, pndsol, status);
  EXPECT_THAT(endsol, Pointwise(FloatEq(), work));
  std::vector<float> falling{-60.0f, 0.0f, 0.0f, 0.0f};
  zgcbs2(3, std::vector<float>{-50.0f, 0.0f, 0.0f, 0.0f}, falling, std::vector<float>{-60.0f, 0, 0, 0}, status);
  EXPECT_FLOAT_EQ(falling[0], -80.0f);
  EXPECT_EQ(dqinc1::scpvoc, 0);
  zgcbs2(3, std::vector<float>{-100.0f, 0.0f, 0.0f, 0.0f}, falling, std::vector<float>{-80.0f, 0, 0, 0}, status);
  EXPECT_EQ(dqinc1::scpvoc, 1);
  EXPECT_FALSE(status.failed());
}

}  // namespace
}  // namespace yarv::test

#include "multistep/internal/extrapolation_report.h"

namespace yarv::test {
namespace {

TEST(CombinedConvergence, CodesOfSeveralSubintervals) {
  struct Case {
    int code, combined, result;
  };
  for (const Case& c : {Case{3, 5, 7}, Case{5, 4, 7}, Case{3, 6, 8}, Case{6, 4, 8}, Case{9, 10, 9}, Case{10, 9, 9},
                        Case{4, 15, 8}, Case{14, 2, 8}, Case{10, 14, 14}, Case{15, 9, 14}, Case{14, 15, 14},
                        Case{3, 3, 3}, Case{12, 7, 12}, Case{17, 11, 17}}) {
    EXPECT_EQ(multistep::combine_convergence_codes(c.code, c.combined), c.result) << c.code << " " << c.combined;
  }
}

}  // namespace
}  // namespace yarv::test
