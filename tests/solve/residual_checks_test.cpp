#include "frame/common/fqwens.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/residuals.h"
#include "tests/solve/small_system.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Two equations factorised in two diagonal blocks of one entry each: 2 x1 = b1 and x2 = b2.
class ResidualChecks : public SmallSystem {
 protected:
  ResidualChecks() {
    describe(2, {1, 1}, "nn");
    fill({{1, 1, 2.0f}, {2, 2, 1.0f}});
    keep.assign(27, 1);
    keep[0] = 1;  // the positions of rows 1 and 2 in the permuted matrix
    keep[1] = 2;
    keep[2] = 1;  // the columns of positions 1 and 2
    keep[3] = 2;
    keep[8] = 1;  // entries of the positions' diagonal blocks start at 1, 2 and end before 3
    keep[9] = 2;
    keep[10] = 3;
  }
  ResidualRatios check(bool reporting, std::vector<float> y) {
    r.assign(2, 0.0f);
    take_terminal();
    return fqrsid(2, reporting, "Cumulative solution", b, y, r, keep, false, false, status);
  }
  std::vector<int> keep;
  std::vector<float> b{1.0f, 0.5f};
  std::vector<float> r;
};

TEST_F(ResidualChecks, RowsAreJudgedByTheSizeOfTheirTerms) {
  // Row 1: T = 1.95 (limit 0.039) with |r| = 0.05 is bad; row 2: T = 0.99 (limit 0.099) with |r| = 0.01 is not.
  const ResidualRatios ratios = check(true, {0.475f, 0.49f});
  EXPECT_NEAR(r[0], 0.05f, 1e-6f);
  EXPECT_NEAR(r[1], 0.01f, 1e-6f);
  EXPECT_NEAR(ratios.largest, 0.05 / 1.95, 1e-6);
  EXPECT_NEAR(ratios.sum, 0.05 / 1.95 + 0.01 / 0.99, 1e-6);
  EXPECT_EQ(status.text(), "W-One equation is not satisfied very accurately");
  EXPECT_EQ(fqwens.count, 1);
  EXPECT_NEAR(zgbas1::maxresidrat1wholesim, 0.05f / 1.95f, 1e-6f);
  EXPECT_THAT(terminal(), HasSubstr("WARNING. Equation E1 is not satisfied very accurately."));
  EXPECT_THAT(terminal(), Not(HasSubstr("Equation E2")));
}

// The row sums are double, the sums of magnitudes single: in row 1 (2 x1 = 1) the term 3e-8 is lost against
// the right-hand side 1 in the single-precision size of the row, which the ratio is taken against.
TEST_F(ResidualChecks, TheSizeOfARowIsSinglePrecision) {
  const ResidualRatios ratios = check(false, {1.5e-8f, 0.5f});
  const float size = 1.0f + 2.0f * 1.5e-8f;
  ASSERT_EQ(size, 1.0f);
  EXPECT_EQ(r[0], static_cast<float>(1.0 - 2.0 * static_cast<double>(1.5e-8f)));
  EXPECT_EQ(ratios.largest, static_cast<double>(std::fabs(r[0])) / size);
  EXPECT_EQ(ratios.sum, ratios.largest);
}

TEST_F(ResidualChecks, AnEquationNamedByItsNumberPointsToTheMap) {
  for (const auto& [name, pointed] : {std::pair("number 1", true), std::pair("numbers", false)}) {
    status.clear();
    dqinc1::eqnam(1) = name;
    check(true, {0.475f, 0.49f});
    EXPECT_EQ(status.text(), "W-One equation is not satisfied very accurately");
    EXPECT_EQ(terminal().find("(Look at Map produced by program Quelm to see which\n   equation this is.)") !=
                  std::string::npos, pointed) << name << terminal();
  }
}

TEST_F(ResidualChecks, TheRowsOfTheFactorisedEntriesAreThoseOfThePermutedMatrix) {
  // Equation 1 (2 x1 = 1) is row 2 of the permuted matrix and equation 2 (x2 = 0.5) row 1: the entries keep
  // the permuted rows, and each residual still belongs to its own equation.
  keep[0] = 2;
  keep[1] = 1;
  fill({{2, 1, 2.0f}, {1, 2, 1.0f}});
  const ResidualRatios ratios = check(true, {0.5f, 0.5f});
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(ratios.largest, 0.0);
  EXPECT_TRUE(status.blank()) << status.text();
}

