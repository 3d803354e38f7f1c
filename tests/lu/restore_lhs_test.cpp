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

// A matrix of order 3 by hand. Rows 1, 2, 3 stand at permuted positions 2, 3, 1; the permuted columns 1, 2, 3
// are the columns 3, 1, 2. The five entries are given by their permuted rows 1, 2, 2, 3, 1, grouped by the
// permuted columns through the pointers of the diagonal blocks (KEEP(13..16)) and of the others
// (KEEP(17..20)).
TEST_F(RestoreLhs, EntriesGetTheirRowsAndColumnsFromBothKindsOfPointers) {
  const struct {
    std::string_view name;
    int nz;
    std::vector<int> iptrd, iptro;
    std::vector<int> rows, columns;  // after the call
    std::string_view reason;
  } cases[] = {
      {"the last entry off the diagonal blocks",
       5,
       {1, 3, 4, 5},
       {5, 5, 6, 6},
       {3, 1, 1, 2, 3},
       {3, 3, 1, 2, 1},
       ""},
      {"every entry in a diagonal block",
       5,
       {1, 3, 5, 6},
       {6, 6, 6, 6},
       {3, 1, 1, 2, 3},
       {3, 3, 1, 1, 2},
       ""},
      {"no entries", 0, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 2, 2, 3, 1}, {7, 7, 7, 7, 7}, ""},
      {"the last entry left out",
       5,
       {1, 3, 4, 5},
       {5, 5, 5, 5},
       {3, 1, 1, 2, 1},
       {3, 3, 1, 2, -1},
       "E-EQCOL problem"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<int> keep = {2, 3, 1, 3, 1, 2, 0, 0, 0, 0, 0, 0};
    keep.insert(keep.end(), each.iptrd.begin(), each.iptrd.end());
    keep.insert(keep.end(), each.iptro.begin(), each.iptro.end());
    std::vector<int> rows = {1, 2, 2, 3, 1, 0, 0, 0, 0, 0};
    std::vector<int> columns(5, 7);
    take_terminal();
    zgolhs(each.nz, 3, rows, columns, keep, status);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 5), each.rows);
    EXPECT_EQ(columns, each.columns);
    EXPECT_EQ(std::vector<int>(keep.begin() + 6, keep.begin() + 9), (std::vector<int>{3, 1, 2}));
    const bool reported = take_terminal().find(" (EQCOL(5) is not positive.)") != std::string::npos;
    EXPECT_EQ(reported, !each.reason.empty());
    status.clear();
  }
  // A matrix of order 0 without entries leaves everything as it is.
  zgolhs(0, 0, {}, {}, {}, status);
  EXPECT_EQ(status.text(), "");
  // The row array holds a second stretch as long as the entries for the work: a shorter one is refused and
  // left as it was.
  std::vector<int> short_rows = {1, 2, 2, 3, 1, 0, 0, 0, 0};
  std::vector<int> columns(5, 7);
  std::vector<int> keep(18, 1);
  zgolhs(5, 3, short_rows, columns, keep, status);
  EXPECT_EQ(status.text(), "E-Unexpected sizes in ZGOLHS");
  EXPECT_EQ(short_rows, (std::vector<int>{1, 2, 2, 3, 1, 0, 0, 0, 0}));
  EXPECT_EQ(columns, std::vector<int>(5, 7));
  status.clear();
}

}  // namespace
}  // namespace yarv::test
