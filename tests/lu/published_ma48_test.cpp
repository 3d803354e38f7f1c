// The published MA48A and MA48B: arrays of fixed length, the published return codes, entries out of range
// removed and duplicates summed, and factors that solve as the double-precision reference does.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <map>

#include "frame/common/zgdebg.h"
#include "frame/open_close.h"
#include "frame/unit_pool.h"
#include "lu/keep_layout.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

// The largest allocation made while `counting` is set: what a routine takes from the heap for itself.
namespace allocations {
std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};
}  // namespace allocations

void* operator new(std::size_t size) {
  if (allocations::counting) {
    std::size_t seen = allocations::largest;
    while (size > seen && !allocations::largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
#include "tests/support/replaced_allocation.h"

namespace yarv::test {
namespace {

// Two copies of one block on the diagonal, with a smaller block of order 3 between them.
SparseMatrix two_copies_of(const SparseMatrix& one) {
  SparseMatrix copies;
  copies.n = 2 * one.n + 3;
  for (const int shift : {0, one.n + 3}) {
    for (int k = 0; k < one.entries(); ++k) copies.add(one.rows[k] + shift, one.cols[k] + shift, one.values[k]);
  }
  for (int j = one.n + 1; j <= one.n + 3; ++j) {
    copies.add(j, j, 3.0f);
    copies.add(j == one.n + 3 ? one.n + 1 : j + 1, j, 1.0f);
  }
  return copies;
}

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
  // With hold_back set, column_flags gives IW(1..N) (0: the column is held back).
  void analyse(int m, int n, int ne, int job = 1) {
    status.clear();
    ma48i(cntl, icntl);
    icntl[7] = hold_back;
    std::copy(units.begin(), units.end(), icntl.begin());
    keep.assign(static_cast<std::size_t>(ma48_keep_size(std::max(m, 1), std::max(n, 1))), 0);
    std::copy(given_permutations.begin(), given_permutations.end(), keep.begin());
    iw.assign(static_cast<std::size_t>(ma48_iw_size(std::max(m, 1), std::max(n, 1))), 0);
    std::copy(column_flags.begin(), column_flags.end(), iw.begin());
    info = {};
    ma48a(m, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, iw, info, rinfo, zgdebg::debg, stats1, stats2, status);
  }
  void factorise(int n, int ne, int job, std::span<const float> values = {}) { factorise(n, n, ne, job, values); }
  void factorise(int m, int n, int ne, int job, std::span<const float> values) {
    if (!values.empty()) std::copy(values.begin(), values.end(), a.begin());
    std::vector<float> w(static_cast<std::size_t>(m));
    info_b = {};
    ma48b(m, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, w, iw, info_b, rinfo, zgdebg::debg, status);
  }
  std::vector<float> solve(int n, const std::vector<float>& b) { return solve(n, n, b); }
  std::vector<float> solve(int m, int n, const std::vector<float>& b) {
    const std::size_t larger = static_cast<std::size_t>(std::max(m, n));
    std::vector<float> rhs = b, x(larger), work(4 * larger);
    rhs.resize(larger);
    std::vector<int> iwork(larger);
    std::array<float, 3> error{};
    std::array<int, ma48_info_size> solve_info{};
    ma48c(m, n, false, 1, la, a, irn, keep, cntl, icntl, rhs, x, error, work, iwork, solve_info);
    EXPECT_EQ(solve_info[0], 0);
    x.resize(static_cast<std::size_t>(n));
    return x;
  }

  int hold_back = 0;
  std::vector<int> column_flags;
  std::vector<int> given_permutations;  // KEEP(1..M+N) for JOB 2
  std::array<int, 3> units{};  // ICNTL(1..3)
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

// Arrays too short for the factors are said once, with the length that the call returns as needed.
TEST_F(PublishedMa48, TheShortArraysMessageGivesTheLengthReturned) {
  const SparseMatrix matrix = random_matrix(60, 4, 23);
  const int ne = matrix.entries();
  const int unit = new_unit("MA48 listing", status);
  ASSERT_TRUE(opseq2(unit, "errors.txt", "new", "formatted", 0, status));
  units = {unit, unit, 1};
  load(matrix, 2 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], -3);
  const int analyse_needs = info[2];
  char line[400];
  std::snprintf(line, sizeof line, " Error return from MA48A/AD because LA is%10d\n and must be at least%10d\n",
                2 * ne, analyse_needs);
  std::string wanted(line);
  // The analyse at the length it asked for; then a refactorise given less room than its factors take.
  load(matrix, analyse_needs);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_EQ(info[0], 0);
  const int short_la = std::max(2 * ne, info[3] / 2);
  la = short_la;
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info_b[0], -3);
  std::snprintf(line, sizeof line, " Error return from MA48B/BD because LA is%10d\n and must be at least%10d\n",
                short_la, info_b[3]);
  wanted += line;
  units = {};
  close_and_free(unit, "keep", status);
  std::ifstream file("errors.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), wanted);
}

// Faulty permutations given with JOB 2 are refused with the other arguments: the error, and no listing of what
// was given.
TEST_F(PublishedMa48, FaultyPermutationsAreRefusedBeforeTheEntryListing) {
  const SparseMatrix matrix = random_matrix(6, 2, 5);
  const int unit = new_unit("MA48 listing", status);
  ASSERT_TRUE(opseq2(unit, "listing.txt", "new", "formatted", 0, status));
  units = {unit, unit, 3};
  given_permutations = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 5};
  load(matrix, 4 * matrix.entries());
  analyse(6, 6, matrix.entries(), 2);
  close_and_free(unit, "keep", status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], -5);
  std::ifstream file("listing.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            " Error return from MA48A/AD because faulty permutations input when JOB = 2\n");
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

// JCN(1) is 0 when the first entry was removed, so its sign cannot say that duplicates were summed: the
// refactorise still sums them, by JOB 1 and by JOB 2, so that the factors are those of the matrix analysed.
TEST_F(PublishedMa48, DuplicatesAreSummedWhenTheFirstEntryWasRemoved) {
  SparseMatrix given;  // diag(3, 3, 4), the first entry out of range and entry (1,1) given in two parts
  given.n = 3;
  given.add(4, 1, 9.0f);
  given.add(1, 1, 2.0f);
  given.add(2, 2, 3.0f);
  given.add(3, 3, 4.0f);
  given.add(1, 1, 1.0f);
  const int ne = given.entries();
  load(given, 4 * ne);
  analyse(given.n, given.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[10], 1);
  EXPECT_EQ(info[11], 1);
  EXPECT_EQ(jcn[0], 0);
  EXPECT_EQ(solve(3, {3.0f, 6.0f, 4.0f}), (std::vector<float>{1.0f, 2.0f, 1.0f}));
  for (const int job : {1, 2}) {
    SCOPED_TRACE(job);
    factorise(given.n, ne, job, given.values);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], 0);
    EXPECT_EQ(solve(3, {3.0f, 6.0f, 4.0f}), (std::vector<float>{1.0f, 2.0f, 1.0f}));
  }
}

// The entries removed and summed are counted in INFO(11) and INFO(12) whatever ends the analyse, and the lengths
// it asks for are never below 2 NE, which the refactorise requires of LA for the entries as given.
TEST_F(PublishedMa48, EntriesRemovedAndSummedAreCountedWhateverTheOutcome) {
  SparseMatrix diagonal;  // one triangular block; three of its six entries are faults
  diagonal.n = 3;
  for (int j = 1; j <= 3; ++j) diagonal.add(j, j, 1.0f + static_cast<float>(j));
  diagonal.add(1, 1, 1.0f);
  diagonal.add(4, 1, 9.0f);
  diagonal.add(2, 2, 1.0f);
  SparseMatrix singular;  // column 2 empty once the entry of row 0 is removed
  singular.n = 3;
  singular.add(1, 1, 2.0f);
  singular.add(2, 1, 1.0f);
  singular.add(0, 2, 5.0f);
  singular.add(3, 3, 4.0f);
  singular.add(1, 1, 2.0f);
  SparseMatrix outside;  // no entry in range
  outside.n = 3;
  outside.add(4, 1, 1.0f);
  outside.add(2, 0, 1.0f);
  SparseMatrix short_of_room = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  short_of_room.add(short_of_room.rows[5], short_of_room.cols[5], 0.5f);
  short_of_room.add(1, short_of_room.n + 1, 9.0f);
  struct Case {
    const char* name;
    const SparseMatrix& matrix;
    int outcome;
    int duplicates;
    int out_of_range;
    int structural_rank;
  };
  for (const Case& c : {Case{"diagonal", diagonal, 1, 2, 1, 3}, Case{"singular", singular, -4, 1, 1, 2},
                        Case{"outside", outside, -4, 0, 2, 0},
                        Case{"short of room", short_of_room, -3, 1, 1, short_of_room.n}}) {
    SCOPED_TRACE(c.name);
    const int ne = c.matrix.entries();
    load(c.matrix, 2 * ne);
    analyse(c.matrix.n, c.matrix.n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info[0], c.outcome);
    EXPECT_EQ(info[10], c.duplicates);
    EXPECT_EQ(info[11], c.out_of_range);
    EXPECT_GE(info[2], 2 * ne);
    EXPECT_EQ(info[9], c.structural_rank);
    if (c.outcome < 0) continue;
    EXPECT_GE(info[3], 2 * ne);
    la = info[3];
    factorise(c.matrix.n, ne, 1, c.matrix.values);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], 0);
    EXPECT_EQ(solve(3, {3.0f, 8.0f, 4.0f}), (std::vector<float>{1.0f, 2.0f, 1.0f}));
  }
  // Without the block triangular form, no entry left is a call without entries.
  load(outside, 4);
  analyse(3, 3, 2, 3);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], -2);
  EXPECT_EQ(info[11], 2);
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

