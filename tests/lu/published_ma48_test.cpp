// The published MA48A and MA48B: arrays of fixed length, the published return codes, entries out of range
// removed and duplicates summed, and factors that solve as the double-precision reference does.
#include "frame/common/zgdebg.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class PublishedMa48 : public RunTest {
 protected:
  void load(const SparseMatrix& matrix, int length) {
    la = length;
    a.assign(static_cast<std::size_t>(la), 0.0f);
    irn.assign(static_cast<std::size_t>(la), 0);
    jcn.assign(static_cast<std::size_t>(std::max(matrix.entries(), 1)), 0);
    std::copy(matrix.values.begin(), matrix.values.end(), a.begin());
    std::copy(matrix.rows.begin(), matrix.rows.end(), irn.begin());
    std::copy(matrix.cols.begin(), matrix.cols.end(), jcn.begin());
  }
  void analyse(int m, int n, int ne, int job = 1) {
    status.clear();
    ma48i(cntl, icntl);
    keep.assign(static_cast<std::size_t>(ma48_keep_size(std::max(n, 1))), 0);
    iw.assign(static_cast<std::size_t>(ma48_iw_size(std::max(n, 1))), 0);
    info = {};
    ma48a(m, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, iw, info, rinfo, zgdebg::debg, stats1, stats2, status);
  }
  void factorise(int n, int ne, int job, std::span<const float> values = {}) {
    if (!values.empty()) std::copy(values.begin(), values.end(), a.begin());
    std::vector<float> w(static_cast<std::size_t>(n));
    info_b = {};
    ma48b(n, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, w, iw, info_b, rinfo, zgdebg::debg, status);
  }
  std::vector<float> solve(int n, const std::vector<float>& b) {
    std::vector<float> rhs = b, x(static_cast<std::size_t>(n)), work(4 * static_cast<std::size_t>(n));
    std::vector<int> iwork(static_cast<std::size_t>(n));
    std::array<float, 3> error{};
    std::array<int, ma48_info_size> solve_info{};
    ma48c(n, n, false, 1, la, a, irn, keep, cntl, icntl, rhs, x, error, work, iwork, solve_info);
    EXPECT_EQ(solve_info[0], 0);
    return x;
  }

  int la = 0;
  std::vector<float> a;
  std::vector<int> irn, jcn, keep, iw;
  std::array<float, ma48_cntl_size> cntl{};
  std::array<int, ma48_icntl_size> icntl{};
  std::array<int, ma48_info_size> info{}, info_b{};
  std::array<float, ma48_rinfo_size> rinfo{};
  Zgma48a1 stats1;
  Zgma48a2 stats2;
};

TEST_F(PublishedMa48, ArgumentsOutOfRangeGiveThePublishedCodes) {
  const SparseMatrix matrix = random_matrix(6, 2, 5);
  const int ne = matrix.entries();
  struct Case {
    const char* name;
    int m, n, ne, job, la, info1, info3;
  };
  for (const Case c : {Case{"no rows", 0, 6, ne, 1, 2 * ne, -1, 0}, Case{"no entries", 6, 6, 0, 1, 2 * ne, -2, 0},
                       Case{"LA one short", 6, 6, ne, 1, 2 * ne - 1, -3, 2 * ne},
                       Case{"JOB 4", 6, 6, ne, 4, 2 * ne, -6, 0}}) {
    SCOPED_TRACE(c.name);
    load(matrix, std::max(c.la, 1));
    la = c.la;
    analyse(c.m, c.n, c.ne, c.job);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info[0], c.info1);
    if (c.info3 != 0) {
      EXPECT_EQ(info[2], c.info3);
    }
  }
  load(matrix, 2 * ne);
  analyse(6, 6, ne);
  ASSERT_EQ(info[0], 0);
  la = 2 * ne - 1;
  factorise(6, ne, 1);
  EXPECT_EQ(info_b[0], -3);
  EXPECT_EQ(info_b[3], 2 * ne);
}

