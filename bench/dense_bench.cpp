// Times the dense factorisation of the full part with 1, 4, 8 and all threads beside OpenBLAS's own threaded
// sgemm on a square matrix of the same order, in one run, and shows whether the factors are the same for every
// number of threads.
//
//   dense_bench ORDER [repetitions]   a random ORDER x ORDER matrix, factorised by the dense kernel alone
//   dense_bench FILE [repetitions]    the matrix of a file in lu_bench's form: one analyse, then the
//                                     refactorise of the whole sparse LU (its full part is the dense work)
//
// The machine is shared: the load average is printed before and after, and the ratios of one run count more
// than its absolute rates.
#include <cblas.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "lu/dense.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "statements/statements.h"

namespace {

using namespace yarv;

double best_seconds(const std::function<void()>& setup, const std::function<void()>& work, int repetitions) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    setup();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::uint64_t checksum(const void* data, std::size_t bytes, std::uint64_t hash = 1469598103934665603ull) {
  const auto* byte = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ byte[i]) * 1099511628211ull;
  return hash;
}

// One factorisation to be timed: prepare() restores its input, factorise() does it and returns the operations
// counted, factors() the checksum of the result.
struct Subject {
  int order = 0;  // of the dense part
  std::function<void()> prepare;
  std::function<double()> factorise;
  std::function<std::uint64_t()> factors;
};

Subject random_dense(int order) {
  auto start = std::make_shared<std::vector<float>>(static_cast<std::size_t>(order) * order);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
  for (float& v : *start) v = entry(random);
  auto a = std::make_shared<std::vector<float>>();
  auto rows = std::make_shared<std::vector<int>>(order), cols = std::make_shared<std::vector<int>>(order);
  Subject s;
  s.order = order;
  s.prepare = [=] {
    *a = *start;
    std::iota(rows->begin(), rows->end(), 1);
    std::iota(cols->begin(), cols->end(), 1);
  };
  s.factorise = [=] {
    double ops = 0.0;
    lu::dense_factor(order, order, a->data(), order, rows->data(), cols->data(), 0.0f, 32, ops);
    return ops;
  };
  s.factors = [=] { return checksum(rows->data(), rows->size() * sizeof(int), checksum(a->data(), a->size() * 4)); };
  return s;
}

// A square matrix in column form, little-endian: n and ne (int32), the n + 1 column pointers and the ne rows
// (int32, from 0), the ne values (float32).
struct SparseLu {
  int n = 0, ne = 0;
  std::vector<int> rows, cols;
  std::vector<float> values;
  std::array<float, 10> cntl{};
  std::array<int, 20> icntl{}, info{}, info_b{};
  std::array<float, 10> rinfo{}, rinfo_b{};
  std::vector<int> keep, iw;
  std::vector<float> w;

  explicit SparseLu(const char* path) {
    std::ifstream file(path, std::ios::binary);
    auto take = [&](void* into, std::size_t bytes) {
      if (!file.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes))) {
        std::fprintf(stderr, "%s ends early\n", path);
        std::exit(1);
      }
    };
    take(&n, 4);
    take(&ne, 4);
    std::vector<int> pointers(static_cast<std::size_t>(n) + 1);
    rows.resize(ne);
    values.resize(ne);
    take(pointers.data(), pointers.size() * 4);
    take(rows.data(), rows.size() * 4);
    take(values.data(), values.size() * 4);
    cols.resize(ne);
    for (int j = 0; j < n; ++j) std::fill(cols.begin() + pointers[j], cols.begin() + pointers[j + 1], j + 1);
    for (int& r : rows) ++r;
    ma48i(cntl, icntl);
    keep.resize(ma48_keep_size(n));
    iw.resize(ma48_iw_size(n));
    w.resize(n);
  }

  // The arithmetic problems are checked around each block analyse, as the step solver checks them.
  ArithmeticCheck arithmetic_check = [](std::string_view where, Status& status) { qvaprw(where, "", status); };

  // Grows the store by half, and asks the analyse to compress before it grows again.
  StoreGrowth grow = [](std::string_view, std::string_view which, int, std::int64_t needed, int& compress_on,
                        Status& status) {
    compress_on = 1;
    const std::int64_t length = needed + needed / 2;
    zgmnz::eqrow.resize(length, status);
    zgmnz::eqcoef.resize(length, status);
    if (which == "3") zgmnz::eqcol.resize(length, status);
  };

  void analyse() {
    Status status;
    const std::int64_t length = 4 * static_cast<std::int64_t>(ne);
    zgmnz::eqrow.allocate(length, status);
    zgmnz::eqcol.allocate(length, status);
    zgmnz::eqcoef.allocate(length, status);
    std::copy(rows.begin(), rows.end(), zgmnz::eqrow.begin());
    std::copy(cols.begin(), cols.end(), zgmnz::eqcol.begin());
    std::copy(values.begin(), values.end(), zgmnz::eqcoef.begin());
    Zgma48a1 s1;
    Zgma48a2 s2;
    ma48ag(n, n, ne, 1, keep, cntl, icntl, iw, info, rinfo, zgdebg::debg, s1, s2, grow, arithmetic_check, status);
    if (status.failed() || info[0] < 0) fail("ma48ag", status, info[0]);
  }

  double factorise(int job) {
    std::copy(values.begin(), values.end(), zgmnz::eqcoef.begin());
    Status status;
    ma48bg(n, n, ne, job, std::span<const int>(zgmnz::eqcol.data(), ne), keep, cntl, icntl, w, iw, info_b, rinfo_b,
           zgdebg::debg, grow, status);
    if (status.failed() || info_b[0] < 0) fail("ma48bg", status, info_b[0]);
    return rinfo_b[0];
  }

  // The largest full part among the blocks: the factors of block jb start at KEEP(KBLOCK) - 1 plus KEEP(KBLOCK +
  // 3 jb) (1 for the first block, whose place holds the number of blocks), and their second row number is the
  // order of the full part.
  int full_order() const {
    const lu::KeepLayout layout{n, n};
    const lu::From1<const int> k(keep.data());
    const int blocks = k[layout.kblock() + 3];
    int largest = 0;
    for (int jb = 1; jb <= blocks; ++jb) {
      if (k[layout.mblock() + 3 * jb] < 0) continue;
      const std::int64_t start = k[layout.kblock()] - 1 + (jb == 1 ? 1 : k[layout.kblock() + 3 * jb]);
      largest = std::max(largest, zgmnz::eqrow(start + 1));
    }
    return largest;
  }

  [[noreturn]] static void fail(const char* what, const Status& status, int code) {
    std::fprintf(stderr, "%s failed (info %d): %.*s\n", what, code, static_cast<int>(status.text().size()),
                 status.text().data());
    std::exit(1);
  }
};