// n equations x_i = b_i, each factorised as a diagonal block of its own.
class DiagonalRows : public SmallSystem {
 protected:
  explicit DiagonalRows(int n) {
    const auto count = static_cast<std::size_t>(n);
    describe(n, std::vector<int>(count, 1), std::string(count, 'n'));
    std::vector<SystemEntry> entries;
    for (int i = 1; i <= n; ++i) entries.push_back({i, i, 1.0f});
    fill(entries);
    keep.assign(static_cast<std::size_t>(6 * n + 3), n + 1);  // no off-diagonal entries
    for (int i = 1; i <= n; ++i) {
      keep[static_cast<std::size_t>(i - 1)] = i;
      keep[static_cast<std::size_t>(n + i - 1)] = i;
    }
    for (int jj = 1; jj <= n + 1; ++jj) keep[static_cast<std::size_t>(4 * n + jj - 1)] = jj;
  }
  ResidualRatios check(std::span<const float> y) {
    r.assign(y.size(), 0.0f);
    take_terminal();
    const int n = static_cast<int>(y.size());
    return fqrsid(n, true, "Cumulative solution", b, y, r, keep, false, false, status);
  }
  std::vector<int> keep;
  std::vector<float> b, r;
};

class OneRow : public DiagonalRows {
 protected:
  OneRow() : DiagonalRows(1) {}
};

class TwelveRows : public DiagonalRows {
 protected:
  TwelveRows() : DiagonalRows(12) {}
};

// The size T = |b| + |x| of a row decides its group and the residual that makes it bad: T/50 from 1 up,
// T/10 from 0.01, T/5 from 1e-5.
TEST_F(OneRow, EachSizeGroupHasItsOwnLimit) {
  struct Case {
    float size, residual;
    int group;
    bool bad;
  };
  float* const whole[] = {&zgbas1::maxresidrat1wholesim, &zgbas1::maxresidrat2wholesim,
                          &zgbas1::maxresidrat3wholesim};
  for (const Case& c : {Case{2.0f, 0.05f, 1, true}, Case{2.0f, 0.03f, 1, false}, Case{0.5f, 0.06f, 2, true},
                        Case{0.5f, 0.04f, 2, false}, Case{0.005f, 0.002f, 3, true},
                        Case{0.005f, 0.0005f, 3, false}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " " << c.residual);
    status.clear();
    for (float* maximum : whole) *maximum = 0.0f;
    b = {(c.size + c.residual) / 2};
    const std::vector<float> y{(c.size - c.residual) / 2};
    const ResidualRatios ratios = check(y);
    EXPECT_NEAR(ratios.largest, c.residual / c.size, 1e-5);
    EXPECT_EQ(status.text(), c.bad ? "W-One equation is not satisfied very accurately" : "");
    EXPECT_EQ(terminal().find("Equation E1 is not satisfied very accurately.") != std::string::npos, c.bad);
    for (int g = 1; g <= 3; ++g) {
      EXPECT_EQ(*whole[g - 1] > 0.0f, g == c.group) << g;
    }
  }
}

// Of twelve bad rows ten are named, the other two only counted; each warning named counts in the run's
// warnings.
TEST_F(TwelveRows, AfterTenWarningsTheRestAreCountedOnly) {
  b.assign(12, 1.0f);
  const int warnings = qvwrn("hm");
  check(std::vector<float>(12, 0.5f));
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "W-One equation is not satisfied very accurately");
  EXPECT_EQ(fqwens.count, 12);
  EXPECT_EQ(qvwrn("hm"), warnings + 10);
  EXPECT_THAT(shown, HasSubstr("Equation E10 is not satisfied"));
  EXPECT_THAT(shown, Not(HasSubstr("Equation E11")));
  EXPECT_THAT(shown, HasSubstr(" (%% Another 2 such warnings for this RHS have been suppressed.)"));
  EXPECT_EQ(shown.find("Cumulative solution"), shown.rfind("Cumulative solution"));  // once, above the first
}