// An entry out of range is removed and two entries at one place are summed: the factors are those of the
// summed matrix, for the analyse and for a refactorise with new values of the same entries.
TEST_F(PublishedMa48, EntriesOutOfRangeAreRemovedAndDuplicatesSummed) {
  const SparseMatrix clean = planted_matrix({1, 1, 8, 1, 6}, 3, 0.3, 17);
  SparseMatrix given = clean;
  const float half = clean.values[3] / 2.0f;
  given.values[3] = half;
  given.add(clean.rows[3], clean.cols[3], half);  // the other half, later
  given.add(clean.n + 1, 1, 9.0f);                // out of range
  const int ne = given.entries();
  load(given, 8 * ne);
  analyse(given.n, given.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 1);
  EXPECT_EQ(info[10], 1);
  EXPECT_EQ(info[11], 1);
  EXPECT_LT(jcn[0], 0);
  EXPECT_EQ(jcn[static_cast<std::size_t>(ne - 1)], 0);
  EXPECT_EQ(std::abs(jcn[3]), std::abs(jcn[static_cast<std::size_t>(ne - 2)]));
  factorise(given.n, ne, 1, given.values);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info_b[0], 0);
  std::vector<float> b(static_cast<std::size_t>(clean.n));
  for (int i = 0; i < clean.n; ++i) b[static_cast<std::size_t>(i)] = 1.0f + 0.5f * static_cast<float>(i % 5);
  EXPECT_LT(relative_error(solve(clean.n, b), reference_solve(clean, b, false)), 2e-3);

  SparseMatrix changed = clean, changed_given = given;
  for (float& v : changed.values) v *= 1.5f;
  for (float& v : changed_given.values) v *= 1.5f;
  factorise(given.n, ne, 2, changed_given.values);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info_b[0], 0);
  EXPECT_LT(relative_error(solve(clean.n, b), reference_solve(changed, b, false)), 2e-3);
}

// Arrays too short for the factors: -3 with the length needed, and no enlargement; the length it asks for
// (asked again as often as it grows) lets the analyse succeed.
TEST_F(PublishedMa48, ShortArraysAskForTheLengthNeeded) {
  const SparseMatrix matrix = random_matrix(60, 4, 23);
  const int ne = matrix.entries();
  int length = 2 * ne;
  int tries = 0;
  for (;; ++tries) {
    ASSERT_LT(tries, 6);
    load(matrix, length);
    analyse(matrix.n, matrix.n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(a.size(), static_cast<std::size_t>(length));
    if (info[0] != -3) break;
    EXPECT_GT(info[2], length);
    length = info[2];
  }
  EXPECT_GT(tries, 0);
  EXPECT_EQ(info[0], 0);
  // The refactorise needs INFO(4) of the analyse, which may be more than the analyse needed; with less it asks
  // for more itself.
  if (static_cast<std::size_t>(info[3]) > a.size()) {
    a.resize(static_cast<std::size_t>(info[3]));
    irn.resize(static_cast<std::size_t>(info[3]));
  }
  if (info[3] > 2 * ne) {
    const int enough = info[3];
    la = std::max(2 * ne, enough - 1);
    factorise(matrix.n, ne, 1, matrix.values);
    if (info_b[0] == -3) {
      EXPECT_GT(info_b[3], la);
    }
    la = enough;
  }
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info_b[0], 0);
  std::vector<float> b(static_cast<std::size_t>(matrix.n), 1.0f);
  EXPECT_LT(relative_error(solve(matrix.n, b), reference_solve(matrix, b, false)), 2e-3);
}

// An order too large for the work vector of the column permutation stops the run as an error, with the
// published message, before anything else is done.
TEST_F(PublishedMa48, AnOrderBeyondTheWorkVectorStopsTheRunAsAnError) {
  constexpr int n = 1073741824;
  std::vector<float> w(1);
  try {
    ma48b(n, n, 1, 1, 2, a, irn, jcn, keep, cntl, icntl, w, iw, info_b, rinfo, zgdebg::debg, status);
    FAIL() << "the run went on";
  } catch (const OrderlyStop& stop) {
    EXPECT_EQ(stop.exit_code, 1);
  }
  EXPECT_THAT(terminal(), HasSubstr("%% Problem allocating IQB in MA48B. Must stop"));
}

}  // namespace
}  // namespace yarv::test
