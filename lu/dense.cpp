// The full part of a block: blocked LU with row interchanges and rejection of null columns, and its solve.
#include "lu/dense.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

namespace yarv::lu {

namespace {

// Columns of the trailing update handed to one call of sgemm. Fixed, so that no result depends on how many
// threads share the columns.
constexpr int update_piece = 64;

// c(1:m, 1:n) -= a(1:m, 1:k) * b(1:k, 1:n), all by columns.
void subtract_product(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c, int ldc) {
  const int pieces = (n + update_piece - 1) / update_piece;
  const double work = 2.0 * m * n * k;
#pragma omp parallel for schedule(dynamic, 1) if (pieces > 1 && work > 5.0e7)
  for (int piece = 0; piece < pieces; ++piece) {
    const int first = piece * update_piece;
    const int width = std::min(update_piece, n - first);
    cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, width, k, -1.0f, a, lda,
                b + static_cast<std::int64_t>(first) * ldb, ldb, 1.0f, c + static_cast<std::int64_t>(first) * ldc,
                ldc);
  }
}

}  // namespace

void single_threaded_blas() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
}

int dense_factor(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops) {
  single_threaded_blas();
  auto column = [&](int j) { return a + static_cast<std::int64_t>(j - 1) * lda; };  // column j, from 1
  nb = std::max(nb, 1);
  int last = nf;  // columns after it are rejected
  int k = 1;      // the next pivot
  while (k <= mf && k <= last) {
    // ---- one panel, columns k..panel_end, eliminated column by column ----
    int panel_end = std::min(k + nb - 1, last);
    int j = k;
    while (j <= panel_end && j <= mf) {
      float* cj = column(j);
      const int p = j + static_cast<int>(cblas_isamax(mf - j + 1, cj + j - 1, 1));
      const float pivot = cj[p - 1];
      if (!(std::fabs(pivot) > tol)) {
        // A null column goes to the end. The one it changes place with is brought up to the state of the
        // panel's columns first.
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
    // ---- the rest of the rows of U, and the trailing submatrix ----
    if (panel_pivots > 0 && panel_end < last) {
      const int width = last - panel_end;
      float* right = column(panel_end + 1);
      cblas_strsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, panel_pivots, width, 1.0f,
                  column(k) + (k - 1), lda, right + (k - 1), lda);
      if (pivots_end < mf) {
        subtract_product(mf - pivots_end, width, panel_pivots, column(k) + pivots_end, lda, right + (k - 1), lda,
                         right + pivots_end, lda);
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

int dense_rank(int mf, int nf, const int* cols) {
  int rank = 0;
  while (rank < std::min(mf, nf) && cols[rank] > 0) ++rank;
  return rank;
}

void dense_triangular_solves(bool trans, int rank, const float* a, int lda, float* v) {
  if (rank < 1) return;
  single_threaded_blas();
  if (!trans) {
    cblas_strsv(CblasColMajor, CblasLower, CblasNoTrans, CblasUnit, rank, a, lda, v, 1);
    cblas_strsv(CblasColMajor, CblasUpper, CblasNoTrans, CblasNonUnit, rank, a, lda, v, 1);
  } else {
    cblas_strsv(CblasColMajor, CblasUpper, CblasTrans, CblasNonUnit, rank, a, lda, v, 1);
    cblas_strsv(CblasColMajor, CblasLower, CblasTrans, CblasUnit, rank, a, lda, v, 1);
  }
}

}  // namespace yarv::lu
