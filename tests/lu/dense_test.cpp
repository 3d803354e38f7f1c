// The dense factorisation of the full part: the same factors, bit for bit, for any number of threads, and the
// same as the plain right-looking algorithm that updates the whole trailing submatrix after each panel.
#include <cblas.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "lu/dense.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The plain algorithm, as the program had it before the threads were reorganised: each panel's rows of U and
// its product are applied to every column right of it at once, in pieces of 64 columns.
int plain_dense_factor(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops) {
  auto column = [&](int j) { return a + static_cast<std::int64_t>(j - 1) * lda; };
  nb = std::max(nb, 1);
  int last = nf;
  int k = 1;
  while (k <= mf && k <= last) {
    int panel_end = std::min(k + nb - 1, last);
    int j = k;
    while (j <= panel_end && j <= mf) {
      float* cj = column(j);
      const int p = j + static_cast<int>(cblas_isamax(mf - j + 1, cj + j - 1, 1));
      const float pivot = cj[p - 1];
      if (!(std::fabs(pivot) > tol)) {
        if (last > panel_end) {
          float* cl = column(last);
          for (int t = k; t < j; ++t) {
            if (t < mf) cblas_saxpy(mf - t, -cl[t - 1], column(t) + t, 1, cl + t, 1);
          }
        }
        if (last != j) {
          cblas_sswap(mf, cj, 1, column(last), 1);
          std::swap(cols[j - 1], cols[last - 1]);
        }
        --last;
        panel_end = std::min(panel_end, last);
        continue;
      }
      if (p != j) {
        cblas_sswap(nf, a + (p - 1), lda, a + (j - 1), lda);
        std::swap(rows[p - 1], rows[j - 1]);
      }
      if (j < mf) {
        cblas_sscal(mf - j, 1.0f / pivot, cj + j, 1);
        if (j < panel_end) {
          cblas_sger(CblasColMajor, mf - j, panel_end - j, -1.0f, cj + j, 1, column(j + 1) + (j - 1), lda,
                     column(j + 1) + j, lda);
        }
      }
      ops += static_cast<double>(mf - j) * (1 + 2.0 * (panel_end - j));
      ++j;
    }
    const int pivots_end = j - 1;
    const int panel_pivots = pivots_end - k + 1;
    if (panel_pivots > 0 && panel_end < last) {
      const int width = last - panel_end;
      float* right = column(panel_end + 1);
      cblas_strsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, panel_pivots, width, 1.0f,
                  column(k) + (k - 1), lda, right + (k - 1), lda);
      if (pivots_end < mf) {
        const int m = mf - pivots_end;
        for (int first = 0; first < width; first += 64) {
          cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, std::min(64, width - first), panel_pivots, -1.0f,
                      column(k) + pivots_end, lda, right + (k - 1) + static_cast<std::int64_t>(first) * lda, lda,
                      1.0f, right + pivots_end + static_cast<std::int64_t>(first) * lda, lda);
        }
        ops += 2.0 * (mf - pivots_end) * width * panel_pivots;
      }
    }
    k = pivots_end + 1;
    if (j > mf) break;
  }
  const int rank = k - 1;
  for (int c = rank + 1; c <= nf; ++c) cols[c - 1] = -std::abs(cols[c - 1]);
  return rank;
}

struct Dense {
  int mf = 0, nf = 0;
  std::vector<float> a;
  std::vector<int> rows, cols;
  int rank = 0;
  double ops = 0.0;
};

// An mf x nf matrix of random entries, with the columns `small` (from 1) scaled far below the tolerance of 1e-3,
// so that they are left out, and `zero` all zero.
Dense random_dense(int mf, int nf, std::uint64_t seed, const std::vector<int>& small, const std::vector<int>& zero) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
  Dense d;
  d.mf = mf;
  d.nf = nf;
  d.a.resize(static_cast<std::size_t>(mf) * nf);
  for (float& v : d.a) v = entry(random);
  for (const int c : small) {
    for (int i = 0; i < mf; ++i) d.a[static_cast<std::size_t>(c - 1) * mf + i] *= 1e-7f;
  }
  for (const int c : zero) std::fill_n(d.a.begin() + static_cast<std::ptrdiff_t>(c - 1) * mf, mf, 0.0f);
  d.rows.resize(mf);
  d.cols.resize(nf);
  std::iota(d.rows.begin(), d.rows.end(), 1);
  std::iota(d.cols.begin(), d.cols.end(), 1);
  return d;
}