// Arrays too short for the analyse are said only through the units of the controls (here none): the search for
// the length that suffices writes nothing of its own, whatever debug switches of the adapted analyse are set,
// and leaves the totals of compressions and enlargements and the statistics as the call's own analyse made them.
TEST_F(PublishedMa48, ShortArraysOfTheAnalyseAreSaidOnlyThroughTheUnits) {
  const SparseMatrix matrix = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  const Zgma48a1 whole = stats1;
  qvbas1::pgknowscputimes = true;
  for (const bool switches : {false, true}) {
    SCOPED_TRACE(switches);
    for (const int flag : {112, 113, 117, 127, 178}) zgdebg::debg(flag) = switches;
    qvbas1::totalcpuforcompressionsma48a = 1.5f;
    qvbas1::totalcpuforreallocatesma48 = 2.5f;
    stats2 = {-7, -8};
    load(matrix, 2 * ne);
    analyse(matrix.n, matrix.n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info[0], -3);
    EXPECT_GT(info[2], 2 * ne);
    EXPECT_EQ(terminal(), "");
    // The first run, short of room, still took every block into the statistics of the largest one.
    EXPECT_EQ(stats1.largest_block_entries, whole.largest_block_entries);
    EXPECT_EQ(stats1.largest_block, whole.largest_block);
    EXPECT_EQ(stats1.largest_block_rows, whole.largest_block_rows);
    EXPECT_EQ(stats2.triangular_entries, -7);
    EXPECT_EQ(stats2.off_diagonal_entries, -8);
    EXPECT_EQ(qvbas1::totalcpuforreallocatesma48, 2.5f);
    EXPECT_GE(qvbas1::totalcpuforcompressionsma48a, 1.5f);
  }
}

// The debug switches of the adapted analyse (its traces and times by block, its reports of compressions and
// enlargements) are not the published routine's: it says nothing through the formatter.
TEST_F(PublishedMa48, TheSwitchesOfTheAdaptedAnalyseDoNotReachThePublishedOne) {
  const SparseMatrix matrix = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  const std::vector<int> plain_keep = keep;
  const std::vector<float> plain_factors = a;
  qvbas1::pgknowscputimes = true;
  for (const int flag : {112, 113, 117, 127, 178}) zgdebg::debg(flag) = true;
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(keep, plain_keep);
  EXPECT_EQ(a, plain_factors);
}

// The published analyse leaves the arithmetic problems raised before and during it to its caller, which checks
// them after the call: none is reported, nor cleared, at its blocks.
TEST_F(PublishedMa48, TheAnalyseLeavesArithmeticProblemsToItsCaller) {
  const SparseMatrix matrix = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  qvbas1::intarithproblem = true;
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 0);
  EXPECT_TRUE(qvbas1::intarithproblem);
  EXPECT_EQ(terminal(), "");
}

