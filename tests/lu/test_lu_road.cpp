// The main road of the sparse LU: analyse, factorise, solve, against KLU in double precision.
#include <omp.h>

#include <random>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

std::vector<float> random_vector(int n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> b(n);
  for (float& v : b) v = value(random);
  return b;
}

class LuRoad : public RunTest {};

struct Shape {
  const char* name;
  std::vector<int> blocks;
  int per_column;
  double coupling;
};

class LuShapes : public LuRoad, public ::testing::WithParamInterface<Shape> {};

TEST_P(LuShapes, SolvesAsTheDoubleReferenceDoes) {
  const Shape& shape = GetParam();
  const SparseMatrix a = planted_matrix(shape.blocks, shape.per_column, shape.coupling, 7);
  load_store(a, 2 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lu.info[0], 0);
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lu.info_b[0], 0);
  EXPECT_EQ(lu.info_b[4], a.n);  // full rank
  const std::vector<float> b = random_vector(a.n, 3);
  for (const bool trans : {false, true}) {
    for (const int job : {1, 2, 3, 4}) {
      std::array<float, 3> error{};
      int info1 = 0;
      const std::vector<float> x = lu.solve(b, job, trans, error, info1);
      EXPECT_GE(info1, 0) << "job " << job;
      EXPECT_LT(relative_error(x, reference_solve(a, b, trans)), 2e-3) << "job " << job << " trans " << trans;
      if (job > 1) {
        EXPECT_LT(error[0] + error[1], 1e-4f);
      }
    }
  }
  // The same pattern with new values: JOB 2 of the refactorise.
  SparseMatrix changed = a;
  for (float& v : changed.values) v *= 1.25f;
  changed.values[0] += 0.5f;
  lu.refactorise(changed, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_GE(lu.info_b[0], 0);
  std::array<float, 3> error{};
  int info1 = 0;
  EXPECT_LT(relative_error(lu.solve(b, 3, false, error, info1), reference_solve(changed, b, false)), 2e-3);
}

// The full Markowitz search (the option "Markowitz pivots in MA48"), diagonal pivots (JOB 3) and compression
// instead of growth give other pivots but the same solutions.
TEST_F(LuRoad, OtherPivotSearchesSolveAlike) {
  const SparseMatrix a = planted_matrix({30, 1, 50, 2}, 3, 0.5, 17);
  const std::vector<float> b = random_vector(a.n, 5);
  struct Variant {
    int job;
    int search;
    const char* compress;
  };
  int growth_without_compression = -1;
  for (const Variant& v : {Variant{1, 3, "no"}, Variant{1, 0, "no"}, Variant{3, 3, "no"}, Variant{1, 3, "yes"},
                           Variant{1, 3, "few"}}) {
    qvbas1::compressma48a = v.compress;
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.icntl[3] = v.search;
    lu.analyse(v.job, status);
    ASSERT_FALSE(status.failed()) << status.text();
    lu.factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    std::array<float, 3> error{};
    int info1 = 0;
    EXPECT_LT(relative_error(lu.solve(b, 3, false, error, info1), reference_solve(a, b, false)), 2e-3)
        << v.job << " " << v.search << " " << v.compress;
    if (growth_without_compression < 0) growth_without_compression = lu.growth.calls;
    if (std::string_view(v.compress) != "no") {
      // Compressions make room, so the store grows no more often; how much less depends on the pivots, which
      // the compilers' rounding may change.
      EXPECT_LE(lu.growth.calls, growth_without_compression);
      EXPECT_GT(lu.info[1], 0);
    }
  }
}

// Columns held back in the store's own analyse: with the full Markowitz search too, no pivot comes from a
// held-back column before the others of its block are ordered, the store grows as it needs, and the
// factors solve the matrix.
TEST_F(LuRoad, ColumnsHeldBackComeLastInTheStoresAnalyse) {
  const SparseMatrix a = random_matrix(80, 3, 29);
  const std::vector<float> b = random_vector(a.n, 9);
  const std::vector<int> held{2, 17, 40, 41, 79};
  for (const int search : {3, 0}) {
    SCOPED_TRACE(search);
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.icntl[3] = search;
    lu.icntl[7] = 1;
    std::fill(lu.iw.begin(), lu.iw.begin() + a.n, 1);
    for (const int j : held) lu.iw[static_cast<std::size_t>(j - 1)] = 0;
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(lu.info[0], 0);
    EXPECT_GT(lu.growth.calls, 0);
    std::vector<int> last(lu.keep.begin() + 2 * a.n - static_cast<std::ptrdiff_t>(held.size()),
                          lu.keep.begin() + 2 * a.n);
    std::ranges::sort(last);
    EXPECT_EQ(last, held);
    lu.factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(lu.info_b[0], 0);
    std::array<float, 3> error{};
    int info1 = 0;
    EXPECT_LT(relative_error(lu.solve(b, 3, false, error, info1), reference_solve(a, b, false)), 2e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LuShapes,
                         ::testing::Values(Shape{"one_block", {60}, 3, 0.0}, Shape{"dense_block", {80}, 30, 0.0},
                                           Shape{"many_blocks", {5, 1, 1, 12, 1, 30, 2, 1, 9}, 3, 0.6},
                                           Shape{"triangular", {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0.9},
                                           Shape{"large", {3, 400, 1, 1, 250, 7}, 4, 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarv::test
