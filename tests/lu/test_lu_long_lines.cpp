// The block analyse with its long lines indexed, and lines that grow in place or move with room to spare, gives
// what the plain analyse gives: the same pivot sequence, counts and factors, on matrices with long rows and
// columns, with lines that become long through fill and short again.
#include <climits>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct Result {
  std::vector<int> keep;
  std::array<int, ma48_info_size> info{};
  std::array<float, ma48_rinfo_size> rinfo{};
  std::array<int, ma48_info_size> info_b{};
  std::vector<int> rows;
  std::vector<float> values;
};

class LuLongLines : public RunTest {
 protected:
  Result analyse_and_factorise(const SparseMatrix& a, const LongLines& controls, std::int64_t length) {
    long_lines = controls;
    load_store(a, length);
    Factorisation lu(a);
    lu.growth.margin_percent = 25;
    lu.analyse(1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    const LongLines done = long_lines;
    zgmnz::eqrow.resize(std::max<std::int64_t>(zgmnz::eqrow.size(), 30 * a.entries()), status);
    zgmnz::eqcoef.resize(std::max<std::int64_t>(zgmnz::eqcoef.size(), 30 * a.entries()), status);
    lu.factorise(1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    Result result{lu.keep, lu.info, lu.rinfo, lu.info_b, {}, {}};
    // Where the lines lie decides the counts of compressions and of room, and nothing else.
    result.info[1] = result.info[2] = 0;
    meaningful_factors(lu.keep, a.n, result.rows, result.values);
    long_lines = done;
    return result;
  }
};

TEST_F(LuLongLines, TheIndexedAnalyseGivesThePlainResults) {
  LongLines plain;
  plain.long_line = INT_MAX;
  plain.room_percent = 0;
  LongLines low;  // many lines cross the limits both ways
  low.long_line = 40;
  low.longer_than_pivot = 2;
  low.short_line = 48;  // a line indexed below 48 entries loses its index after the step, to be built again
  struct Case {
    const char* name;
    SparseMatrix a;
    LongLines indexed;
    int length;  // of the store, in entries of the matrix
    const char* compress;
  };
  const std::vector<Case> cases{
      {"few long lines", long_lines_matrix(3000, 2, 3, 3, 1500, 7), LongLines{}, 30, "no"},
      {"low limits", long_lines_matrix(2000, 2, 2, 2, 600, 9), low, 30, "no"},
      {"low limits, paused", long_lines_matrix(2000, 2, 2, 2, 600, 9), low, 2, "no"},
      {"low limits, compressed", random_matrix(1500, 3, 4), low, 3, "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvbas1::compressma48a = c.compress;
    const Result reference = analyse_and_factorise(c.a, plain, c.length * static_cast<std::int64_t>(c.a.entries()));
    EXPECT_EQ(long_lines.indexed, 0);
    const Result indexed = analyse_and_factorise(c.a, c.indexed, c.length * static_cast<std::int64_t>(c.a.entries()));
    EXPECT_GT(long_lines.indexed, 0);
    EXPECT_GT(long_lines.looked_up, 0);
    EXPECT_GT(long_lines.grown_in_place, 0);
    if (c.indexed.long_line < 1000) {
      EXPECT_GT(long_lines.dropped_short, 0);
    }
    EXPECT_EQ(indexed.keep, reference.keep);
    EXPECT_EQ(indexed.info, reference.info);
    EXPECT_EQ(indexed.rinfo, reference.rinfo);
    EXPECT_EQ(indexed.info_b, reference.info_b);
    EXPECT_EQ(indexed.rows, reference.rows);
    EXPECT_EQ(indexed.values, reference.values);
  }
}

}  // namespace
}  // namespace yarv::test