// The summary of the echo switch takes the residual ratios in single precision and sums them so: the sum of
// twelve ratios near 0.014 comes out in its last figure as the single-precision sum, not as the rounded sum
// of the same ratios in double precision. None of the rows is bad (each ratio is below 1/50).
TEST_F(TwelveRows, TheSummaryOfTheRatiosIsInSinglePrecision) {
  b.assign(12, 1.0f);
  std::vector<float> y;
  for (int i = 0; i < 12; ++i) y.push_back(1.0f - (0.02f + 0.0013f * static_cast<float>(i)));
  r.assign(y.size(), 0.0f);
  take_terminal();
  fqrsid(12, true, "Cumulative solution", b, y, r, keep, false, true, status);
  ASSERT_TRUE(status.blank()) << status.text();
  float single = 0.0f;
  double twice = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const float ratio = std::fabs(r[i]) / (1.0f + std::fabs(y[i]));
    single += ratio;
    twice += ratio;
  }
  const auto shown = [](float value) {  // a value from 0.1 to 1: eight significant figures, all after the point
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.8f", static_cast<double>(value));
    return std::string(text.data());
  };
  ASSERT_NE(shown(single), shown(static_cast<float>(twice)));
  EXPECT_THAT(terminal(), HasSubstr(" Number of residual ratios is 12.\n"));
  EXPECT_THAT(terminal(), HasSubstr(" Sum of residual ratios is " + shown(single) + "."));
}

