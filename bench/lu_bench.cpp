// Times the sparse LU of lu/ against KLU and UMFPACK on matrices of the structure of the model's LHS.
#include <cblas.h>
#include <omp.h>
#include <suitesparse/klu.h>
#include <suitesparse/umfpack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "bench/matrix_file.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "solve/solve.h"

namespace {

using namespace yarv;
using bench::read_matrix;

// Coordinate form: entry k is values[k] at row rows[k], column cols[k], so the three vectors have
// one length, NE. The order of the entries matters: load() stores them in it, and each factorise
// copies the values back in the same order.
struct Matrix {
  int n = 0;
  std::vector<int> rows, cols;  // from 1
  std::vector<float> values;
};

// Blocks: singletons (the triangular part), small blocks, one large block; entries per column in the
// blocks, mostly near the diagonal, and a coupling to earlier blocks.
Matrix model_like(int n, int large, int per_column, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> magnitude(0.1f, 2.0f);
  // A random sign on a size of at least 0.1, so no entry is close to zero.
  auto value = [&] { return (random() % 2 ? 1.0f : -1.0f) * magnitude(random); };
  std::vector<int> orders;
  int rest = n - large;
  // About two blocks in three are singletons, the others have order 1 to 30. The minimum with rest
  // makes the orders add up to exactly n - large, so large must not exceed n.
  while (rest > 0) {
    const int order = std::min(rest, random() % 3 == 0 ? 1 + static_cast<int>(random() % 30) : 1);
    orders.push_back(order);
    rest -= order;
  }
  // The large block goes into the middle of the list, so it has small blocks both before and after
  // it to be coupled with.
  orders.insert(orders.begin() + static_cast<long>(orders.size() / 2), large);
  Matrix a;
  a.n = n;
  std::set<std::pair<int, int>> taken;
  // The first value put at a position stays and later ones are dropped, so the matrix has no
  // duplicate entries and the diagonal, put first in its column, keeps its larger value.
  auto put = [&](int i, int j, float v) {
    if (taken.insert({i, j}).second) {
      a.rows.push_back(i), a.cols.push_back(j), a.values.push_back(v);
    }
  };
  int first = 1;
  for (const int order : orders) {
    for (int j = first; j < first + order; ++j) {
      put(j, j, 4.0f * value());
      // These entries close a cycle through the block, so that it cannot be split into smaller
      // diagonal blocks. A block of order 3 starting at 5 gets (6,5), (7,6) and (5,7).
      if (order > 1) put(j == first + order - 1 ? first : j + 1, j, value());
      // Mostly near the diagonal, as the equations of one region and commodity meet their neighbours; now
      // and then anywhere in the block.
      for (int e = 0; e < per_column && order > 2; ++e) {
        const int band = std::min(order, 60);
        // For a block of order 60 or more the offset runs from -30 to 29; for one of order 5, from
        // -2 to 2. The clamp below moves rows that fall outside the block to its first or last
        // row.
        const int offset = static_cast<int>(random() % band) - band / 2;
        const int local = std::clamp(j + offset, first, first + order - 1);
        put(random() % 12 == 0 ? first + static_cast<int>(random() % order) : local, j, value());
      }
      if (first > 1) {
        // The rows lie in 1 to first - 1, above the diagonal block, so the matrix stays block
        // upper triangular until it is permuted. The first block has nothing before it and gets no
        // coupling.
        for (int e = 0; e < 2; ++e) put(1 + static_cast<int>(random() % (first - 1)), j, value());
      }
    }
    first += order;
  }
  // Independent random permutations of rows and columns hide the blocks and the diagonal, which
  // the analyse then has to find again. Only the numbers change; each entry keeps its place k and
  // its value.
  std::vector<int> p(n), q(n);
  std::iota(p.begin(), p.end(), 1);
  std::iota(q.begin(), q.end(), 1);
  std::shuffle(p.begin(), p.end(), random);
  std::shuffle(q.begin(), q.end(), random);
  for (std::size_t k = 0; k < a.rows.size(); ++k) a.rows[k] = p[a.rows[k] - 1], a.cols[k] = q[a.cols[k] - 1];
  return a;
}

// Returns the shortest of the repetitions, which is the one least disturbed by other load. The
// work really runs each time, so what it changes must allow a repeat, and the state of the last
// run is what the caller goes on with.
double seconds(const std::function<void()>& work, int repetitions) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The store as the step solver starts an analyse: its arrays of the given length, nothing grown yet, the
// analyse's compression off.
void load(const Matrix& a, std::int64_t length) {
  Status status;
  const std::int64_t ne = static_cast<std::int64_t>(a.rows.size());
  // At least two places per entry, whatever the caller asks for; run() asks for three.
  length = std::max(length, 2 * ne);
  zgmnz::eqrow.allocate(length, status);
  zgmnz::eqcol.allocate(length, status);
  zgmnz::eqcoef.allocate(length, status);
  // These sizes are int, so the length has to fit in one. They are global like the arrays, and
  // without setting them here a repeated analyse would start from what the previous one left.
  zgmnz::mmnz = zgmnz::mmnz1 = zgmnz::mmnz2 = zgmnz::mmnz48 = zgmnz::minmmnz = static_cast<int>(length);
  zgmnz::numnwalnz = zgmnz::numtry1fails = zgmnz::numtry2fails = zgmnz::numtry3fails = 0;
  qvbas1::compressma48a = "no";
  for (std::int64_t k = 0; k < ne; ++k) {
    // The parentheses of the store's arrays count from 1, whereas data() and begin() point at that
    // same first entry.
    zgmnz::eqrow(k + 1) = a.rows[k], zgmnz::eqcol(k + 1) = a.cols[k], zgmnz::eqcoef(k + 1) = a.values[k];
  }
}

// Does not return, so the code after a check can rely on a successful result. The text is printed
// with its length and need not end in a null character.
void fail(const char* what, const Status& status, int info) {
  std::fprintf(stderr, "%s failed (info %d): %.*s\n", what, info, static_cast<int>(status.text().size()),
               status.text().data());
  std::exit(1);
}

// The controls, KEEP and work space for one matrix, kept from one phase to the next. The entries
// and factors are in the global store instead, so only one matrix can be in work at a time. The
// order is load(), analyse(), factorise(1), then factorise(2) or solve() as often as wanted.
struct Ours {
  std::array<float, 10> cntl{};
  std::array<int, 20> icntl{};
  std::array<int, 20> info{}, info_b{};
  std::array<float, 10> rinfo{}, rinfo_b{};
  std::vector<int> keep, iw;
  std::vector<float> w;
  Zgma48a1 s1;
  Zgma48a2 s2;
  // The step solver's growth: by its increase rate, switching the analyse's compression on after a few.
  // The time it takes is counted.
  StoreGrowth step_solvers = store_growth();
  // Both run on over the life of the object, through repeated analyses and factorises; nothing
  // sets them back to zero.
  double growth_seconds = 0.0;
  int growths = 0;
  // The lambda holds this, so a copy of the object would still grow and count through the
  // original.
  StoreGrowth grow = [this](std::string_view caller, std::string_view dowhich, int use_rate, std::int64_t needed,
                            int& compress_on, Status& status) {
    const auto start = std::chrono::steady_clock::now();
    step_solvers(caller, dowhich, use_rate, needed, compress_on, status);
    growth_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++growths;
  };
  int n, ne;
  explicit Ours(const Matrix& a) : n(a.n), ne(static_cast<int>(a.rows.size())) {
    ma48i(cntl, icntl);
    keep.resize(ma48_keep_size(n));
    iw.resize(ma48_iw_size(n));
    w.resize(n);
  }
  // Needs a fresh load() before each call, because it works in place on the store. A negative
  // info[0] is a failure; positive values are let through.
  void analyse() {
    Status status;
    ma48ag(n, n, ne, 1, keep, cntl, icntl, iw, info, rinfo, zgdebg::debg, s1, s2, grow, arithmetic_check(), status);
    if (status.failed() || info[0] < 0) fail("ma48ag", status, info[0]);
  }
  // The step solver puts the LHS of each step into eqcoef(1..NE) in the order of its entries.
  void factorise(int job, const Matrix& a) {
    // The factors overwrite the values in the store, so they are copied in again before every
    // factorisation; this copy is part of the time measured.
    std::copy(a.values.begin(), a.values.end(), zgmnz::eqcoef.begin());
    Status status;
    // Job 1 factorises after an analyse; job 2 repeats it with the pivots already chosen and so
    // needs an earlier job 1 on the same pattern.
    ma48bg(n, n, ne, job, std::span<const int>(zgmnz::eqcol.data(), ne), keep, cntl, icntl, w, iw, info_b, rinfo_b,
           zgdebg::debg, grow, status);
    if (status.failed() || info_b[0] < 0) fail("ma48bg", status, info_b[0]);
  }
  void solve(std::vector<float>& b, std::vector<float>& x) {
    std::vector<float> work(4 * static_cast<std::size_t>(n));
    std::vector<int> iwork(n);
    std::array<float, 3> error{};
    std::array<int, 20> info_c{};
    // The two arrays can differ in length after the store has grown, so the length passed on is
    // the one that both have.
    const int la = static_cast<int>(std::min(zgmnz::eqrow.size(), zgmnz::eqcoef.size()));
    ma48c(n, n, false, 1, la, std::span<const float>(zgmnz::eqcoef.data(), la),
          std::span<const int>(zgmnz::eqrow.data(), la), keep, cntl, icntl, b, x, error, work, iwork, info_c);
  }
};

// The same matrix in compressed columns, counted from 0 and in double precision, as the KLU and
// UMFPACK calls below take it.
struct ColumnForm {
  std::vector<int> ap, ai;
  std::vector<double> ax;
  explicit ColumnForm(const Matrix& a) : ap(a.n + 1, 0), ai(a.rows.size()), ax(a.rows.size()) {
    // Columns count from 1, so the count of a column lands one place after its start and the
    // running sum gives the starts directly. With n = 3 and columns 1, 1, 3 the counts 0 2 0 1
    // become 0 2 2 3, where the empty second column starts and ends at 2.
    for (const int c : a.cols) ++ap[c];
    for (int j = 0; j < a.n; ++j) ap[j + 1] += ap[j];
    // The next free place of each column; a copy, since ap itself must keep the starts.
    std::vector<int> next(ap.begin(), ap.end() - 1);
    for (std::size_t k = 0; k < a.rows.size(); ++k) {
      const int p = next[a.cols[k] - 1]++;
      ai[p] = a.rows[k] - 1;
      ax[p] = a.values[k];
    }
    // UMFPACK wants the rows of each column in order.
    for (int j = 0; j < a.n; ++j) {
      std::vector<std::pair<int, double>> column;
      for (int p = ap[j]; p < ap[j + 1]; ++p) column.emplace_back(ai[p], ax[p]);
      std::sort(column.begin(), column.end());
      for (int p = ap[j]; p < ap[j + 1]; ++p) ai[p] = column[p - ap[j]].first, ax[p] = column[p - ap[j]].second;
    }
  }
};

// The order of the largest full part of the blocks that KEEP describes: a block of order K with NP pivots
// chosen sparsely leaves a full part of K - NP columns.
int dense_order(const std::vector<int>& keep, int n) {
  auto at = [&](std::int64_t k) { return keep[k - 1]; };  // KEEP(k)
  const std::int64_t m = n;
  // The number of blocks sits in the third place of the first block's triple. With n = 100 it is
  // KEEP(605), the first block has its order in KEEP(603) and its pivots in KEEP(604), and the
  // second block has them in 606 and 607.
  const int nb = at(m + 5 * n + 2 + 3);
  int largest = 0;
  for (int jb = 1; jb <= nb; ++jb) {
    const int np = at(m + 5 * n + 1 + 3 * jb);
    // A block of order 40 with 25 pivots leaves 15. A negative value is no count of pivots, and
    // subtracting it would give more than the block's order, so such blocks are passed over.
    if (np >= 0) largest = std::max(largest, at(m + 5 * n + 3 * jb) - np);
  }
  return largest;
}

// OpenBLAS's own single-precision rate on the machine now: C = C - A B with square matrices of order d, on
// `threads` threads of its own.
double sgemm_rate(int d, int threads, int repetitions) {
  // Without a full part there is nothing to multiply, and the rate and the ratio made from it
  // print as nan.
  if (d < 1) return NAN;
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const std::size_t size = static_cast<std::size_t>(d) * d;
  std::vector<float> x(size), y(size), z(size);
  for (std::size_t k = 0; k < size; ++k) x[k] = value(random), y[k] = value(random), z[k] = value(random);
  openblas_set_num_threads(threads);
  const double time = seconds(
      [&] {
        cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, d, d, d, -1.0f, x.data(), d, y.data(), d, 1.0f,
                    z.data(), d);
      },
      std::max(repetitions, 2));
  // The thread number is a global setting of OpenBLAS, so it is put back to one for whatever runs
  // next.
  openblas_set_num_threads(1);
  // Each of the d * d * d terms takes a multiplication and an addition: d = 1000 in 0.02 s is 100
  // GFLOP/s. The cast comes first because the product would overflow an int.
  return 2.0 * static_cast<double>(d) * d * d / time / 1e9;
}