// A value that is not a finite number is refused by the analyse as by the refactorise: through the status, with
// the place of the entry and the trace.
TEST_F(PublishedMa48, AValueThatIsNotFiniteIsRefusedWithItsPlaceAndTrace) {
  const SparseMatrix matrix = random_matrix(6, 2, 5);
  const int ne = matrix.entries();
  for (const float bad : {NAN, INFINITY}) {
    SCOPED_TRACE(bad);
    take_terminal();
    load(matrix, 4 * ne);
    a[1] = bad;
    analyse(6, 6, ne);
    EXPECT_EQ(status.text(), "E-LHS entry not a finite number");
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("The LHS entry in row " + std::to_string(matrix.rows[1]) + " and column " +
                                  std::to_string(matrix.cols[1]) + " is not a finite number."));
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: MA48AG)"));
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: MA48A)"));

    take_terminal();
    load(matrix, 4 * ne);
    analyse(6, 6, ne);
    ASSERT_EQ(info[0], 0);
    std::vector<float> values = matrix.values;
    values[1] = bad;
    factorise(6, ne, 1, values);
    EXPECT_EQ(status.text(), "E-LHS entry not a finite number");
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA48B)"));
  }
}

// A factor space that runs out is said only through the units of the controls (here none): the search for the
// length that suffices writes nothing of its own, and that length is enough.
TEST_F(PublishedMa48, AShortFactorSpaceIsSaidOnlyThroughTheUnits) {
  const SparseMatrix matrix = random_matrix(60, 4, 23);
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  ASSERT_GT(info[3] - 200, 2 * ne);
  la = info[3] - 200;
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info_b[0], -3);
  EXPECT_GT(info_b[3], la);
  EXPECT_EQ(terminal(), "");
  la = info_b[3];
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info_b[0], 0);
  EXPECT_EQ(terminal(), "");
  std::vector<float> b(static_cast<std::size_t>(matrix.n), 1.0f);
  EXPECT_LT(relative_error(solve(matrix.n, b), reference_solve(matrix, b, false)), 2e-3);
}

// The debug switches of the adapted refactorise (its traces by block, its pretended failure of JOB 2) are not
// the published routine's: it says nothing through the formatter and factorises as without them.
TEST_F(PublishedMa48, TheSwitchesOfTheAdaptedRefactoriseDoNotReachThePublishedOne) {
  const SparseMatrix matrix = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  for (const int flag : {20, 27, 31, 114, 117, 127, 137, 178}) zgdebg::debg(flag) = true;
  for (const int job : {1, 2}) {
    SCOPED_TRACE(job);
    factorise(matrix.n, ne, job, matrix.values);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], 0);
    EXPECT_EQ(terminal(), "");
  }
  la = info_b[3] - 1;  // too short: the length that suffices is found without a word
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info_b[0], -3);
  EXPECT_EQ(terminal(), "");
  std::vector<float> b(static_cast<std::size_t>(matrix.n), 1.0f);
  la = info_b[3];
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_EQ(info_b[0], 0);
  EXPECT_LT(relative_error(solve(matrix.n, b), reference_solve(matrix, b, false)), 2e-3);
}

// Triangular blocks are only tested: a zero on their diagonal ends JOB 2 at once, and makes the block a general
// one, factorised and counted in the statistics, with JOB 1.
TEST_F(PublishedMa48, ATriangularBlockIsTestedAndFactorisedOnlyWhenItsDiagonalHasAZero) {
  SparseMatrix matrix;
  matrix.n = 4;
  for (int j = 1; j <= 4; ++j) {
    matrix.add(j, j, 2.0f);
    if (j < 4) matrix.add(j + 1, j, 1.0f);
  }
  const int ne = matrix.entries();
  load(matrix, 40 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  std::vector<float> zero_diagonal = matrix.values;
  zero_diagonal[2] = 0.0f;  // the diagonal of column 2
  const struct {
    int job;
    bool zero;
    int info1, info4, info5;
    bool factorised;
  } cases[] = {{1, false, 0, 2 * ne, 4, false}, {2, true, -7, ne, 0, false}, {1, true, 2, -1, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.job << c.zero);
    zgma48b1 = {7, 7, 7, 77};
    factorise(matrix.n, ne, c.job, c.zero ? std::span<const float>(zero_diagonal) : matrix.values);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], c.info1);
    if (c.info4 > 0) {
      EXPECT_EQ(info_b[3], c.info4);
    }
    EXPECT_EQ(info_b[4], c.info5);
    if (c.factorised) {
      EXPECT_GT(zgma48b1.largest_block_entries, 0);
      EXPECT_EQ(zgma48b1.total_factor_entries, zgma48b1.largest_block_entries);
      EXPECT_GE(zgma48b1.largest_block, 1);
      EXPECT_NE(zgma48b1.largest_block_input, 77);
    } else {
      EXPECT_EQ(zgma48b1.total_factor_entries, 0);
      EXPECT_EQ(zgma48b1.largest_block_entries, 0);
      EXPECT_EQ(zgma48b1.largest_block, -1);
      EXPECT_EQ(zgma48b1.largest_block_input, 77);
    }
  }
}

// The statistics of the factors, worked out again from the layout that the refactorise leaves: for each
// non-triangular block, the L pointer of its last column plus the square of the rows of its full part (the
// second index word of its factor space) less the two words of that space. Of blocks with the same largest
// count the first stays recorded; here two blocks are copies of one another.
TEST_F(PublishedMa48, TheStatisticsOfTheBlocksAreThoseOfTheirFactors) {
  const SparseMatrix one = random_matrix(12, 3, 31);
  const SparseMatrix copies = two_copies_of(one);
  const struct {
    const char* name;
    SparseMatrix matrix;
    bool tie;
  } cases[] = {{"blocks of many orders", planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7), false},
               {"two equal blocks", copies, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.matrix.n, ne = c.matrix.entries();
    load(c.matrix, 40 * ne);
    analyse(n, n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info[0], 0);
    for (const int job : {1, 2}) {
      SCOPED_TRACE(job);
      zgma48b1 = {7, 7, 7, 77};
      factorise(n, ne, job, c.matrix.values);
      ASSERT_FALSE(status.failed()) << status.text();
      ASSERT_EQ(info_b[0], 0);
      const lu::KeepLayout layout{n, n};
      const auto at = [&](std::int64_t index) { return keep[static_cast<std::size_t>(index - 1)]; };
      const int nb = at(layout.kblock() + 3);
      const std::int64_t after_matrix = at(layout.iptro() + n + 1);
      Zgma48b1 expected{0, 0, -1, 77};
      int general = 0, largest_count = 0;
      std::vector<std::int64_t> counts;
      for (int jb = 1, first = 1; jb <= nb; first += at(layout.nblock() + 3 * jb), ++jb) {
        if (at(layout.mblock() + 3 * jb) < 0) continue;
        ++general;
        const int order = at(layout.nblock() + 3 * jb);
        const std::int64_t begins = jb == 1 ? after_matrix : after_matrix - 1 + at(layout.kblock() + 3 * jb);
        const std::int64_t p = at(layout.iptrl() + first + order - 1);
        const std::int64_t f = irn[static_cast<std::size_t>(begins + 1 - 1)];  // IRN(K+2), K+1 = begins
        const std::int64_t count = p + f * f - 2;
        counts.push_back(count);
        expected.total_factor_entries += static_cast<int>(count);
        if (count > expected.largest_block_entries) {
          expected.largest_block_entries = static_cast<int>(count);
          expected.largest_block = jb;
          expected.largest_block_input = at(layout.iptrd() + first + order) - at(layout.iptrd() + first);
        }
      }
      for (const std::int64_t count : counts) largest_count += count == expected.largest_block_entries ? 1 : 0;
      ASSERT_GE(general, 2);
      EXPECT_EQ(largest_count > 1, c.tie);
      EXPECT_EQ(zgma48b1.total_factor_entries, expected.total_factor_entries);
      EXPECT_EQ(zgma48b1.largest_block_entries, expected.largest_block_entries);
      EXPECT_EQ(zgma48b1.largest_block, expected.largest_block);
      EXPECT_EQ(zgma48b1.largest_block_input, expected.largest_block_input);
    }
  }
}