// A message that cannot be written ends the check at once: the trace goes from the formatter to this check,
// through no routine that would have named an equation after it.
TEST_F(ResidualChecks, AMessageThatCannotBeWrittenEndsTheCheckAtOnce) {
  struct Case {
    int debug;             // 0: none
    std::vector<float> y;  // the first line written is the one that fails
  };
  // The column's name above the warning of bad row 1; with 226 and no bad row, the largest ratio of group 1,
  // followed by group 2's.
  for (const Case& c : {Case{0, {0.475f, 0.49f}}, Case{226, {0.4995f, 0.4995f}}}) {
    SCOPED_TRACE(c.debug);
    zgdebg::reset();
    if (c.debug != 0) zgdebg::debg(c.debug) = true;
    status.clear();
    fqwens.count = 0;
    const std::string log = "run" + std::to_string(c.debug) + ".log";
    open_unit(log, "new");
    qvslog(true, open_unit(log, "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed());
    check(true, c.y);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: FQRSID)"));
    EXPECT_THAT(shown, Not(HasSubstr("QVEQN"))) << shown;
    EXPECT_EQ(fqwens.count, 0);
    qvslog(false, 0, 'b', status);
  }
  zgdebg::reset();
}

TEST_F(ResidualChecks, WithoutReportingOnlyTheMeasuresComeBack) {
  const ResidualRatios ratios = check(false, {0.475f, 0.49f});
  EXPECT_GT(ratios.largest, 0.0);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(fqwens.count, 0);
  EXPECT_EQ(terminal(), "");
}

// The traces of the debug switches: 225 names every ratio of at least 1e-6 when reporting, 226 the largest of
// each group with the whole-simulation largest, 99 every residual above 1e-5 when reporting (0.001 without).
TEST_F(ResidualChecks, TheDebugTracesNameTheRowsAndTheirRatios) {
  struct Case {
    std::vector<int> switches;
    bool reporting;
    std::vector<std::string> present, absent;
  };
  for (const Case& c : {
           Case{{225}, true, {"ThisResidRat=", ", Eqno=1. E1", ", Eqno=2. E2"}, {"MaxResidRat", "For equation"}},
           Case{{225}, false, {}, {"ThisResidRat="}},
           Case{{226}, true,
                {"MaxResidRat1=2.5641", ", Eqno=1. E1", "MaxResidRat2=5.002", ", Eqno=2. E2", " MaxResidRat1WholeSim=",
                 " MaxResidRat3WholeSim="},
                {"MaxResidRat3=", "ThisResidRat"}},
           Case{{99}, true, {"For equation E1, residual (RHS-LHS)=", "  sum of ABS values on LHS=", ". I=1",
                             "For equation E2"}, {"ThisResidRat"}},
           Case{{99}, false, {"For equation E1"}, {"For equation E2"}},
       }) {
    SCOPED_TRACE(c.switches[0] * 10 + c.reporting);
    zgdebg::reset();
    for (const int k : c.switches) zgdebg::debg(k) = true;
    status.clear();
    // Row 1: |r| = 0.05 (T = 1.95, group 1), row 2: |r| = 0.0005 (T = 0.9995, group 2): both ratios above
    // 1e-6; with reporting off only row 1 is above 0.001.
    check(c.reporting, {0.475f, 0.4995f});
    for (const std::string& piece : c.present) EXPECT_THAT(terminal(), HasSubstr(piece));
    for (const std::string& piece : c.absent) EXPECT_THAT(terminal(), Not(HasSubstr(piece)));
  }
  zgdebg::reset();
}

TEST_F(ResidualChecks, RowsWithoutRightHandSideOrSizeableTermsTakeNoPart) {
  b = {0.0f, 0.5f};
  const ResidualRatios ratios = check(true, {-3.0f, 0.5f});  // row 1 meets only a value below 1e-5
  EXPECT_EQ(ratios.sum, 0.0);
  EXPECT_TRUE(status.blank());
}

// The factorised store holds the scaled system; equation 1 (2 x1 = 1) is row 2 of the permuted matrix and
// equation 2 (x2 = 0.5) row 1. The check on the unscaled problem finds the residuals of the equations as given,
// and leaves the store scaled as it was.
TEST_F(ResidualChecks, TheUnscaledCheckUsesTheScaleFactorsOfEachEquationAndColumn) {
  keep[0] = 2;
  keep[1] = 1;
  dqinc5::all_scal(2, status);
  dqinc5::rscal(1) = 0.5f;
  dqinc5::rscal(2) = 4.0f;
  dqinc5::cscal(1) = 2.0f;
  dqinc5::cscal(2) = 0.25f;
  const float scaled11 = 2.0f * 0.5f * 2.0f, scaled22 = 1.0f * 4.0f * 0.25f;
  fill({{2, 1, scaled11}, {1, 2, scaled22}});
  b = {1.0f * 0.5f, 0.5f * 4.0f};
  r.assign(2, 0.0f);
  const std::vector<float> y{0.475f, 0.5f};  // unscaled: equation 1 is off by 0.05, equation 2 holds
  take_terminal();
  fqrsos(2, b, y, r, keep, false, false, status);
  EXPECT_NEAR(r[0], 0.05f, 1e-6f);
  EXPECT_NEAR(r[1], 0.0f, 1e-6f);
  EXPECT_EQ(b, (std::vector<float>{1.0f, 0.5f}));
  EXPECT_EQ(status.text(), "W-One equation is not satisfied very accurately");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("[Above relates to scaled problem, below to original.]"));
  EXPECT_THAT(output, HasSubstr("WARNING. Equation E1 is not satisfied very accurately."));
  EXPECT_THAT(output, HasSubstr("sum of their absolute values is 1.95"));
  EXPECT_FLOAT_EQ(zgmnz::eqcoef(1), scaled11);
  EXPECT_FLOAT_EQ(zgmnz::eqcoef(2), scaled22);
}

// With the transpose factorised the store's rows are the variables and its columns the equations: the
// right-hand side was scaled by the column factor of each equation, which the unscaled check takes off again.
TEST_F(ResidualChecks, TheUnscaledCheckOfTheTransposeTakesTheEquationsColumnFactorsOffTheRightHandSide) {
  dqinc5::all_scal(2, status);
  dqinc5::rscal(1) = 0.5f;  // by variable
  dqinc5::rscal(2) = 4.0f;
  dqinc5::cscal(1) = 2.0f;  // by equation
  dqinc5::cscal(2) = 0.25f;
  const float scaled11 = 2.0f * 0.5f * 2.0f, scaled22 = 1.0f * 4.0f * 0.25f;
  fill({{1, 1, scaled11}, {2, 2, scaled22}});
  b = {1.0f * 2.0f, 0.5f * 0.25f};
  r.assign(2, 0.0f);
  const std::vector<float> y{0.475f, 0.5f};  // unscaled: equation 1 is off by 0.05, equation 2 holds
  take_terminal();
  fqrsos(2, b, y, r, keep, true, false, status);
  EXPECT_NEAR(r[0], 0.05f, 1e-6f);
  EXPECT_NEAR(r[1], 0.0f, 1e-6f);
  EXPECT_EQ(b, (std::vector<float>{1.0f, 0.5f}));
  EXPECT_EQ(status.text(), "W-One equation is not satisfied very accurately");
  EXPECT_THAT(terminal(), HasSubstr("WARNING. Equation E1 is not satisfied very accurately."));
  EXPECT_THAT(terminal(), Not(HasSubstr("Equation E2")));
  EXPECT_FLOAT_EQ(zgmnz::eqcoef(1), scaled11);
  EXPECT_FLOAT_EQ(zgmnz::eqcoef(2), scaled22);
}

