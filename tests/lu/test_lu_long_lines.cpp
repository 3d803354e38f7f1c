// The block analyse with its long lines indexed, its active part mapped, and lines that grow in place or move with
// room to spare, gives what the plain analyse gives: the same pivot sequence, counts and factors, on matrices with
// long rows and columns, with lines that become long through fill and short again.
#include <omp.h>

#include <climits>
#include <cstdint>
#include <limits>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "lu/thread_budget.h"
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

// The steps through the map that the team shares (every one of them here, the least size lowered to 1) give
// the loop's results: the same pivots, INFO and RINFO, and factors, on one thread and on four, also when the
// analyse pauses, compresses, or meets ties, and the lines grow in place or move.
TEST_F(LuLongLines, TheSharedStepsGiveTheSerialResults) {
  LongLines serial;  // mapped from the first step, no step shared
  serial.map_density = 0.0;
  serial.map_store_percent = 1000000;
  serial.team_step_work = std::numeric_limits<std::int64_t>::max();
  LongLines shared = serial;
  shared.team_step_work = 1;
  LongLines late = serial;  // mapped once the fill has made the active part dense, after indexed long lines
  late.long_line = 40;
  late.longer_than_pivot = 2;
  late.short_line = 48;
  late.map_density = 0.05;
  LongLines late_shared = late;
  late_shared.team_step_work = 1;
  struct Case {
    const char* name;
    SparseMatrix a;
    LongLines serial, shared;
    int length;  // of the store, in entries of the matrix
    const char* compress;
  };
  const std::vector<Case> cases{
      {"random", random_matrix(1500, 3, 4), serial, shared, 30, "no"},
      {"random, paused", random_matrix(1500, 3, 4), serial, shared, 2, "no"},
      {"random, compressed", random_matrix(1500, 3, 4), serial, shared, 3, "yes"},
      {"ties", with_ties(random_matrix(1500, 3, 5)), serial, shared, 30, "no"},
      {"long lines", long_lines_matrix(2000, 2, 2, 2, 600, 9), serial, shared, 30, "no"},
      {"mapped late, long lines", long_lines_matrix(3000, 2, 3, 3, 1500, 7), late, late_shared, 30, "no"},
      {"mapped late, compressed", random_matrix(1500, 3, 4), late, late_shared, 3, "yes"},
  };
  // The members that the factorise would make, ready before the analyse asks for them also under a memory
  // limit.
  omp_set_num_threads(4);
  ASSERT_EQ(lu::team_members(4, 0), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvbas1::compressma48a = c.compress;
    const std::int64_t length = c.length * static_cast<std::int64_t>(c.a.entries());
    omp_set_num_threads(4);
    const Result reference = analyse_and_factorise(c.a, c.serial, length);
    EXPECT_GT(long_lines.mapped, 0);
    EXPECT_EQ(long_lines.shared, 0);
    const std::int64_t grown = long_lines.grown_in_place, moved = long_lines.moved;
    EXPECT_GT(grown, 0);
    EXPECT_GT(moved, 0);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      omp_set_num_threads(threads);
      const Result result = analyse_and_factorise(c.a, c.shared, length);
      if (threads == 1) {
        EXPECT_EQ(long_lines.shared, 0);
      } else {
        EXPECT_GT(long_lines.shared, 0);
      }
      // Every line grew or moved where the loop put it.
      EXPECT_EQ(long_lines.grown_in_place, grown);
      EXPECT_EQ(long_lines.moved, moved);
      EXPECT_EQ(result.keep, reference.keep);
      EXPECT_EQ(result.info, reference.info);
      EXPECT_EQ(result.rinfo, reference.rinfo);
      EXPECT_EQ(result.info_b, reference.info_b);
      EXPECT_EQ(result.rows, reference.rows);
      EXPECT_EQ(result.values, reference.values);
    }
  }
  omp_set_num_threads(omp_get_num_procs());
}

// A shared step in which two columns of the pivot row hold nothing but the pivot row, and lie last in the
// column file: the first moves to the end of the file, and the second, next to where the first's fill goes, must
// move after it as in the loop, not grow into that fill. The column order is given, so that the pivot row keeps
// these columns; the whole slice is compared after the step.
TEST_F(LuLongLines, ASharedStepPlacesColumnsThatLoseTheirOnlyEntryAsTheLoopDoes) {
  constexpr int order = 8, la = 400;
  struct Slice {
    std::vector<float> a = std::vector<float>(la);
    std::vector<int> irn = std::vector<int>(la), jcn = std::vector<int>(la), iq = std::vector<int>(order),
                     ip = std::vector<int>(order), work = std::vector<int>(5 * order + 4 * order);
    std::array<int, 7> info{};
    float rinfo = 0.0f;
    int np = -1;
    LongLines done;
  };
  const auto analyse = [&](std::int64_t team_step_work) {
    Slice s;
    int k = 0;
    for (int c = 1; c <= order; ++c) {
      s.iq[c - 1] = k + 1;
      const int rows = c >= order - 1 ? 1 : order;  // the last two columns: row 1 only
      for (int r = 1; r <= rows; ++r, ++k) {
        s.a[k] = 1.0f + 0.125f * static_cast<float>((3 * k) % 17);
        s.irn[k] = r;
      }
    }
    for (int i = 1; i <= order; ++i) s.ip[i - 1] = i;                   // the row preference
    for (int c = 1; c <= order; ++c) s.work[5 * order + c - 1] = c;  // the column order
    long_lines = {};
    long_lines.map_density = 0.0;
    long_lines.map_store_percent = 1000000;
    long_lines.team_step_work = team_step_work;
    const std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};
    const std::array<int, 7> icntl{0, 0, 0, 1, 32, 0, 2};
    HoldInt50A hold{};
    HoldReal50A real{};
    float cpu = 0.0f;
    BlockAnalyseArrays arrays{la, s.a, s.irn, s.jcn, s.work};
    ma50ag(order, order, k, arrays, s.iq, cntl, icntl, s.ip, s.np, s.info, s.rinfo, zgdebg::debg, hold, real, "no", 0,
           cpu, status);
    EXPECT_EQ(status.text(), "");
    s.done = long_lines;
    return s;
  };
  omp_set_num_threads(4);
  ASSERT_EQ(lu::team_members(4, 0), 4);
  const Slice serial = analyse(std::numeric_limits<std::int64_t>::max());
  const Slice shared = analyse(1);
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(serial.done.shared, 0);
  EXPECT_GT(shared.done.shared, 0);
  EXPECT_GE(serial.done.moved, 2);
  EXPECT_EQ(shared.done.moved, serial.done.moved);
  EXPECT_EQ(shared.done.grown_in_place, serial.done.grown_in_place);
  EXPECT_EQ(shared.a, serial.a);
  EXPECT_EQ(shared.irn, serial.irn);
  EXPECT_EQ(shared.jcn, serial.jcn);
  EXPECT_EQ(shared.iq, serial.iq);
  EXPECT_EQ(shared.ip, serial.ip);
  EXPECT_EQ(shared.info, serial.info);
  EXPECT_EQ(shared.rinfo, serial.rinfo);
  EXPECT_EQ(shared.np, serial.np);
}

}  // namespace
}  // namespace yarv::test
