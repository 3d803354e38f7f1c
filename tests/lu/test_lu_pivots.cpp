// The pivot sequence that the analyse chooses for a small matrix, recorded: any change in the analyse that picks
// another pivot (a tie broken otherwise, a count or a threshold test changed) changes the results of every run,
// and fails here, whichever way the analyse reaches its entries and however many threads share its steps.
#include <omp.h>

#include <algorithm>
#include <climits>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

constexpr int kOrder = 100;

// One block of order 100: a full diagonal, the entry below it (the last column's in the first row), and two further
// entries in each column, their rows drawn by a fixed linear congruential sequence. The analyse orders some two
// thirds of it by its pivot search before the rest goes full. Each value codes its place, from a set of 3, so
// that many candidates tie in cost and ratio and the order of the entries within the lines decides between them.
SparseMatrix recorded_matrix() {
  SparseMatrix a;
  a.n = kOrder;
  std::uint32_t state = 20261231u;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 8);
  };
  const auto value = [](int i, int j) { return static_cast<float>(1 + (i + 2 * j) % 3); };
  for (int j = 1; j <= kOrder; ++j) {
    const int next_row = j % kOrder + 1;  // a cycle through all columns makes the matrix one block
    std::vector<int> taken{j, next_row};
    a.add(j, j, 4.0f * value(j, j));
    a.add(next_row, j, value(next_row, j));
    for (int e = 0; e < 2; ++e) {
      const int i = 1 + next() % kOrder;
      if (std::find(taken.begin(), taken.end(), i) != taken.end()) continue;
      taken.push_back(i);
      a.add(i, j, value(i, j));
    }
  }
  return a;
}

// KEEP(1..100), the order of the rows, and KEEP(101..200), that of the columns, as the analyse leaves them.
const std::vector<int> kRecordedRows{
    68, 64, 50, 54, 49, 69, 70, 71, 4, 47, 51, 72, 5, 58, 29, 3, 65, 73, 74, 75, 46, 45, 76, 44, 43, 77, 48,
    38, 78, 42, 41, 56, 7, 79, 55, 39, 80, 24, 81, 67, 82, 37, 83, 36, 57, 35, 84, 85, 34, 33, 63, 52, 86, 31,
    87, 30, 53, 25, 88, 89, 20, 90, 40, 27, 60, 14, 26, 91, 28, 92, 23, 22, 8, 2, 32, 93, 94, 59, 19, 95, 18,
    17, 16, 21, 13, 96, 15, 61, 1, 6, 97, 98, 99, 66, 12, 11, 100, 10, 62, 9};
const std::vector<int> kRecordedColumns{
    88, 74, 15, 8, 12, 89, 7, 73, 100, 98, 96, 94, 93, 91, 87, 83, 81, 80, 79, 77, 76, 71, 70, 69, 92, 67, 64,
    68, 59, 56, 54, 75, 49, 48, 46, 43, 42, 39, 36, 62, 31, 29, 25, 23, 22, 20, 19, 17, 5, 2, 1, 52, 57, 4,
    34, 6, 45, 58, 78, 65, 86, 99, 51, 11, 16, 85, 33, 3, 9, 10, 13, 14, 18, 21, 24, 26, 27, 28, 30, 32, 35,
    37, 38, 40, 41, 44, 47, 50, 53, 55, 60, 61, 63, 66, 72, 82, 84, 90, 95, 97};

class LuPivots : public RunTest {};

TEST_F(LuPivots, TheAnalyseKeepsItsRecordedPivotSequence) {
  LongLines plain;
  plain.long_line = INT_MAX;
  plain.map_density = 2.0;  // never mapped
  LongLines indexed;  // every line that can be indexed is
  indexed.long_line = 4;
  indexed.longer_than_pivot = 1;
  indexed.short_line = 4;
  LongLines mapped;  // mapped from the first step
  mapped.map_density = 0.0;
  mapped.map_store_percent = 1000000;
  struct Case {
    const char* name;
    LongLines controls;
    int threads;
    int length;  // of the store, in entries of the matrix
  };
  const std::vector<Case> cases{
      {"plain", plain, 1, 30},           {"indexed", indexed, 1, 30},         {"mapped", mapped, 1, 30},
      {"plain, paused", plain, 1, 2},    {"mapped, paused", mapped, 1, 2},    {"mapped, 5 threads", mapped, 5, 30},
  };
  const SparseMatrix a = recorded_matrix();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long_lines = c.controls;
    omp_set_num_threads(c.threads);
    load_store(a, c.length * static_cast<std::int64_t>(a.entries()));
    Factorisation lu(a);
    lu.growth.margin_percent = 25;
    lu.analyse(1, status);
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(lu.info[0], 0);
    EXPECT_EQ(std::vector<int>(lu.keep.begin(), lu.keep.begin() + kOrder), kRecordedRows);
    EXPECT_EQ(std::vector<int>(lu.keep.begin() + kOrder, lu.keep.begin() + 2 * kOrder), kRecordedColumns);
    if (c.controls.map_store_percent > 100) {
      EXPECT_GT(long_lines.mapped, 0);
    }
    if (c.controls.long_line < 1000) {
      EXPECT_GT(long_lines.indexed, 0);
    }
  }
}

}  // namespace
}  // namespace yarv::test