// The statistics of the diagonal and off-diagonal blocks that the analyse leaves for the step solver's report:
// a matrix of order 1 is one block that is never triangular; a matrix of triangular blocks alone records no
// block, and holds all its entries in them; of two largest blocks the one of the higher number is recorded; a
// call that fails before the blocks are analysed keeps the values of the call before.
TEST_F(PublishedMa48, TheStatisticsOfTheAnalyseAtTheirEdges) {
  SparseMatrix single;
  single.n = 1;
  single.add(1, 1, 2.0f);
  load(single, 2);
  analyse(1, 1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(stats1.largest_block_entries, 1);
  EXPECT_EQ(stats1.largest_block, 1);
  EXPECT_EQ(stats1.largest_block_rows, 1);

  SparseMatrix triangular;  // upper triangular, its rows and columns permuted
  triangular.n = 4;
  const int place[] = {3, 1, 4, 2};
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= j; ++i) triangular.add(place[i - 1], 5 - j, 1.0f + static_cast<float>(i + j));
  }
  const int ne = triangular.entries();
  load(triangular, 4 * ne);
  analyse(4, 4, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(stats1.largest_block_entries, 0);
  EXPECT_EQ(stats1.largest_block, -1);
  EXPECT_EQ(stats1.largest_block_rows, -1);
  EXPECT_EQ(info[6], 0);
  EXPECT_EQ(info[7], 0);
  EXPECT_EQ(info[8], 0);
  EXPECT_EQ(stats2.triangular_entries, ne);
  EXPECT_EQ(stats2.off_diagonal_entries, 0);

  // Two blocks of the same entries, with a smaller one between them: the one of the higher block number stays.
  const SparseMatrix one = random_matrix(12, 3, 31);
  const SparseMatrix copies = two_copies_of(one);
  load(copies, 40 * copies.entries());
  analyse(copies.n, copies.n, copies.entries());
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  const lu::KeepLayout layout{copies.n, copies.n};
  const auto at = [&](std::int64_t index) { return keep[static_cast<std::size_t>(index - 1)]; };
  std::vector<int> large;  // the non-triangular blocks of order 12
  for (int jb = 1; jb <= at(layout.kblock() + 3); ++jb) {
    if (at(layout.mblock() + 3 * jb) >= 0 && at(layout.nblock() + 3 * jb) == one.n) large.push_back(jb);
  }
  ASSERT_EQ(large.size(), 2u);
  EXPECT_EQ(stats1.largest_block_entries, one.entries());
  EXPECT_EQ(stats1.largest_block, large[1]);
  EXPECT_EQ(stats1.largest_block_rows, one.n);
  EXPECT_EQ(info[7], 2 * one.n + 3);
  EXPECT_EQ(info[8], 2 * one.entries() + 6);

  SparseMatrix singular;  // column 3 is empty
  singular.n = 3;
  singular.add(1, 1, 1.0f);
  singular.add(2, 2, 1.0f);
  singular.add(3, 1, 1.0f);
  singular.add(2, 1, 1.0f);
  const struct {
    const char* name;
    int length;
    int code;
    int entry;  // of INFO, 1-based, and its value
    int value;
  } failures[] = {{"structurally singular", 8, -4, 10, 2}, {"LA = 2 NE - 1", 7, -3, 3, 8}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    stats1 = {5, 6, 7};
    stats2 = {8, 9};
    load(singular, f.length);
    analyse(3, 3, singular.entries());
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info[0], f.code);
    EXPECT_EQ(info[static_cast<std::size_t>(f.entry - 1)], f.value);
    EXPECT_EQ(stats1.largest_block_entries, 5);
    EXPECT_EQ(stats1.largest_block, 6);
    EXPECT_EQ(stats1.largest_block_rows, 7);
    EXPECT_EQ(stats2.triangular_entries, 8);
    EXPECT_EQ(stats2.off_diagonal_entries, 9);
  }
}

// The refactorise works in the arrays it is given, after the analyse (JOB 1) and on reusing its pivots (JOB 2):
// nothing that it takes from the heap for itself comes near their length.
TEST_F(PublishedMa48, TheRefactoriseWorksInTheArraysItIsGiven) {
  const SparseMatrix matrix = planted_matrix({1, 20, 1, 30, 2, 25}, 4, 0.3, 7);
  const int ne = matrix.entries();
  load(matrix, 400 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  std::vector<float> b(static_cast<std::size_t>(matrix.n), 1.0f);
  for (const int job : {1, 2}) {
    SCOPED_TRACE(job);
    allocations::largest = 0;
    allocations::counting = true;
    factorise(matrix.n, ne, job, matrix.values);
    allocations::counting = false;
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], 0);
    EXPECT_LT(allocations::largest, static_cast<std::size_t>(la) * sizeof(float) / 8);
    EXPECT_LT(relative_error(solve(matrix.n, b), reference_solve(matrix, b, false)), 2e-3);
  }
}

