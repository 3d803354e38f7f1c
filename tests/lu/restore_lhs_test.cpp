// The left-hand side back in its usual form after an analyse and factorise.
#include <algorithm>
#include <tuple>
#include <vector>

#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Entry = std::tuple<int, int, float>;

std::vector<Entry> sorted_entries(const std::vector<int>& rows, const std::vector<int>& cols,
                                  const std::vector<float>& values) {
  std::vector<Entry> entries;
  for (std::size_t k = 0; k < rows.size(); ++k) entries.emplace_back(cols[k], rows[k], values[k]);
  std::sort(entries.begin(), entries.end());
  return entries;
}

class RestoreLhs : public RunTest {
 protected:
  void factorise(const SparseMatrix& matrix) {
    a = matrix;
    load_store(a, 4 * a.entries());
    lu = std::make_unique<Factorisation>(a);
    lu->analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    lu->factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
  }
  std::vector<Entry> store_entries() const {
    const auto nz = static_cast<std::size_t>(a.entries());
    return sorted_entries({zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + nz},
                          {zgmnz::eqcol.begin(), zgmnz::eqcol.begin() + nz},
                          {zgmnz::eqcoef.begin(), zgmnz::eqcoef.begin() + nz});
  }

  SparseMatrix a;
  std::unique_ptr<Factorisation> lu;
};

TEST_F(RestoreLhs, EveryEntryGetsItsRowAndColumnBack) {
  for (const SparseMatrix& matrix : {planted_matrix({1, 1, 20, 1, 15, 1}, 3, 0.3, 5), random_matrix(40, 4, 9),
                                     planted_matrix({1, 1, 1, 1}, 1, 0.5, 2)}) {
    factorise(matrix);
    zgolhs(a.entries(), a.n, zgmnz::eqrow, zgmnz::eqcol, lu->keep, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(store_entries(), sorted_entries(a.rows, a.cols, a.values));
  }
}

TEST_F(RestoreLhs, AnEntryThatNoColumnCoversIsAnInternalError) {
  factorise(random_matrix(10, 3, 4));
  const int n = a.n;
  lu->keep[4 * n] += 1;  // IPTRD(1): the first entry of the first column is left out
  zgolhs(a.entries(), n, zgmnz::eqrow, zgmnz::eqcol, lu->keep, status);
  EXPECT_EQ(status.text(), "E-EQCOL problem");
  EXPECT_THAT(terminal(), HasSubstr("(EQCOL(1) is not positive.)"));
}

}  // namespace
}  // namespace yarv::test