// The check's own work vectors (the sums of the rows, by equation and by row of the store, and with scaling
// the equation of each row of the store) that cannot be had are the check's allocation failure, reported and
// traced by the routine that wanted them; the store is left as it was.
TEST_F(ResidualChecks, WorkVectorsThatCannotBeHadAreAnAllocationFailure) {
  struct Case {
    const char* what;
    std::size_t refused;  // bytes of the vector refused
    bool unscaled;        // the check on the unscaled problem
    const char* traced;
  };
  const std::vector<Case> cases{
      {"the sums of the terms", 3 * sizeof(double), false, "FQRSID"},
      {"the sums of the magnitudes", 3 * sizeof(float), false, "FQRSID"},
      {"the sums by row of the store", 3 * (sizeof(double) + 2 * sizeof(float)), false, "FQRSID"},
      {"the equations of the rows of the store", 3 * sizeof(int), true, "FQRSOS"},
  };
  dqinc5::all_scal(2, status);
  for (int i = 1; i <= 2; ++i) dqinc5::rscal(i) = dqinc5::cscal(i) = 2.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status.clear();
    fill({{1, 1, 2.0f}, {2, 2, 1.0f}});
    std::vector<float> rhs = b;
    const std::vector<float> y{0.475f, 0.49f};
    r.assign(2, 0.0f);
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      if (c.unscaled) {
        fqrsos(2, rhs, y, r, keep, false, false, status);
      } else {
        fqrsid(2, true, "Cumulative solution", rhs, y, r, keep, false, false, status);
      }
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, std::string("(ERROR RETURN FROM ROUTINE: ") + c.traced + ")"), 1) << shown;
    EXPECT_EQ(zgmnz::eqcoef(1), 2.0f);
    EXPECT_EQ(zgmnz::eqcoef(2), 1.0f);
  }
}

// Every message of the check, with its debug traces, the names of its equations and the echoed summary, takes
// memory as it is made. Each allocation refused in turn, of the check and of the check on the unscaled
// problem around it, is the allocation failure of the routine that made it, traced once under its name, and
// no std::bad_alloc leaves either; the unscaled check leaves the store scaled as it found it.
TEST_F(TwelveRows, EveryAllocationOfTheReportedCheckIsItsOwnFailure) {
  for (const int k : {99, 225, 226}) zgdebg::debg(k) = true;
  dqinc5::all_scal(12, status);
  for (int i = 1; i <= 12; ++i) dqinc5::rscal(i) = dqinc5::cscal(i) = 2.0f;
  for (const bool unscaled : {false, true}) {
    SCOPED_TRACE(unscaled ? "FQRSOS" : "FQRSID");
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      for (int i = 1; i <= 12; ++i) zgmnz::eqcoef(i) = 1.0f;
      std::vector<float> rhs(12, 1.0f);
      const std::vector<float> y(12, 0.5f);
      r.assign(12, 0.0f);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (unscaled) {
          fqrsos(12, rhs, y, r, keep, false, true, status);
        } else {
          fqrsid(12, true, "Cumulative solution", rhs, y, r, keep, false, true, status);
        }
      });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      // Under the unscaled check a failure of its own is traced by it alone, one of the inner check by both.
      const int inner = occurrences(said, "(ERROR RETURN FROM ROUTINE: FQRSID)");
      if (unscaled) {
        EXPECT_LE(inner, 1) << said;
      } else {
        EXPECT_EQ(inner, 1) << said;
      }
      if (unscaled) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FQRSOS)"), 1) << said;
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(zgmnz::eqcoef(i), 1.0f) << i;
      }
    }
    EXPECT_GT(refused, 0);
  }
  zgdebg::reset();
}

}  // namespace
}  // namespace yarv::test