// A JOB 2 call that a triangular block ends gives in INFO(4) the length needed by the blocks before it, and
// never less than the NE entries given, also when the analyse summed duplicates into fewer places.
TEST_F(PublishedMa48, AJob2CallEndedByABlockGivesTheLengthNeededSoFar) {
  SparseMatrix bidiagonal;  // every block triangular
  bidiagonal.n = 4;
  for (int j = 1; j <= 4; ++j) {
    bidiagonal.add(j, j, 2.0f);
    if (j < 4) bidiagonal.add(j + 1, j, 1.0f);
  }
  // blocks of orders 4, 1, 5 and 1 in that order: a general block before a triangular one
  const SparseMatrix planted = planted_matrix({1, 5, 1, 4}, 3, 0.3, 9);
  for (const bool general_first : {false, true}) {
    SCOPED_TRACE(general_first);
    SparseMatrix matrix = general_first ? planted : bidiagonal;
    matrix.add(matrix.rows[1], matrix.cols[1], 0.5f);  // a duplicate: one place fewer than entries
    const int ne = matrix.entries();
    load(matrix, 40 * ne);
    analyse(matrix.n, matrix.n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info[0], 1);
    const lu::KeepLayout layout{matrix.n, matrix.n};
    const auto at = [&](std::int64_t index) { return keep[static_cast<std::size_t>(index - 1)]; };
    const int nb = at(layout.kblock() + 3);
    int first = 1, triangular = 0, general_before = 0;
    for (int jb = 1; jb <= nb && triangular == 0; ++jb) {
      if (at(layout.mblock() + 3 * jb) < 0) {
        triangular = first;
      } else {
        ++general_before;
      }
      first += at(layout.nblock() + 3 * jb);
    }
    ASSERT_GT(triangular, 0);
    ASSERT_EQ(general_before > 0, general_first);
    factorise(matrix.n, ne, 1, matrix.values);
    ASSERT_EQ(info_b[0], 0);
    const int whole = info_b[3];
    // the diagonal entry of the triangular block, through the map of the analyse
    const int place = at(layout.iptrd() + triangular);
    std::vector<float> zero_diagonal = matrix.values;
    for (int k = 0; k < ne; ++k) {
      if ((k == 0 ? std::abs(jcn[0]) : jcn[static_cast<std::size_t>(k)]) == place) zero_diagonal[k] = 0.0f;
    }
    factorise(matrix.n, ne, 2, zero_diagonal);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], -7);
    if (general_first) {
      EXPECT_GT(info_b[3], ne);
      EXPECT_LE(info_b[3], whole);
    } else {
      EXPECT_EQ(info_b[3], ne);
    }
  }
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


// A matrix given by its rows, each a map from column to value (so that combined rows hold one entry per place).
SparseMatrix from_rows(int columns, const std::vector<std::map<int, float>>& rows) {
  SparseMatrix matrix;
  matrix.n = columns;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const auto& [column, value] : rows[i]) matrix.add(static_cast<int>(i) + 1, column, value);
  }
  return matrix;
}

std::vector<std::map<int, float>> rows_of(const SparseMatrix& matrix, int m) {
  std::vector<std::map<int, float>> rows(static_cast<std::size_t>(m));
  for (int k = 0; k < matrix.entries(); ++k) {
    rows[static_cast<std::size_t>(matrix.rows[k] - 1)][matrix.cols[k]] += matrix.values[k];
  }
  return rows;
}

// b = A x in double precision, for the consistent systems.
std::vector<float> product(const SparseMatrix& matrix, int m, const std::vector<double>& x) {
  std::vector<double> b(static_cast<std::size_t>(m), 0.0);
  for (int k = 0; k < matrix.entries(); ++k) {
    b[static_cast<std::size_t>(matrix.rows[k] - 1)] +=
        static_cast<double>(matrix.values[k]) * x[static_cast<std::size_t>(matrix.cols[k] - 1)];
  }
  return {b.begin(), b.end()};
}

double relative_residual(const SparseMatrix& matrix, int m, const std::vector<float>& x, const std::vector<float>& b) {
  std::vector<double> r(b.begin(), b.end());
  double largest = 0.0;
  for (int k = 0; k < matrix.entries(); ++k) {
    r[static_cast<std::size_t>(matrix.rows[k] - 1)] -=
        static_cast<double>(matrix.values[k]) * x[static_cast<std::size_t>(matrix.cols[k] - 1)];
  }
  for (const float v : b) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  double worst = 0.0;
  for (int i = 0; i < m; ++i) worst = std::max(worst, std::fabs(r[static_cast<std::size_t>(i)]));
  return worst / largest;
}

// Matrices of M rows and N columns: a square system with rows that repeat others added (overdetermined), with
// columns added (underdetermined), and with a column that repeats another (rank deficient). Consistent
// right-hand sides are solved to rounding, the overdetermined one giving the square system's solution; the
// rank is min(M, N) less the repeats.
TEST_F(PublishedMa48, MatricesThatAreNotSquareAreAnalysedAsOneBlockOfTheirRank) {
  const int n = 9;
  const SparseMatrix square = random_matrix(n, 3, 41);
  std::vector<double> x_true(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) x_true[static_cast<std::size_t>(j)] = 0.5 + 0.25 * j;
  const std::vector<float> b_square = product(square, n, x_true);
  load(square, 20 * square.entries());
  analyse(n, n, square.entries());
  ASSERT_EQ(info[0], 0);
  factorise(n, square.entries(), 1);
  const std::vector<float> x_square = solve(n, b_square);

  std::vector<std::map<int, float>> tall = rows_of(square, n);
  std::map<int, float> combined = tall[0];
  for (const auto& [column, value] : tall[3]) combined[column] += 2.0f * value;
  tall.push_back(combined);
  tall.push_back(tall[5]);
  std::vector<std::map<int, float>> wide = rows_of(square, n);
  wide[1][n + 1] = 3.0f;
  wide[4][n + 1] = -1.0f;
  wide[7][n + 2] = 2.5f;
  // The last two columns have their entries in one row, which has no others.
  std::vector<std::map<int, float>> deficient = tall;
  for (auto& row : deficient) {
    row.erase(n - 1);
    row.erase(n);
  }
  deficient[1] = {{n - 1, 1.5f}};
  deficient[1][n] = -2.0f;
  struct Case {
    const char* name;
    std::vector<std::map<int, float>> rows;
    int columns, rank, info1;
  };
  for (const Case& c : {Case{"overdetermined", tall, n, n, 0}, Case{"underdetermined", wide, n + 2, n, 0},
                        Case{"rank deficient", deficient, n, n - 1, 2}}) {
    SCOPED_TRACE(c.name);
    const SparseMatrix matrix = from_rows(c.columns, c.rows);
    const int m = static_cast<int>(c.rows.size());
    std::vector<double> x(static_cast<std::size_t>(c.columns), 0.0);
    std::copy(x_true.begin(), x_true.end(), x.begin());
    const std::vector<float> b = product(matrix, m, x);
    load(matrix, 20 * matrix.entries());
    analyse(m, c.columns, matrix.entries());
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info[0], c.info1);
    EXPECT_EQ(info[4], c.rank);
    EXPECT_EQ(info[9], std::min(m, c.columns));
    EXPECT_EQ(stats1.largest_block_rows, m);  // one block of all the rows
    factorise(m, c.columns, matrix.entries(), 1, matrix.values);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(info_b[0], c.info1);
    EXPECT_EQ(info_b[4], c.rank);
    if (c.rank < std::min(m, c.columns)) continue;
    const std::vector<float> got = solve(m, c.columns, b);
    EXPECT_LT(relative_residual(matrix, m, got, b), 1e-5);
    if (m > c.columns) {
      EXPECT_LT(relative_error(got, {x_square.begin(), x_square.end()}), 1e-5);
    }
  }
}

