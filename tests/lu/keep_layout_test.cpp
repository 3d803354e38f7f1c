// The KEEP array and the statistics blocks that the analyse and the refactorise leave for the solve and the
// step solver's reports.
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class KeepLayoutTest : public RunTest {};

// KEEP(NBLOCK+3JB), KEEP(MBLOCK+3JB) and KEEP(KBLOCK+3JB) with M = N.
int nblock(const Factorisation& f, int jb) { return f.keep[static_cast<std::size_t>(6 * f.n + 3 * jb - 1)]; }
int mblock(const Factorisation& f, int jb) { return f.keep[static_cast<std::size_t>(6 * f.n + 1 + 3 * jb - 1)]; }
int kblock(const Factorisation& f, int jb) { return f.keep[static_cast<std::size_t>(6 * f.n + 2 + 3 * jb - 1)]; }

TEST_F(KeepLayoutTest, ATriangularMatrixIsOneTriangularBlockWithoutFactors) {
  SparseMatrix a;  // lower triangular once the columns are reversed
  a.n = 5;
  for (int i = 1; i <= 5; ++i) {
    a.add(i, 6 - i, 2.0f + i);
    if (i > 1) a.add(i, 7 - i, 1.0f);
  }
  load_store(a, 8 * a.entries());
  Factorisation f(a);
  f.stats1 = {7, 7, 7};
  f.analyse(1, status);
  ASSERT_TRUE(status.blank()) << status.text();
  ASSERT_EQ(f.info[0], 0);
  EXPECT_EQ(kblock(f, 1), 1);  // NB
  EXPECT_EQ(nblock(f, 1), 5);
  EXPECT_EQ(mblock(f, 1), -5);
  EXPECT_EQ(std::tuple(f.stats1.largest_block_entries, f.stats1.largest_block, f.stats1.largest_block_rows),
            std::tuple(0, -1, -1));
  f.factorise(1, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(f.info_b[0], 0);
  EXPECT_EQ(kblock(f, 1), 1);
}

TEST_F(KeepLayoutTest, TheBlockCountStaysInKeepAfterTheRefactorise) {
  for (const SparseMatrix& a : {random_matrix(30, 3, 4), planted_matrix({1, 6, 1, 8, 2}, 3, 0.5, 3)}) {
    load_store(a, 40 * static_cast<std::int64_t>(a.entries()));
    Factorisation f(a);
    f.analyse(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    const int nb = kblock(f, 1);
    int orders = 0;
    for (int jb = 1; jb <= nb; ++jb) orders += nblock(f, jb);
    EXPECT_EQ(orders, a.n);
    f.factorise(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(kblock(f, 1), nb);
    f.refactorise(a, status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(kblock(f, 1), nb);
  }
}

// Three rows with entries in two columns only: the structural rank is 2.
TEST_F(KeepLayoutTest, AStructurallySingularMatrixIsRefused) {
  SparseMatrix a;
  a.n = 3;
  for (const auto& [row, column] : {std::pair{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}) a.add(row, column, 1.0f + row);
  load_store(a, 8 * a.entries());
  Factorisation f(a);
  f.analyse(1, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(f.info[0], -4);
  EXPECT_EQ(f.info[9], 2);
}

}  // namespace
}  // namespace yarv::test
