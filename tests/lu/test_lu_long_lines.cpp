// The block analyse with its long lines indexed, its active part mapped, and lines that grow in place or move with
// room to spare, gives what the plain analyse gives: the same pivot sequence, counts and factors, on matrices with
// long rows and columns, with lines that become long through fill and short again.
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
  Result analyse_and_factorise(const SparseMatrix& a, const LongLines& controls, std::int64_t length,
                               float drop_tolerance = 0.0f) {
    long_lines = controls;
    load_store(a, length);
    Factorisation lu(a);
    lu.cntl[2] = drop_tolerance;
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

// Values from a small set: many candidates tie in cost and ratio, so the order of the entries within each line
// decides between them.
SparseMatrix with_ties(SparseMatrix a) {
  for (std::size_t k = 0; k < a.values.size(); ++k) a.values[k] = static_cast<float>(1 + (a.rows[k] + 2 * a.cols[k]) % 3);
  return a;
}

TEST_F(LuLongLines, TheIndexedAnalyseGivesThePlainResults) {
  LongLines plain;
  plain.long_line = INT_MAX;
  plain.room_percent = 0;
  plain.map_density = 2.0;  // no active part is denser than full
  LongLines mapped;  // from the first step on, whatever room it takes
  mapped.long_line = INT_MAX;
  mapped.map_density = 0.0;
  mapped.map_store_percent = 1000000;
  LongLines low;  // many lines cross the limits both ways
  low.long_line = 40;
  low.longer_than_pivot = 2;
  low.short_line = 48;  // a line indexed below 48 entries loses its index after the step, to be built again
  LongLines mapped_late = low;  // once the fill has made the active part dense, the indexes of columns give way
  mapped_late.map_density = 0.05;
  mapped_late.map_store_percent = 1000000;
  struct Case {
    const char* name;
    SparseMatrix a;
    LongLines indexed;
    int length;  // of the store, in entries of the matrix
    const char* compress;
    float drop_tolerance = 0.0f;
  };
  const std::vector<Case> cases{
      {"few long lines", long_lines_matrix(3000, 2, 3, 3, 1500, 7), LongLines{}, 30, "no"},
      {"low limits", long_lines_matrix(2000, 2, 2, 2, 600, 9), low, 30, "no"},
      {"low limits, paused", long_lines_matrix(2000, 2, 2, 2, 600, 9), low, 2, "no"},
      {"low limits, compressed", random_matrix(1500, 3, 4), low, 3, "yes"},
      {"mapped", long_lines_matrix(2000, 2, 2, 2, 600, 9), mapped, 30, "no"},
      {"mapped, paused", random_matrix(1500, 3, 4), mapped, 2, "no"},
      {"mapped, ties", with_ties(random_matrix(1500, 3, 5)), mapped, 30, "no"},
      {"mapped late, compressed", random_matrix(1500, 3, 4), mapped_late, 3, "yes"},
      {"mapped late, long lines", long_lines_matrix(3000, 2, 3, 3, 1500, 7), mapped_late, 30, "no"},
      {"low limits, dropping", long_lines_matrix(2000, 2, 2, 2, 600, 9), low, 30, "no", 0.05f},
      {"mapped, dropping", random_matrix(1500, 3, 4), mapped, 30, "no", 0.05f},
      {"mapped, dropping, paused", random_matrix(1500, 3, 4), mapped, 2, "no", 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvbas1::compressma48a = c.compress;
    const std::int64_t length = c.length * static_cast<std::int64_t>(c.a.entries());
    const Result reference = analyse_and_factorise(c.a, plain, length, c.drop_tolerance);
    EXPECT_EQ(long_lines.indexed, 0);
    EXPECT_EQ(long_lines.mapped, 0);
    // With a drop tolerance the analyse drops entries (INFO(6)) whichever way it reaches them.
    EXPECT_EQ(reference.info[5] > 0, c.drop_tolerance > 0.0f);
    const Result indexed = analyse_and_factorise(c.a, c.indexed, length, c.drop_tolerance);
    if (c.indexed.map_store_percent > 100) {
      EXPECT_GT(long_lines.mapped, 0);
    }
    if (c.indexed.long_line < INT_MAX) {
      EXPECT_GT(long_lines.indexed, 0);
      EXPECT_GT(long_lines.looked_up, 0);
    }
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