// A matrix that is not square is solved with a right-hand side of its own length and a solution of N entries
// (the transposed system: of the larger order, the room of its block solve). Nothing beyond them is touched.
TEST_F(PublishedMa48, AMatrixThatIsNotSquareIsSolvedInArraysOfItsOwnLengths) {
  const int n = 9;
  const SparseMatrix square = random_matrix(n, 3, 41);
  std::vector<std::map<int, float>> tall = rows_of(square, n);
  tall.push_back(tall[5]);
  std::vector<std::map<int, float>> wide = rows_of(square, n);
  wide[1][n + 1] = 3.0f;
  wide[4][n + 2] = -1.0f;
  std::vector<double> x_true(static_cast<std::size_t>(n + 2), 0.0);
  for (int j = 0; j < n; ++j) x_true[static_cast<std::size_t>(j)] = 0.5 + 0.25 * j;
  constexpr float kGuard = -123.0f;
  struct Case {
    const char* name;
    std::vector<std::map<int, float>> rows;
    int columns;
    bool trans;
  };
  for (const Case& c : {Case{"overdetermined", tall, n, false}, Case{"underdetermined", wide, n + 2, false},
                        Case{"underdetermined, transposed", wide, n + 2, true}}) {
    SCOPED_TRACE(c.name);
    const SparseMatrix matrix = from_rows(c.columns, c.rows);
    const int m = static_cast<int>(c.rows.size());
    load(matrix, 20 * matrix.entries());
    analyse(m, c.columns, matrix.entries());
    ASSERT_EQ(info[0], 0);
    factorise(m, c.columns, matrix.entries(), 1, matrix.values);
    ASSERT_EQ(info_b[0], 0);
    // Without TRANS b = A x; with it b = A' y for y = (1, 2, ..., M), and the solution is y.
    std::vector<float> b;
    std::vector<double> y(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) y[static_cast<std::size_t>(i)] = 1.0 + i;
    if (c.trans) {
      b.assign(static_cast<std::size_t>(c.columns), 0.0f);
      std::vector<double> sum(b.size(), 0.0);
      for (int k = 0; k < matrix.entries(); ++k) {
        sum[static_cast<std::size_t>(matrix.cols[k] - 1)] +=
            static_cast<double>(matrix.values[k]) * y[static_cast<std::size_t>(matrix.rows[k] - 1)];
      }
      b.assign(sum.begin(), sum.end());
    } else {
      b = product(matrix, m, x_true);
    }
    const std::size_t rhs_length = b.size();
    const std::size_t x_length = c.trans ? static_cast<std::size_t>(std::max(m, c.columns))
                                         : static_cast<std::size_t>(c.columns);
    std::vector<float> rhs_room = b, x_room(x_length, 0.0f);
    rhs_room.push_back(kGuard);
    x_room.push_back(kGuard);
    const std::size_t larger = static_cast<std::size_t>(std::max(m, c.columns));
    std::vector<float> work(2 * larger);
    std::vector<int> iwork(larger);
    std::array<float, 3> error{};
    std::array<int, ma48_info_size> solve_info{};
    solve_info[0] = 99;
    ma48c(m, c.columns, c.trans, 1, la, a, irn, keep, cntl, icntl, std::span(rhs_room).first(rhs_length),
          std::span(x_room).first(x_length), error, work, iwork, solve_info);
    EXPECT_EQ(solve_info[0], 0);
    EXPECT_EQ(rhs_room.back(), kGuard);
    EXPECT_EQ(x_room.back(), kGuard);
    if (c.trans) {
      for (int i = 0; i < m; ++i) EXPECT_NEAR(x_room[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], 1e-3) << i;
    } else {
      x_room.resize(static_cast<std::size_t>(c.columns));
      EXPECT_LT(relative_residual(matrix, m, x_room, b), 1e-5);
    }
  }
}

