/*
 * Makes sparse test matrices as triplets with indices from 1, runs the ma48 routines on them and
 * computes a double precision answer with KLU to compare with. The factorisation works in the
 * global zgmnz arrays, which hold the matrix first and the factors later, so one matrix is in work
 * at a time. The order of calls is load_store, analyse, factorise, then solve or refactorise. The
 * reference solution comes from the triplets themselves and leaves those arrays alone.
 */
#include "tests/lu/lu_matrices.h"

#include <suitesparse/klu.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "statements/statements.h"

namespace yarv::test {

namespace {

float random_value(std::mt19937_64& random) {
  std::uniform_real_distribution<float> magnitude(0.1f, 2.0f);
  // The draws one after the other: the operands of one expression are evaluated in an order that each compiler
  // chooses, and the matrices must be the same whichever compiler built the tests.
  const float sign = random() % 2 == 0 ? 1.0f : -1.0f;
  return sign * magnitude(random);
}

// Permutes rows, columns and the order of the triplets independently, which hides the planted
// blocks. With p = {3, 1, 2}, an entry of row 1 lands in row 3.
SparseMatrix shuffled(const SparseMatrix& a, std::mt19937_64& random) {
  std::vector<int> p(a.n), q(a.n);
  std::iota(p.begin(), p.end(), 1);
  std::iota(q.begin(), q.end(), 1);
  std::shuffle(p.begin(), p.end(), random);
  std::shuffle(q.begin(), q.end(), random);
  SparseMatrix b;
  b.n = a.n;
  std::vector<int> order(a.entries());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  for (const int k : order) b.add(p[a.rows[k] - 1], q[a.cols[k] - 1], a.values[k]);
  return b;
}

}  // namespace

SparseMatrix planted_matrix(const std::vector<int>& block_orders, int per_column, double coupling,
                            std::uint64_t seed) {
  std::mt19937_64 random(seed);
  SparseMatrix a;
  for (const int order : block_orders) a.n += order;
  std::set<std::pair<int, int>> taken;
  auto put = [&](int i, int j, float v) {
    // The first value put at a position stays and a repeat is dropped, so no position occurs twice
    // and a column may get fewer than per_column extra entries.
    if (taken.insert({i, j}).second) a.add(i, j, v);
  };
  int first = 1;
  for (const int order : block_orders) {
    for (int j = first; j < first + order; ++j) {
      // A strong diagonal, and a cycle through the block so that it cannot split further.
      put(j, j, 4.0f * random_value(random));
      // In a block of order 3 starting at 2, columns 2, 3 and 4 get rows 3, 4 and 2. A block of
      // order 2 is full after this, and the loop below skips it.
      if (order > 1) put(j == first + order - 1 ? first : j + 1, j, random_value(random));
      // The value is drawn before the row, in a statement of its own (see random_value).
      for (int e = 0; e < per_column && order > 2; ++e) {
        const float value = random_value(random);
        put(first + static_cast<int>(random() % order), j, value);
      }
      // Entries above the diagonal blocks couple this column to earlier blocks.
      if (first > 1 && std::uniform_real_distribution<double>(0, 1)(random) < coupling) {
        const float value = random_value(random);
        // Rows 1 to first - 1 belong to earlier blocks, so the matrix is block upper triangular
        // until the shuffle. The test of first also keeps the modulus above zero.
        put(1 + static_cast<int>(random() % (first - 1)), j, value);
      }
    }
    first += order;
  }
  return shuffled(a, random);
}

SparseMatrix random_matrix(int n, int per_column, std::uint64_t seed) { return planted_matrix({n}, per_column, 0, seed); }

// The length counts draws, not entries: a position already taken is passed over, so a line may
// gain fewer.
SparseMatrix long_lines_matrix(int n, int per_column, int long_rows, int long_columns, int length,
                               std::uint64_t seed) {
  SparseMatrix a = random_matrix(n, per_column, seed);
  std::mt19937_64 random(seed + 1000);
  std::set<std::pair<int, int>> taken;
  for (int k = 0; k < a.entries(); ++k) taken.insert({a.rows[k], a.cols[k]});
  auto put = [&](int i, int j) {
    if (taken.insert({i, j}).second) a.add(i, j, random_value(random));
  };
  for (int line = 0; line < std::max(long_rows, long_columns); ++line) {
    const int i = 1 + static_cast<int>(random() % n);
    const int j = 1 + static_cast<int>(random() % n);
    for (int e = 0; e < length; ++e) {
      if (line < long_rows) put(i, 1 + static_cast<int>(random() % n));
      if (line < long_columns) put(1 + static_cast<int>(random() % n), j);
    }
  }
  return a;
}

// Collects the parts of the store that KEEP describes as factors, leaving out the rest. The two
// results differ in length, because a dense part has mf * nf values but mf + nf indices: for 3 x
// 2, six against five.
void meaningful_factors(const std::vector<int>& keep, int n, std::vector<int>& rows, std::vector<float>& values) {
  auto at = [&](std::int64_t k) { return keep[k - 1]; };  // KEEP(k)
  const int m = n;
  const int f = at(m + 5 * n + 2) - 1;
  rows.assign(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + f);
  values.assign(zgmnz::eqcoef.begin(), zgmnz::eqcoef.begin() + f);
  const int nb = at(m + 5 * n + 2 + 3);
  int first = 1;
  for (int jb = 1; jb <= nb; ++jb) {
    const int order = at(m + 5 * n + 3 * jb);
    const int np = at(m + 5 * n + 1 + 3 * jb);
    // A negative np marks a triangular block, which has no factors to collect.
    if (np >= 0) {
      // For the first block this place in KEEP holds the block count, so its start is taken as 1.
      // With f = 10, start is 10 and the block begins at position 11.
      const std::int64_t start = f + (jb == 1 ? 1 : at(m + 5 * n + 2 + 3 * jb)) - 1;  // position before FACT(1)
      const int last_l = at(m + n + first + order - 1);
      const int mf = zgmnz::eqrow(start + 2);
      const int nf = order - np;
      for (std::int64_t p = start + 1; p <= start + last_l; ++p) {
        rows.push_back(zgmnz::eqrow(p));
        values.push_back(zgmnz::eqcoef(p));
      }
      for (std::int64_t p = 1; p <= static_cast<std::int64_t>(mf) * nf; ++p) values.push_back(zgmnz::eqcoef(start + last_l + p));
      for (std::int64_t p = 1; p <= mf + nf; ++p) rows.push_back(zgmnz::eqrow(start + last_l + p));
    }
    first += order;
  }
}

// Allocates at least twice as many places as there are entries, even if length is smaller.
void load_store(const SparseMatrix& a, std::int64_t length) {
  Status status;
  length = std::max<std::int64_t>(length, 2 * a.entries());
  zgmnz::eqrow.allocate(length, status);
  zgmnz::eqcol.allocate(length, status);
  zgmnz::eqcoef.allocate(length, status);
  for (int k = 0; k < a.entries(); ++k) {
    zgmnz::eqrow(k + 1) = a.rows[k];
    zgmnz::eqcol(k + 1) = a.cols[k];
    zgmnz::eqcoef(k + 1) = a.values[k];
  }
  zgmnz::mmnz = zgmnz::mmnz1 = zgmnz::mmnz2 = static_cast<int>(length);
}

// The callback keeps a pointer to this object, which must outlive it.
StoreGrowth CountingGrowth::function() {
  return [this](std::string_view, std::string_view dowhich, int use_rate, std::int64_t needed, int&,
                Status& status) {
    ++calls;
    this->needed.push_back(needed);
    use_rates.push_back(use_rate);
    // The division comes first and drops the remainder: 250 needed with a margin of 20 gives 250 +
    // 2 * 20 = 290, and a need below 100 gets no margin.
    const std::int64_t length = needed + needed / 100 * margin_percent;
    zgmnz::eqrow.resize(length, status);
    zgmnz::eqcoef.resize(length, status);
    if (dowhich == "3") zgmnz::eqcol.resize(length, status);
  };
}

Factorisation::Factorisation(const SparseMatrix& a) : n(a.n), ne(a.entries()) {
  ma48i(cntl, icntl);
  keep.assign(static_cast<std::size_t>(ma48_keep_size(n)), 0);
  iw.assign(static_cast<std::size_t>(ma48_iw_size(n)), 0);
  w.assign(static_cast<std::size_t>(n), 0.0f);
}

ArithmeticCheck statements_check() {
  return [](std::string_view where, Status& status) { qvaprw(where, "", status); };
}

void Factorisation::analyse(int job, Status& status) {
  ma48ag(n, n, ne, job, keep, cntl, icntl, iw, info, rinfo, zgdebg::debg, stats1, stats2, growth.function(),
         statements_check(), status);
}

// The span points into eqcol, so it stays valid only while eqcol is not resized; the growth
// callback does that only for "3".
void Factorisation::factorise(int job, Status& status) {
  ma48bg(n, n, ne, job, std::span<const int>(zgmnz::eqcol.data(), static_cast<std::size_t>(ne)), keep, cntl, icntl,
         w, iw, info_b, rinfo_b, zgdebg::debg, growth.function(), status);
}

// Only the values are replaced, place by place, so the matrix needs the same pattern in the same
// triplet order as the one analysed.
void Factorisation::refactorise(const SparseMatrix& a, Status& status) {
  for (int k = 0; k < a.entries(); ++k) zgmnz::eqcoef(k + 1) = a.values[k];
  factorise(2, status);
}

// Reads the factors from the global store, so no other matrix may be loaded between factorise and
// this call.
std::vector<float> Factorisation::solve(const std::vector<float>& b, int job, bool trans, std::array<float, 3>& error,
                                        int& info1) const {
  std::vector<float> rhs = b, x(n), work(4 * static_cast<std::size_t>(n));
  std::vector<int> iwork(n);
  std::array<int, ma48_info_size> solve_info{};
  const int la = static_cast<int>(std::min(zgmnz::eqrow.size(), zgmnz::eqcoef.size()));
  ma48c(n, n, trans, job, la, std::span<const float>(zgmnz::eqcoef.data(), la),
        std::span<const int>(zgmnz::eqrow.data(), la), keep, cntl, icntl, rhs, x, error, work, iwork, solve_info);
  info1 = solve_info[0];
  return x;
}

std::vector<double> reference_solve(const SparseMatrix& a, const std::vector<float>& b, bool trans) {
  const int n = a.n;
  std::vector<int> ap(n + 1, 0), ai(a.entries());
  std::vector<double> ax(a.entries());
  // Columns count from 1, so each count lands one place up and the running sum gives the column
  // starts: columns 1, 1, 3 with n = 3 give {0, 2, 0, 1}, then {0, 2, 2, 3}.
  for (int k = 0; k < a.entries(); ++k) ++ap[a.cols[k]];
  for (int j = 0; j < n; ++j) ap[j + 1] += ap[j];
  std::vector<int> next(ap.begin(), ap.end() - 1);
  for (int k = 0; k < a.entries(); ++k) {
    const int p = next[a.cols[k] - 1]++;
    ai[p] = a.rows[k] - 1;
    ax[p] = a.values[k];
  }
  klu_common common;
  klu_defaults(&common);
  klu_symbolic* symbolic = klu_analyze(n, ap.data(), ai.data(), &common);
  klu_numeric* numeric = klu_factor(ap.data(), ai.data(), ax.data(), symbolic, &common);
  std::vector<double> x(b.begin(), b.end());
  if (trans) {
    klu_tsolve(symbolic, numeric, n, 1, x.data(), &common);
  } else {
    klu_solve(symbolic, numeric, n, 1, x.data(), &common);
  }
  klu_free_numeric(&numeric, &common);
  klu_free_symbolic(&symbolic, &common);
  return x;
}

// Divides the largest error by the largest reference component, not entry by entry: {4, 0.75}
// against {4, 0.5} gives 0.25 / 4 = 0.0625. The floor of 1e-300 avoids dividing by zero when the
// reference is all zero.
double relative_error(const std::vector<float>& x, const std::vector<double>& reference) {
  double largest = 0.0, difference = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    largest = std::max(largest, std::fabs(reference[i]));
    difference = std::max(difference, std::fabs(x[i] - reference[i]));
  }
  return difference / std::max(largest, 1e-300);
}

}  // namespace yarv::test