Subject sparse(const char* path) {
  auto lu = std::make_shared<SparseLu>(path);
  const auto start = std::chrono::steady_clock::now();
  lu->analyse();
  lu->factorise(1);
  std::fprintf(stderr, "%s: N = %d, NE = %d, analyse and first factorise %.1f s, factor entries %d\n", path, lu->n,
               lu->ne, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               lu->info_b[3]);
  Subject s;
  s.order = lu->full_order();
  s.prepare = [] {};
  s.factorise = [lu] { return lu->factorise(2); };
  s.factors = [lu] {
    const std::int64_t used = lu->info_b[3];
    return checksum(zgmnz::eqrow.data(), used * sizeof(int), checksum(zgmnz::eqcoef.data(), used * sizeof(float)));
  };
  return s;
}

// OpenBLAS's own sgemm, C = A B, square, on its own threads.
double sgemm_rate(int order, int threads, int repetitions) {
  const std::size_t size = static_cast<std::size_t>(order) * order;
  std::vector<float> a(size), b(size), c(size);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
  for (std::size_t i = 0; i < size; ++i) a[i] = entry(random), b[i] = entry(random);
  openblas_set_num_threads(threads);
  const double seconds = best_seconds([] {}, [&] {
        cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, order, order, order, 1.0f, a.data(), order, b.data(),
                    order, 0.0f, c.data(), order);
      }, repetitions);
  openblas_set_num_threads(1);
  return 2.0 * order * order * static_cast<double>(order) / seconds * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dense_bench ORDER|FILE [repetitions]\n");
    return 2;
  }
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string what = argv[1];
  const bool file = what.find_first_not_of("0123456789") != std::string::npos;
  const Subject subject = file ? sparse(argv[1]) : random_dense(std::atoi(argv[1]));
  const int all = omp_get_max_threads();
  std::vector<int> counts{1};
  for (const int t : {4, 8, all}) {
    if (t > counts.back() && t <= all) counts.push_back(t);
  }
  std::printf("%s, full part of order %d; load average %s\n", file ? "refactorise" : "dense factorise",
              subject.order, load_average().c_str());
  std::printf("%8s %12s %12s %10s %12s %10s  %s\n", "threads", "seconds", "GFLOP/s", "speed-up", "sgemm GFLOP/s",
              "ratio", "factors");
  double one = 0.0;
  for (const int threads : counts) {
    omp_set_num_threads(threads);
    double ops = 0.0;
    const double seconds = best_seconds(subject.prepare, [&] { ops = subject.factorise(); }, repetitions);
    const std::uint64_t factors = subject.factors();
    const double rate = ops / seconds * 1e-9;
    if (threads == 1) one = seconds;
    const double sgemm = sgemm_rate(subject.order, threads, repetitions);
    std::printf("%8d %12.4f %12.1f %10.2f %12.1f %10.2f  %016llx\n", threads, seconds, rate, one / seconds, sgemm,
                rate / sgemm, static_cast<unsigned long long>(factors));
    std::fflush(stdout);
  }
  std::printf("load average after: %s\n", load_average().c_str());
  return 0;
}