// Columns held back (ICNTL(8) with IW(j) = 0) stand last in their block, in their order, and give pivots only
// after every other column; KEEP(LBLOCK+JB) counts them. The factors still solve the matrix, and with no
// column held back the analyse and the factors are those of the plain path.
TEST_F(PublishedMa48, ColumnsHeldBackArePivotedLastInTheirBlock) {
  const SparseMatrix matrix = random_matrix(12, 3, 7);
  const int n = matrix.n;
  const int ne = matrix.entries();
  std::vector<float> b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = 1.0f - 0.1f * static_cast<float>(i);
  const lu::KeepLayout layout{n, n};
  const auto lblock = [&](int jb) {
    const int nb = keep[static_cast<std::size_t>(layout.kblock() + 2)];
    return keep[static_cast<std::size_t>(layout.kblock() + 3 * nb + jb - 1)];
  };

  load(matrix, 30 * ne);
  analyse(n, n, ne);
  ASSERT_EQ(info[0], 0);
  const std::vector<int> plain_keep = keep;
  const std::vector<int> plain_map = jcn;
  factorise(n, ne, 1, matrix.values);
  const std::vector<float> plain_factors = a;

  hold_back = 1;
  column_flags.assign(static_cast<std::size_t>(n), 1);
  load(matrix, 30 * ne);
  analyse(n, n, ne);
  ASSERT_EQ(info[0], 0);
  EXPECT_EQ(std::vector<int>(keep.begin(), keep.begin() + layout.kblock() + 3),
            std::vector<int>(plain_keep.begin(), plain_keep.begin() + layout.kblock() + 3));
  EXPECT_EQ(jcn, plain_map);
  EXPECT_EQ(lblock(1), 0);
  factorise(n, ne, 1, matrix.values);
  EXPECT_EQ(a, plain_factors);

  for (const std::vector<int>& held : {std::vector<int>{3, 8}, std::vector<int>{1, 5, 12}}) {
    SCOPED_TRACE(held.size());
    column_flags.assign(static_cast<std::size_t>(n), 1);
    for (const int j : held) column_flags[static_cast<std::size_t>(j - 1)] = 0;
    load(matrix, 30 * ne);
    analyse(n, n, ne);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info[0], 0);
    const int count = static_cast<int>(held.size());
    EXPECT_EQ(lblock(1), count);
    std::vector<int> last(keep.begin() + n + n - count, keep.begin() + n + n);
    std::ranges::sort(last);
    EXPECT_EQ(last, held);
    factorise(n, ne, 1, matrix.values);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info_b[0], 0);
    EXPECT_LT(relative_error(solve(n, b), reference_solve(matrix, b, false)), 2e-3);
    // Refactorising only the columns held back (JOB 3) with new values in them gives the factors of the
    // whole new matrix.
    SparseMatrix changed = matrix;
    for (int k = 0; k < ne; ++k) {
      if (std::ranges::find(held, changed.cols[k]) != held.end()) changed.values[k] *= 1.25f;
    }
    factorise(n, n, ne, 3, changed.values);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(info_b[0], 0);
    EXPECT_LT(relative_error(solve(n, b), reference_solve(changed, b, false)), 2e-3);
  }

  // With the permutations given (JOB 2) the columns are taken in their order: KEEP(LBLOCK+1) counts those from
  // the first held-back one on.
  for (int i = 1; i <= n; ++i) given_permutations.push_back(i);
  for (int j = 1; j <= n; ++j) given_permutations.push_back(j);
  column_flags.assign(static_cast<std::size_t>(n), 1);
  column_flags[8] = column_flags[10] = 0;  // columns 9 and 11
  load(matrix, 30 * ne);
  analyse(n, n, ne, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(info[0], 0);
  EXPECT_EQ(lblock(1), 4);
  factorise(n, ne, 1, matrix.values);
  ASSERT_EQ(info_b[0], 0);
  EXPECT_LT(relative_error(solve(n, b), reference_solve(matrix, b, false)), 2e-3);
  given_permutations.clear();

  // In a matrix split into blocks, a held-back column goes to the end of its own block only.
  const SparseMatrix split = planted_matrix({1, 1, 8, 1, 6}, 3, 0.3, 17);
  hold_back = 0;
  column_flags.clear();
  load(split, 30 * split.entries());
  analyse(split.n, split.n, split.entries());
  ASSERT_EQ(info[0], 0);
  const lu::KeepLayout split_layout{split.n, split.n};
  const int nb = keep[static_cast<std::size_t>(split_layout.kblock() + 2)];
  int first = 1, chosen_block = 0, chosen_first = 0, chosen_order = 0;
  for (int jb = 1; jb <= nb; ++jb) {
    const int order = keep[static_cast<std::size_t>(split_layout.nblock() + 3 * jb - 1)];
    if (keep[static_cast<std::size_t>(split_layout.mblock() + 3 * jb - 1)] >= 0 && order > 2 && chosen_block == 0) {
      chosen_block = jb, chosen_first = first, chosen_order = order;
    }
    first += order;
  }
  ASSERT_GT(chosen_block, 0);
  const int held_column = keep[static_cast<std::size_t>(split.n + chosen_first - 1)];  // the block's first
  hold_back = 1;
  column_flags.assign(static_cast<std::size_t>(split.n), 1);
  column_flags[static_cast<std::size_t>(held_column - 1)] = 0;
  load(split, 30 * split.entries());
  analyse(split.n, split.n, split.entries());
  ASSERT_EQ(info[0], 0);
  EXPECT_EQ(keep[static_cast<std::size_t>(split.n + chosen_first + chosen_order - 2)], held_column);
  EXPECT_EQ(keep[static_cast<std::size_t>(split_layout.kblock() + 3 * nb + chosen_block - 1)], 1);
  factorise(split.n, split.entries(), 1, split.values);
  ASSERT_EQ(info_b[0], 0);
  std::vector<float> b_split(static_cast<std::size_t>(split.n), 1.0f);
  EXPECT_LT(relative_error(solve(split.n, b_split), reference_solve(split, b_split, false)), 2e-3);
}

// With columns held back, the entry listing gives the flags of IW right under the line that announces them.
TEST_F(PublishedMa48, TheEntryListingGivesTheFlagsOfTheColumnsHeldBack) {
  const SparseMatrix matrix = random_matrix(14, 3, 5);
  const int ne = matrix.entries();
  const int unit = new_unit("MA48 listing", status);
  ASSERT_TRUE(opseq2(unit, "listing.txt", "new", "formatted", 0, status));
  units = {unit, unit, 3};
  hold_back = 2;
  column_flags.assign(static_cast<std::size_t>(matrix.n), 1);
  column_flags[1] = 0;
  load(matrix, 20 * ne);
  analyse(matrix.n, matrix.n, ne);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(info[0], 0);
  close_and_free(unit, "keep", status);
  std::ifstream file("listing.txt");
  const std::string text(std::istreambuf_iterator<char>(file), {});
  EXPECT_THAT(text, HasSubstr(" Value of IW entries on call with ICNTL(8) =     2\n"
                              "     1     0     1     1     1     1     1     1     1     1\n"));
}