constexpr float tolerance = 1e-3f;

Dense factorised(Dense d, int nb, int threads) {
  omp_set_num_threads(threads);
  d.rank = lu::dense_factor(d.mf, d.nf, d.a.data(), d.mf, d.rows.data(), d.cols.data(), tolerance, nb, d.ops);
  omp_set_num_threads(omp_get_num_procs());
  return d;
}

bool same_bytes(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

class DenseFactor : public RunTest {};

TEST_F(DenseFactor, FactorsAreThoseOfThePlainAlgorithmForAnyNumberOfThreads) {
  struct Case {
    int mf, nf, nb;
    std::vector<int> small, zero;
  };
  // Several bands of panels; columns left out early (so that columns far right of the band change place with
  // them), late, at the very end and in a row; panels of other widths; more rows than columns and fewer.
  const std::vector<Case> cases{
      {700, 700, 32, {3, 40, 41, 42, 300, 650, 699, 700}, {5, 520}},
      {900, 520, 7, {1, 2, 260, 519}, {261}},
      {480, 850, 32, {100, 500, 849}, {10}},
      {600, 600, 1, {50, 599}, {}},
      {640, 640, 300, {20, 330, 600}, {331}},
      {60, 50, 8, {7, 8}, {}},
  };
  const int many = std::max(4, omp_get_num_procs());
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(testing::Message() << "case " << n);
    const Dense start = random_dense(c.mf, c.nf, 11 + n, c.small, c.zero);
    Dense expected = start;
    openblas_set_num_threads(1);
    expected.rank = plain_dense_factor(c.mf, c.nf, expected.a.data(), c.mf, expected.rows.data(),
                                       expected.cols.data(), tolerance, c.nb, expected.ops);
    // The first small column is reached, left out, and its place taken by a column far to the right.
    EXPECT_NE(std::find(expected.cols.begin(), expected.cols.end(), -c.small.front()), expected.cols.end());
    EXPECT_GT(expected.rank, std::min(c.mf, c.nf) - 12);
    for (const int threads : {1, 2, 3, many}) {
      const Dense found = factorised(start, c.nb, threads);
      EXPECT_EQ(found.rank, expected.rank) << threads << " threads";
      EXPECT_EQ(found.rows, expected.rows) << threads << " threads";
      EXPECT_EQ(found.cols, expected.cols) << threads << " threads";
      EXPECT_EQ(found.ops, expected.ops) << threads << " threads";
      EXPECT_TRUE(same_bytes(found.a, expected.a)) << threads << " threads: the factors differ";
    }
  }
}

// Many runs of a full team on a matrix wider than tall, whose last updates have a few pieces each for many
// members: the leader, done with its panels, takes their pieces with the others, and once took one of a later
// update than the piece it held, which needed that very piece, so that the run waited for ever (a schedule
// met now and then on a busy machine, within a few hundred runs). Every run ends and gives the same factors.
TEST_F(DenseFactor, EveryRunOfAFullTeamEndsWithTheSameFactors) {
  const int many = std::max(8, omp_get_num_procs());
  const Dense start = random_dense(480, 850, 5, {}, {});
  const Dense first = factorised(start, 32, many);
  for (int run = 0; run < 400; ++run) {
    const Dense found = factorised(start, 32, many);
    ASSERT_EQ(found.rank, first.rank) << "run " << run;
    ASSERT_EQ(found.rows, first.rows) << "run " << run;
    ASSERT_TRUE(same_bytes(found.a, first.a)) << "run " << run << ": the factors differ";
  }
}

}  // namespace
}  // namespace yarv::test