// Times our phases first, then KLU's and UMFPACK's on the same matrix, and prints the table at the
// end. Each phase uses what the last repetition of the one before it left behind, so the blocks
// cannot be reordered freely.
void run(const char* name, const Matrix& a, int repetitions) {
  const int n = a.n;
  const int ne = static_cast<int>(a.rows.size());
  std::fprintf(stderr, "\n%s: N = %d, NE = %d\n", name, n, ne);
  // Read before the thread number is lowered to 1 below, as it is needed to restore it.
  const int all = omp_get_max_threads();

  // ---- ours ----
  Ours ours(a);
  const double our_analyse = seconds(
      [&] {
        load(a, 3 * static_cast<std::int64_t>(ne));
        ours.analyse();
      },
      repetitions);
  if (std::getenv("LU_BENCH_ANALYSE_ONLY") != nullptr) {
    std::fprintf(stderr, "  analyse %.3f s, of which %d enlargements of the store %.3f s\n", our_analyse, ours.growths,
                 ours.growth_seconds);
    return;
  }
  // The factorisations are timed in the store that the last analyse left.
  ours.factorise(1, a);
  // The untimed factorise just before has already met any growth of the store that the first one
  // needs.
  const double our_factorise = seconds([&] { ours.factorise(1, a); }, repetitions);
  omp_set_num_threads(1);
  const double our_factorise_1 = seconds([&] { ours.factorise(1, a); }, repetitions);
  const double our_refactor_1 = seconds([&] { ours.factorise(2, a); }, repetitions);
  omp_set_num_threads(all);
  const double our_refactor = seconds([&] { ours.factorise(2, a); }, repetitions);
  std::vector<float> b(n, 1.0f), x(n);
  const double our_solve = seconds(
      [&] {
        std::fill(b.begin(), b.end(), 1.0f);
        ours.solve(b, x);
      },
      repetitions);

  const int dense = dense_order(ours.keep, n);
  // The operations are those of the latest factorisation, the refactorise with all threads, and so
  // belong to the time they are divided by.
  const double refactorise_rate = static_cast<double>(ours.rinfo_b[0]) / our_refactor / 1e9;
  const double sgemm = sgemm_rate(dense, all, repetitions);
  std::fprintf(stderr, "  dense part %d x %d, %.3g operations in the refactorise\n", dense, dense,
               static_cast<double>(ours.rinfo_b[0]));
  std::fprintf(stderr,
               "  long lines: %lld indexed, %lld look-ups, %lld grown in place, %lld moved; %lld blocks mapped, "
               "at most %lld active rows\n",
               static_cast<long long>(long_lines.indexed), static_cast<long long>(long_lines.looked_up),
               static_cast<long long>(long_lines.grown_in_place), static_cast<long long>(long_lines.moved),
               static_cast<long long>(long_lines.mapped), static_cast<long long>(long_lines.mapped_rows));
  std::fprintf(stderr,
               "efficiency: analyse %.3f s, factorise %.3f s (1 thread), refactorise %.1f GFLOP/s (%d threads), "
               "sgemm %.1f GFLOP/s, analyse/factorise %.2f, refactorise/sgemm %.2f\n",
               our_analyse, our_factorise_1, refactorise_rate, all, sgemm, our_analyse / our_factorise_1,
               refactorise_rate / sgemm);
  // LU_BENCH_OURS_ONLY leaves KLU and UMFPACK out: on the largest systems they take far longer than ours.
  if (std::getenv("LU_BENCH_OURS_ONLY") != nullptr) return;

  // ---- KLU ----
  ColumnForm c(a);
  klu_common common;
  klu_defaults(&common);
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  const double klu_analyse_time = seconds(
      [&] {
        // Frees the result of the previous repetition, which would otherwise leak; the guard skips
        // the first one.
        if (symbolic) klu_free_symbolic(&symbolic, &common);
        symbolic = klu_analyze(n, c.ap.data(), c.ai.data(), &common);
      },
      repetitions);
  const double klu_factor_time = seconds(
      [&] {
        if (numeric) klu_free_numeric(&numeric, &common);
        numeric = klu_factor(c.ap.data(), c.ai.data(), c.ax.data(), symbolic, &common);
      },
      repetitions);
  // Keeps the pivot order found by klu_factor and replaces only the values in numeric, the
  // counterpart of our job 2.
  const double klu_refactor_time =
      seconds([&] { klu_refactor(c.ap.data(), c.ai.data(), c.ax.data(), symbolic, numeric, &common); }, repetitions);
  std::vector<double> xb(n);
  const double klu_solve_time = seconds(
      [&] {
        // klu_solve writes the solution over the right-hand side, so the ones must be put back
        // before each repetition.
        std::fill(xb.begin(), xb.end(), 1.0);
        klu_solve(symbolic, numeric, n, 1, xb.data(), &common);
      },
      repetitions);
  if (std::getenv("LU_BENCH_DEBUG")) {
    int bad = 0;
    for (int i = 0; i < n; ++i) bad += std::isfinite(x[i]) ? 0 : 1;
    std::fprintf(stderr, "  debug: %d non-finite of ours; KLU status %d; ours info %d %d rank %d\n", bad,
                 common.status, ours.info[0], ours.info_b[0], ours.info_b[4]);
  }
  // Both solutions belong to a right-hand side of ones, so they can be compared entry by entry;
  // ours is in single precision, KLU's in double.
  double difference = 0.0, largest = 0.0;
  for (int i = 0; i < n; ++i) {
    difference = std::max(difference, std::abs(x[i] - xb[i]));
    largest = std::max(largest, std::abs(xb[i]));
  }
  // Taken before numeric is freed.
  const double klu_entries = static_cast<double>(numeric->lnz) + numeric->unz;
  klu_free_numeric(&numeric, &common);
  klu_free_symbolic(&symbolic, &common);

  // ---- UMFPACK (it may run out of memory on the larger matrices) ----
  void* usymbolic = nullptr;
  void* unumeric = nullptr;
  double control[UMFPACK_CONTROL], uinfo[UMFPACK_INFO];
  umfpack_di_defaults(control);
  // LU_BENCH_NO_UMFPACK leaves it out: on the larger systems of the model it takes far longer than the others.
  bool umf_ok = std::getenv("LU_BENCH_NO_UMFPACK") == nullptr;
  const double umf_analyse = !umf_ok ? NAN : seconds(
      [&] {
        if (usymbolic) umfpack_di_free_symbolic(&usymbolic);
        // Once a call has failed, umf_ok stays false and the remaining repetitions and phases make
        // no further UMFPACK calls.
        umf_ok = umf_ok && umfpack_di_symbolic(n, n, c.ap.data(), c.ai.data(), c.ax.data(), &usymbolic, control,
                                               uinfo) == UMFPACK_OK;
      },
      repetitions);
  double umf_factor = NAN, umf_solve = NAN;
  if (umf_ok) {
    umf_factor = seconds(
        [&] {
          if (unumeric) umfpack_di_free_numeric(&unumeric);
          umf_ok = umf_ok && umfpack_di_numeric(c.ap.data(), c.ai.data(), c.ax.data(), usymbolic, &unumeric, control,
                                                uinfo) == UMFPACK_OK;
        },
        repetitions);
  }
  if (umf_ok) {
    // UMFPACK writes the solution to a vector of its own, so the right-hand side is filled only
    // once.
    std::vector<double> ub(n, 1.0), ux(n);
    umf_solve = seconds(
        [&] {
          umf_ok = umf_ok && umfpack_di_solve(UMFPACK_A, c.ap.data(), c.ai.data(), c.ax.data(), ux.data(), ub.data(),
                                              unumeric, control, uinfo) == UMFPACK_OK;
        },
        repetitions);
  }
  // The analyse time is finite only if UMFPACK was run, so leaving it out on purpose reports no
  // failure.
  if (!umf_ok && std::isfinite(umf_analyse)) {
    std::fprintf(stderr, "  UMFPACK failed (status %.0f); its columns show nan\n", uinfo[UMFPACK_STATUS]);
    umf_factor = umf_solve = NAN;
  }
  if (unumeric) umfpack_di_free_numeric(&unumeric);
  if (usymbolic) umfpack_di_free_symbolic(&usymbolic);

  std::fprintf(stderr, "  %-22s %10s %10s %10s %8s %8s\n", "seconds (best)", "ours", "KLU", "UMFPACK", "/KLU", "/UMF");
  // The last two columns are our time divided by theirs: below 1 ours is faster, and nan means
  // there is no time to compare with.
  auto line = [](const char* what, double o, double k, double u) {
    std::fprintf(stderr, "  %-22s %10.4f %10.4f %10.4f %8.2f %8.2f\n", what, o, k, u, o / k, o / u);
  };
  line("analyse", our_analyse, klu_analyse_time, umf_analyse);
  line("factorise", our_factorise, klu_factor_time, umf_factor);
  // No separate refactorise is timed for UMFPACK, so its factorise time stands in this row too.
  line("refactorise", our_refactor, klu_refactor_time, umf_factor);
  line("solve", our_solve, klu_solve_time, umf_solve);
  line("refactorise + solve", our_refactor + our_solve, klu_refactor_time + klu_solve_time, umf_factor + umf_solve);
  std::fprintf(stderr, "  refactorise with 1 thread %.4f s, with %d threads %.4f s\n", our_refactor_1, all, our_refactor);
  std::fprintf(stderr, "  largest |x - x(KLU)| / largest |x(KLU)| = %.2e; factor entries: ours %d, KLU %.0f\n",
              difference / largest, ours.info_b[3], klu_entries);
}

}  // namespace