// The routines' own printing goes to the units of ICNTL(1) (errors) and ICNTL(2) (warnings, listings), by the
// level of ICNTL(3); with the units 0 or the level 0 nothing is written.
TEST_F(PublishedMa48, ThePrintingGoesToTheUnitsByItsLevel) {
  SparseMatrix matrix = random_matrix(14, 3, 5);
  matrix.add(matrix.rows[2], matrix.cols[2], 1.0f);  // a duplicate
  matrix.add(0, 3, 1.0f);                            // out of range
  const int ne = matrix.entries();
  const auto listing = [&](int level, int length) {
    const int unit = new_unit("MA48 listing", status);
    EXPECT_TRUE(opseq2(unit, "listing.txt", "new", "formatted", 0, status));
    units = {unit, unit, level};
    load(matrix, length);
    analyse(matrix.n, matrix.n, ne);
    if (info[0] >= 0) factorise(matrix.n, ne, 1, matrix.values);
    units = {};
    close_and_free(unit, "keep", status);
    std::ifstream file("listing.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  struct Case {
    int level, length;
    std::vector<std::string> present, absent;
  };
  const std::string errors = " Error return from MA48A/AD because LA is";
  for (const Case& c : {
           Case{0, 2 * ne - 1, {}, {errors, "Message from", "Entering"}},
           Case{1, 2 * ne - 1, {errors, " and must be at least"}, {"Message from", "Entering"}},
           Case{2, 20 * ne,
                {" Message from MA48A/AD .. duplicate in position", " Message from MA48A/AD .. indices for entry",
                 "       1 duplicates found", "       1 out-of-range indices found"},
                {"Entering"}},
           Case{3, 20 * ne,
                {"\n Entering MA48A with\n M =     14     N =    14", " Leaving MA48A with\n INFO  =    1",
                 " Only first column of up to 10 blocks printed", " Contents of KEEP array", " IPTRD =",
                 " JCN (MAP) =", " Entering MA48B with", " Leaving MA48B with\n INFO(1)   =      0",
                 " KBLOCK (position of beginning of block) ="},
                {"LBLOCK"}},
       }) {
    SCOPED_TRACE(c.level);
    const std::string text = listing(c.level, c.length);
    ASSERT_FALSE(status.failed()) << status.text();
    for (const std::string& piece : c.present) EXPECT_THAT(text, HasSubstr(piece));
    for (const std::string& piece : c.absent) EXPECT_THAT(text, Not(HasSubstr(piece)));
    if (c.level == 0) {
      EXPECT_EQ(text, "");
    }
    if (c.level == 3) {
      // The refactorise lists the whole of KEEP on entry as on leaving, the pointers of the factors included.
      const std::size_t entering = text.find(" Entering MA48B with");
      const std::string on_entry = text.substr(entering, text.find(" Leaving MA48B with") - entering);
      for (const std::string_view piece : {" IPTRL =", " IPTRU =", " KBLOCK (position of beginning of block) ="}) {
        EXPECT_THAT(on_entry, HasSubstr(piece));
      }
      // Only the analyse announces that level 3 shows the first column of each block; the refactorise does not.
      EXPECT_THAT(text.substr(entering), Not(HasSubstr("Only first column")));
      EXPECT_THAT(text.substr(entering), HasSubstr(" Diagonal blocks\n Block     1\n Column"));
    }
    if (c.level == 2) {
      // A duplicate is given "with indices", an entry out of range "are" its indices.
      char duplicate[120], outside[120];
      std::snprintf(duplicate, sizeof duplicate, " .. duplicate in position %7d with indices%6d%6d\n", ne - 1,
                    matrix.rows[2], matrix.cols[2]);
      std::snprintf(outside, sizeof outside, " .. indices for entry %7d are%6d%6d\n", ne, 0, 3);
      EXPECT_THAT(text, HasSubstr(duplicate));
      EXPECT_THAT(text, HasSubstr(outside));
    }
  }
  // Level 4 lists every entry: the entry listing has a line for every three entries.
  const std::string every = listing(4, 20 * ne);
  EXPECT_THAT(every, Not(HasSubstr("Only first column")));
  const std::size_t start = every.find(" Entries:\n") + 10;
  const std::size_t lines = static_cast<std::size_t>(std::count(every.begin() + static_cast<std::ptrdiff_t>(start),
                                                                every.begin() + static_cast<std::ptrdiff_t>(every.find(" Leaving MA48A")), '\n'));
  EXPECT_GE(lines, static_cast<std::size_t>((ne + 2) / 3));
  // A faulty argument of the refactorise is said on the error unit.
  const int unit = new_unit("MA48 listing", status);
  ASSERT_TRUE(opseq2(unit, "errors.txt", "new", "formatted", 0, status));
  icntl[0] = unit;
  icntl[2] = 1;
  std::vector<float> w(1);
  ma48b(matrix.n, matrix.n, ne, 5, la, a, irn, jcn, keep, cntl, icntl, w, iw, info_b, rinfo, zgdebg::debg, status);
  EXPECT_EQ(info_b[0], -6);
  close_and_free(unit, "keep", status);
  std::ifstream file("errors.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            " Error return from MA48B/BD because JOB =          5\n");
}

// The solve says its faults on the error unit, and lists what it was given and what it found at level 3.
TEST_F(PublishedMa48, TheSolveSaysItsFaultsAndListsItsWork) {
  SparseMatrix matrix = random_matrix(14, 3, 5);
  const int ne = matrix.entries();
  load(matrix, 20 * ne);
  analyse(matrix.n, matrix.n, ne);
  factorise(matrix.n, ne, 1, matrix.values);
  ASSERT_EQ(info_b[0], 0);
  const std::size_t n = static_cast<std::size_t>(matrix.n);
  int solves = 0;
  const auto solve_with = [&](int job, int level, int iterations) {
    const std::string name = "solve" + std::to_string(++solves) + ".txt";
    const int unit = new_unit("MA48C listing", status);
    EXPECT_TRUE(opseq2(unit, name, "new", "formatted", 0, status));
    icntl[0] = icntl[1] = unit;
    icntl[2] = level;
    icntl[8] = iterations;
    std::vector<float> rhs(n, 1.0f), x(n), work(4 * n);
    std::vector<int> iwork(n);
    std::array<float, 3> error{};
    std::array<int, ma48_info_size> solve_info{};
    ma48c(matrix.n, matrix.n, false, job, la, a, irn, keep, cntl, icntl, rhs, x, error, work, iwork, solve_info);
    close_and_free(unit, "keep", status);
    std::ifstream file(name);
    return std::pair(solve_info[0], std::string(std::istreambuf_iterator<char>(file), {}));
  };
  auto [flag, text] = solve_with(5, 1, 10);
  EXPECT_EQ(flag, -6);
  EXPECT_EQ(text, " Error return from MA48C/CD because JOB =          5\n");
  std::tie(flag, text) = solve_with(3, 1, 0);
  EXPECT_EQ(flag, -8);
  EXPECT_EQ(text, " Error return from MA48C/CD because of nonconvergence of iterative refinement\n"
                  " Error INFO(1) = -8  with ICNTL(9) =          0\n");
  std::tie(flag, text) = solve_with(4, 3, 10);
  EXPECT_EQ(flag, 0);
  for (const char* piece : {"\n Entering MA48C with\n M =      14     N =      14", "\n Permuted matrix by blocks\n",
                            "\n Factorized matrix by blocks\n", "\n Contents of KEEP array\n", "\n RHS =    1.0000E+00",
                            "\n Leaving MA48C with INFO(1) =  0\n ERROR =", "\n X =    "}) {
    EXPECT_THAT(text, HasSubstr(piece));
  }
  // Three errors with JOB 4: the two backward errors and the estimate of the forward error.
  const std::size_t errors = text.find(" ERROR =");
  EXPECT_EQ(text.find('\n', errors) - errors, std::string(" ERROR =").size() + 3 * 12);
}

}  // namespace
}  // namespace yarv::test
