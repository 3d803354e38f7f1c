// Scaling of the left-hand side.
#include <array>
#include <cmath>
#include <vector>

#include "lu/scaling.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class ScalingTest : public RunTest {
 protected:
  // A matrix whose rows and columns are badly scaled: entries of a random matrix times 10^(row) / 10^(col).
  void badly_scaled(int n) {
    matrix = random_matrix(n, 3, 7);
    for (int k = 0; k < matrix.entries(); ++k) {
      matrix.values[k] *= std::pow(10.0f, static_cast<float>(matrix.rows[k] % 7 - (matrix.cols[k] % 5) * 2));
    }
    a = matrix.values;
    rscal.assign(n, -1.0f);
    cscal.assign(n, -1.0f);
    w.assign(5 * static_cast<std::size_t>(n), 0.0f);
  }
  void scale(std::span<const bool> debg, const ScalingPosition& position = {}) {
    zgsim2(debg, matrix.n, matrix.entries(), position, rscal, cscal, a, matrix.rows, matrix.cols, w,
           statements_check(), status);
  }
  // The largest and smallest modulus of the entries, as a ratio.
  static float spread(const std::vector<float>& values) {
    float low = INFINITY, high = 0.0f;
    for (const float v : values) {
      if (v == 0.0f) continue;
      low = std::min(low, std::fabs(v));
      high = std::max(high, std::fabs(v));
    }
    return high / low;
  }

  SparseMatrix matrix;
  std::vector<float> a, rscal, cscal, w;
  std::array<bool, 200> debg{};
};

TEST_F(ScalingTest, EveryEntryIsItsValueTimesTheFactorsOfItsRowAndColumnWithEitherMethod) {
  for (const bool curtis_reid : {false, true}) {
    SCOPED_TRACE(curtis_reid ? "mc19ax" : "mc29a");
    badly_scaled(40);
    debg[73] = curtis_reid;
    scale(debg);
    ASSERT_FALSE(status.failed()) << status.text();
    for (int k = 0; k < matrix.entries(); ++k) {
      const float expected = matrix.values[k] * rscal[matrix.rows[k] - 1] * cscal[matrix.cols[k] - 1];
      ASSERT_EQ(a[k], expected) << "entry " << k;  // in single precision, the row factor first
    }
    for (int i = 0; i < matrix.n; ++i) {
      ASSERT_GT(rscal[i], 0.0f);
      ASSERT_GT(cscal[i], 0.0f);
    }
    // The scaling narrows the spread of the entries by many orders of magnitude.
    EXPECT_GT(spread(matrix.values), 1e10f);
    EXPECT_LT(spread(a), spread(matrix.values) * 1e-6f);
    // Undoing the scaling gives back the entries up to rounding.
    for (int k = 0; k < matrix.entries(); ++k) {
      const float back = a[k] / (rscal[matrix.rows[k] - 1] * cscal[matrix.cols[k] - 1]);
      ASSERT_NEAR(back, matrix.values[k], 1e-5f * std::fabs(matrix.values[k])) << "entry " << k;
    }
  }
}

TEST_F(ScalingTest, AMatrixOfEqualEntriesNeedsNoScaling) {
  matrix = {};
  matrix.n = 3;
  for (int i = 1; i <= 3; ++i) matrix.add(i, i, 1.0f);
  a = matrix.values;
  rscal.assign(3, 0.0f);
  cscal.assign(3, 0.0f);
  w.assign(15, 0.0f);
  debg[72] = true;  // the ranges: the first row wins ties
  scale(debg);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(rscal, ElementsAre(1, 1, 1));
  EXPECT_THAT(cscal, ElementsAre(1, 1, 1));
  const std::string printed = terminal();
  EXPECT_THAT(printed,
              HasSubstr("[Equation row scalings vary from 1.0000000 (row 1) to 1.0000000 (row 1).]"));
  EXPECT_THAT(printed,
              HasSubstr("[Equation column scalings vary from 1.0000000 (col 1) to 1.0000000 (col 1).]"));
}