// lu_bench [repetitions] [matrix file]: the model-like matrices, or the one of the file.
int main(int argc, char** argv) {
  // LU_BENCH_LONG_LINES="long,longer,short": the limits of the analyse's indexed long lines, for tuning them.
  if (const char* limits = std::getenv("LU_BENCH_LONG_LINES")) {
    // Fields that the text does not give keep their values: "40,10" sets the first two and leaves
    // short_line alone. It has to happen before the first analyse.
    std::sscanf(limits, "%d,%d,%d", &long_lines.long_line, &long_lines.longer_than_pivot, &long_lines.short_line);
  }
  // LU_BENCH_MAP="density,percent": when the analyse maps the active part of a block.
  if (const char* map = std::getenv("LU_BENCH_MAP")) {
    std::sscanf(map, "%lf,%d", &long_lines.map_density, &long_lines.map_store_percent);
  }
  // Text that is not a number counts as 0 and becomes 1 repetition. A matrix file is therefore
  // read only as the second argument, after the repetitions.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (argc > 2) {
    run(argv[2], read_matrix<Matrix>(argv[2]), repetitions);
    return 0;
  }
  // Order 20000 with one block of 2500, up to 4 further entries per column in the larger blocks,
  // and seed 1; the fixed seeds give the same matrices in every run of one build.
  run("medium (model-like)", model_like(20000, 2500, 4, 1), repetitions);
  run("large (model-like)", model_like(80000, 12000, 4, 2), repetitions);
  run("larger random of the same structure", model_like(150000, 20000, 4, 3), repetitions);
  return 0;
}