TEST_F(ScalingTest, FactorsArePrintedAfterTheExponentialOnlyAtTheFirstPosition) {
  badly_scaled(4);
  debg[71] = true;
  scale(debg, {.word1 = 1, .pass = 2, .word3 = 1});
  EXPECT_THAT(terminal(), Not(HasSubstr("RSCAL values:")));
  badly_scaled(4);
  scale(debg, {.word1 = 1, .pass = 1, .word3 = 1});
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string printed = take_terminal();
  EXPECT_THAT(printed, HasSubstr("RSCAL values:"));
  EXPECT_THAT(printed, HasSubstr("CSCAL values:"));
}

// Entries of one modulus need no scaling: their factors are 1, whose logarithms, 0, are what the scaling
// routines leave, so the lines printed tell the factors from their logarithms.
TEST_F(ScalingTest, ThePrintedFactorsAreTheFactorsNotTheirLogarithms) {
  for (const bool curtis_reid : {false, true}) {
    SCOPED_TRACE(curtis_reid ? "mc19ax" : "mc29a");
    matrix = {};
    matrix.n = 3;
    for (int i = 1; i <= 3; ++i) matrix.add(i, 4 - i, -1.0f);
    a = matrix.values;
    rscal.assign(3, 0.0f);
    cscal.assign(3, 0.0f);
    w.assign(15, 0.0f);
    debg = {};
    debg[71] = true;
    debg[73] = curtis_reid;
    take_terminal();
    scale(debg, {.word1 = 1, .pass = 1, .word3 = 1});
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_THAT(rscal, ElementsAre(1, 1, 1));
    EXPECT_THAT(cscal, ElementsAre(1, 1, 1));
    const std::string printed = take_terminal();
    const std::size_t rows = printed.find("RSCAL values:");
    const std::size_t columns = printed.find("CSCAL values:");
    ASSERT_NE(rows, std::string::npos) << printed;
    ASSERT_NE(columns, std::string::npos) << printed;
    for (const std::string_view part : {std::string_view(printed).substr(rows, columns - rows),
                                        std::string_view(printed).substr(columns)}) {
      EXPECT_EQ(occurrences(std::string(part), "1.0000000"), 3) << printed;
      EXPECT_EQ(occurrences(std::string(part), "0.0"), 0) << printed;
    }
  }
}

TEST_F(ScalingTest, AnEntryOutOfRangeFailsTheCurtisReidScaling) {
  badly_scaled(5);
  matrix.rows[2] = 0;
  debg[73] = true;
  scale(debg);
  EXPECT_EQ(status.text(), "E-Error scaling LHS");
  EXPECT_EQ(mc19b.ifail, 3);
  const std::string printed = terminal();
  EXPECT_THAT(printed, HasSubstr(" MC19 ERROR. ELEMENT    3 IS IN ROW    0 AND COL"));
  EXPECT_THAT(printed, HasSubstr("Error return 3 from MC19."));
  EXPECT_THAT(printed, HasSubstr("Error scaling the LHS."));
}

// An LHS of order 0 is the scaling routine's failure, reported as every failure of the scaling is.
TEST_F(ScalingTest, AnOrderBelowOneFailsTheScalingWithEitherMethod) {
  const struct {
    bool curtis_reid;
    const char* routine_message;  // what the scaling routine itself prints first, if anything
  } cases[] = {{false, nullptr}, {true, "Error return 1 from MC19."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curtis_reid ? "mc19ax" : "mc29a");
    status.clear();
    matrix = {};
    matrix.n = 0;
    a.clear();
    rscal.clear();
    cscal.clear();
    w.clear();
    debg[73] = c.curtis_reid;
    scale(debg);
    EXPECT_EQ(status.text(), "E-Error scaling LHS");
    const std::string printed = take_terminal();
    EXPECT_THAT(printed, HasSubstr("  \n  Error scaling the LHS.\n")) << printed;
    if (c.routine_message != nullptr) {
      EXPECT_THAT(printed, HasSubstr(c.routine_message));
      EXPECT_LT(printed.find(c.routine_message), printed.find("Error scaling the LHS."));
    }
  }
}

}  // namespace
}  // namespace yarv::test
