// Singular matrices, bad entries and bad arguments of the sparse LU.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <set>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/open_close.h"
#include "frame/unit_pool.h"
#include "lu/keep_layout.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class LuFaults : public RunTest {
 protected:
  // A 6 x 6 matrix that splits into blocks.
  SparseMatrix small_matrix() { return planted_matrix({1, 3, 1, 1}, 1, 0.5, 3); }
};

TEST_F(LuFaults, ControlDefaults) {
  std::array<float, ma48_cntl_size> cntl;
  std::array<int, ma48_icntl_size> icntl;
  cntl.fill(-9.0f);
  icntl.fill(-9);
  ma48i(cntl, icntl);
  EXPECT_THAT(cntl, ElementsAre(0.4f, 0.1f, 0.0f, 0.0f, 0.5f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f));
  EXPECT_THAT(std::vector<int>(icntl.begin(), icntl.begin() + 10), ElementsAre(0, 0, 0, 3, 32, 1, 1, 0, 10, -9));
  zgdebg::debg(207) = true;
  ma48i(cntl, icntl);
  EXPECT_EQ(cntl[0], 0.5f);
  EXPECT_THAT(std::vector<float>(cntl.begin() + 1, cntl.end()),
              ElementsAre(0.1f, 0.0f, 0.0f, 0.5f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f));
}

// What the step solver changes after the call (Markowitz search, pivot threshold, LOG printing, full processing)
// is undone by the next call, so every step starts again from the defaults.
TEST_F(LuFaults, ControlDefaultsAreRestoredByTheNextCall) {
  std::array<float, ma48_cntl_size> cntl;
  std::array<int, ma48_icntl_size> icntl;
  cntl.fill(-9.0f);
  icntl.fill(-9);
  ma48i(cntl, icntl);
  const auto defaults = std::pair(cntl, icntl);
  cntl[0] = 1.0f;
  cntl[1] = 0.9f;
  icntl[0] = icntl[1] = 7;
  icntl[2] = 4;
  icntl[3] = 0;
  for (int k = 4; k < 9; ++k) icntl[k] = -k;
  ma48i(cntl, icntl);
  EXPECT_EQ(std::pair(cntl, icntl), defaults);
}

TEST_F(LuFaults, TriangularMatrixIsOneTriangularBlockWithoutFactors) {
  SparseMatrix a;
  a.n = 5;
  for (int j = 1; j <= 5; ++j) {
    a.add(j, j, 2.0f);
    if (j > 1) a.add(j - 1, j, 1.0f);
  }
  load_store(a, 2 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed());
  const int n = a.n;
  EXPECT_EQ(lu.keep[6 * n + 4], 1);   // KEEP(KBLOCK+3) = NB
  EXPECT_EQ(lu.keep[6 * n + 2], n);   // NBLOCK
  EXPECT_EQ(lu.keep[6 * n + 3], -n);  // MBLOCK: triangular
  EXPECT_EQ(lu.stats1.largest_block_entries, 0);
  EXPECT_EQ(lu.stats1.largest_block, -1);
  EXPECT_EQ(lu.stats1.largest_block_rows, -1);
  EXPECT_EQ(lu.stats2.triangular_entries, a.entries());
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed());
  std::array<float, 3> error{};
  int info1 = 0;
  const std::vector<float> b{1, 2, 3, 4, 5};
  EXPECT_LT(relative_error(lu.solve(b, 1, false, error, info1), reference_solve(a, b, false)), 1e-6);
  EXPECT_LT(relative_error(lu.solve(b, 1, true, error, info1), reference_solve(a, b, true)), 1e-6);
  EXPECT_THAT(terminal(), HasSubstr("[MA48AG. Minimum value of MMNZ to analyse is 18."));
  // With no block to factorise the refactorise needs the room of the entries only, and the report says so.
  EXPECT_EQ(lu.info[3], a.entries());
  EXPECT_THAT(terminal(), HasSubstr("Estimate of minimum value to factorise is 9.]"));
}

TEST_F(LuFaults, StructurallySingularMatrix) {
  SparseMatrix a;
  a.n = 4;
  a.add(1, 1, 1.0f);
  a.add(1, 2, 2.0f);  // columns 1 and 2 have only row 1
  a.add(3, 3, 1.0f);
  a.add(4, 4, 1.0f);
  a.add(2, 3, 1.0f);
  load_store(a, 4 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(lu.info[0], -4);
  EXPECT_EQ(lu.info[9], 3);
  EXPECT_THAT(terminal(), HasSubstr("Minimum value of MMNZ to analyse is"));
  // Without the refusal it is factorised as one block, rank deficient.
  load_store(a, 4 * a.entries());
  lu.icntl[6] = 0;
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(lu.info[0], 2);
  EXPECT_EQ(lu.info[4], 3);
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(lu.info_b[0], 2);
  EXPECT_EQ(lu.info_b[4], 3);
}

TEST_F(LuFaults, NumericallySingularBlockIsRankDeficient) {
  // Two equal columns in a 3 x 3 block.
  SparseMatrix a;
  a.n = 3;
  for (const int j : {1, 2}) {
    a.add(1, j, 1.0f);
    a.add(2, j, 2.0f);
  }
  a.add(3, 3, 1.0f);
  a.add(3, 1, 1.0f);
  a.add(3, 2, 1.0f);
  a.add(1, 3, 1.0f);
  load_store(a, 4 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed());
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(lu.info_b[0], 2);
  EXPECT_EQ(lu.info_b[4], 2);
  std::array<float, 3> error{};
  int info1 = 0;
  const std::vector<float> x = lu.solve({1, 2, 3}, 1, false, error, info1);
  for (const float v : x) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(LuFaults, DuplicatesAreRefusedWhereTheMatrixSplitsAndSummedElsewhere) {
  SparseMatrix a = small_matrix();
  a.add(a.rows[0], a.cols[0], 1.5f);
  load_store(a, 2 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  EXPECT_EQ(status.text(), "E-Duplicate entry");
  EXPECT_THAT(terminal(), HasSubstr("Duplicate entry in position"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA48AG)"));
  EXPECT_EQ(lu.info[10], 1);

  // Not split (blocks must be larger than the matrix): summed, and the map says so.
  status.clear();
  load_store(a, 4 * a.entries());
  Factorisation one(a);
  one.icntl[5] = 100;
  one.analyse(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(one.info[0], 1);
  EXPECT_EQ(one.info[10], 1);
  EXPECT_LT(zgmnz::eqcol(1), 0);
  one.factorise(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  SparseMatrix summed = a;
  summed.values[0] += 1.5f;
  summed.rows.pop_back(), summed.cols.pop_back(), summed.values.pop_back();
  const std::vector<float> b(a.n, 1.0f);
  std::array<float, 3> error{};
  int info1 = 0;
  EXPECT_LT(relative_error(one.solve(b, 3, false, error, info1), reference_solve(summed, b, false)), 1e-4);
  // The summed entry is said through the published warnings, with the count at the end.
  {
    status.clear();
    const int unit = new_unit("MA48 warnings", status);
    ASSERT_TRUE(opseq2(unit, "warnings.txt", "new", "formatted", 0, status));
    load_store(a, 4 * a.entries());
    Factorisation said(a);
    said.icntl[5] = 100;
    said.icntl[1] = unit;
    said.icntl[2] = 2;
    said.analyse(1, status);
    close_and_free(unit, "keep", status);
    ASSERT_FALSE(status.failed()) << status.text();
    std::ifstream file("warnings.txt");
    char line[200];
    std::snprintf(line, sizeof line, " Message from MA48A/AD .. duplicate in position %7d with indices%6d%6d\n",
                  a.entries(), a.rows[0], a.cols[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
              std::string(line) + " Message from MA48A/AD ..       1 duplicates found\n");
  }
}

// With debug flag 109 a block analyse that runs out of room ends the analyse with INFO(1) = -3 instead of a
// pause. What was counted before the blocks were analysed is in INFO all the same: the diagonal values of the
// triangular blocks in the rank estimate INFO(5) (the failed block adds nothing to it), and the duplicates that
// a matrix of one block has summed in INFO(11).
TEST_F(LuFaults, AnAnalyseShortOfRoomUnderFlag109HasCountedTheTriangularRankAndTheDuplicates) {
  struct Case {
    const char* name;
    SparseMatrix matrix;
    int least_block;  // ICNTL(6): larger than the matrix keeps it in one block
    int triangular;   // columns of triangular blocks, all with a diagonal value
    int duplicates;
  };
  SparseMatrix with_duplicate = random_matrix(300, 4, 7);
  with_duplicate.add(with_duplicate.rows[5], with_duplicate.cols[5], 0.25f);
  with_duplicate.add(with_duplicate.rows[9], with_duplicate.cols[9], -0.5f);
  const Case cases[] = {
      {"split, with triangular blocks", planted_matrix({1, 1, 1, 300, 1, 1}, 4, 0.3, 5), 1, 5, 0},
      {"one block, with duplicates", with_duplicate, 1000, 0, 2},
  };
  const auto analysed = [&](const Case& c) {
    load_store(c.matrix, 2 * c.matrix.entries());
    Factorisation lu(c.matrix);
    lu.icntl[5] = c.least_block;
    lu.analyse(1, status);
    return lu;
  };
  zgdebg::debg(109) = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Factorisation lu = analysed(c);
    ASSERT_EQ(status.text(), "");
    ASSERT_EQ(lu.info[0], -3);
    EXPECT_EQ(lu.growth.calls, 0);
    EXPECT_EQ(lu.info[7], c.matrix.n - c.triangular);  // the order of the block that failed
    EXPECT_EQ(lu.info[4], c.triangular);
    EXPECT_EQ(lu.info[10], c.duplicates);
    EXPECT_THAT(terminal(), HasSubstr("Minimum value of MMNZ to analyse is"));
  }
  zgdebg::debg(109) = false;
  // With room to grow the same matrices count the same, with the blocks' ranks added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Factorisation lu = analysed(c);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(lu.info[0], c.duplicates > 0 ? 1 : 0);
    EXPECT_GT(lu.growth.calls, 0);
    EXPECT_EQ(lu.info[4], c.matrix.n);
    EXPECT_EQ(lu.info[10], c.duplicates);
  }
}

// Where the analyse summed duplicates, the refactorise clears the places of all the entries before it sums
// their new values into them: what the factors do not take of those places holds zeros, not old values (the
// LU file keeps the store up to twice the number of entries).
TEST_F(LuFaults, TheRefactoriseClearsThePlacesOfSummedEntries) {
  SparseMatrix a;
  a.n = 3;
  for (int i = 1; i <= 3; ++i) a.add(i, i, 2.0f);
  for (int k = 0; k < 40; ++k) a.add(2, 2, 0.25f);
  load_store(a, 4 * a.entries());
  Factorisation lu(a);
  lu.icntl[5] = 100;  // one block, so the duplicates are summed
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_LT(zgmnz::eqcol(1), 0);
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(lu.info_b[0], 0);
  const lu::KeepLayout layout{a.n, a.n};
  const auto keep = [&](std::int64_t k) { return lu.keep[static_cast<std::size_t>(k - 1)]; };
  ASSERT_EQ(keep(layout.kblock() + 3), 1);
  const std::int64_t permuted = keep(layout.iptro() + a.n + 1) - 1;
  EXPECT_EQ(permuted, 3);
  // The factors of the one block: the packed part, then the full part.
  const std::int64_t last_l = keep(layout.iptrl() + a.n);
  const std::int64_t mf = zgmnz::eqrow(permuted + 2);
  const std::int64_t nf = a.n - keep(layout.mblock() + 3);
  const std::int64_t end = permuted + last_l + std::max(mf * nf, mf + nf);
  ASSERT_LT(end, a.entries());
  for (std::int64_t p = end + 1; p <= a.entries(); ++p) EXPECT_EQ(zgmnz::eqcoef(p), 0.0f) << "position " << p;
  // The values' copy after them is untouched, and the sum is the one factorised.
  EXPECT_EQ(zgmnz::eqcoef(a.entries() + a.entries()), 0.25f);
  const std::vector<float> b{2.0f, 12.0f, 2.0f};
  std::array<float, 3> error{};
  int info1 = 0;
  const std::vector<float> x = lu.solve(b, 1, false, error, info1);
  EXPECT_EQ(x, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(LuFaults, EntriesOutOfRangeOrNotFinite) {
  struct Case {
    int row, col;
    float value;
    const char* status;
    const char* message;
  };
  for (const Case& c : {Case{7, 1, 1.0f, "E-LHS entry out of range", "Index out of range for entry in position 1."},
                        Case{1, 0, 1.0f, "E-LHS entry out of range", "Row and column indices are 1 and"},
                        Case{2, 3, NAN, "E-LHS entry not a finite number", "row 2 and column 3 is not a finite"},
                        Case{4, 5, INFINITY, "E-LHS entry not a finite number", "row 4 and column 5 is not"}}) {
    status.clear();
    take_terminal();
    SparseMatrix a = small_matrix();
    a.rows[0] = c.row, a.cols[0] = c.col, a.values[0] = c.value;
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.analyse(1, status);
    EXPECT_EQ(status.text(), c.status);
    EXPECT_THAT(terminal(), HasSubstr(c.message));
  }
  // A value that turns bad between steps is refused by the refactorise.
  status.clear();
  const SparseMatrix a = small_matrix();
  load_store(a, 4 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  lu.factorise(1, status);
  ASSERT_FALSE(status.failed());
  SparseMatrix bad = a;
  bad.values[2] = NAN;
  lu.refactorise(bad, status);
  EXPECT_EQ(status.text(), "E-LHS entry not a finite number");
  EXPECT_THAT(terminal(), HasSubstr("row " + std::to_string(a.rows[2]) + " and column " + std::to_string(a.cols[2])));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA48BG)"));
}

// The checks of arithmetic problems around each block analyse name the block and go through the check before
// a computation, which then stands in the trace; a problem that is only a warning does not stop the analyse.
TEST_F(LuFaults, ArithmeticProblemsBeforeABlockAnalyseAreReported) {
  const SparseMatrix a = small_matrix();
  for (const bool fatal : {true, false}) {
    SCOPED_TRACE(fatal);
    status.clear();
    take_terminal();
    qvbas1::arithmeticproblemfatal = fatal;
    load_store(a, 4 * a.entries());
    Factorisation lu(a);
    std::feraiseexcept(FE_OVERFLOW);
    lu.analyse(1, status);
    EXPECT_THAT(terminal(), HasSubstr("before calling MA50AG for block number"));
    if (fatal) {
      EXPECT_THAT(status.text(), ::testing::StartsWith("E-Arithmetic problem"));
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVAPRW)"));
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA48AG)"));
    } else {
      EXPECT_FALSE(status.failed()) << status.text();
      EXPECT_EQ(lu.info[0], 0);
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(LuFaults, ArgumentsOfTheAnalyse) {
  const SparseMatrix a = small_matrix();
  // LA = 2*NE is enough, one less is not.
  load_store(a, 2 * a.entries());
  zgmnz::eqrow.resize(2 * a.entries() - 1, status);
  Factorisation lu(a);
  lu.analyse(1, status);
  EXPECT_EQ(status.text(), "E-Expect LA >= 2*NE");
  EXPECT_THAT(terminal(), HasSubstr("LA=" + std::to_string(2 * a.entries() - 1)));
  status.clear();
  load_store(a, 2 * a.entries());
  lu.analyse(4, status);
  EXPECT_EQ(status.text(), "E-Unexpected JOB");
  status.clear();
  load_store(a, 2 * a.entries());
  lu.analyse(1, status);
  EXPECT_FALSE(status.failed());
  // A faulty permutation with JOB 2.
  load_store(a, 2 * a.entries());
  for (int i = 0; i < 2 * a.n; ++i) lu.keep[i] = 1;
  lu.analyse(2, status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(lu.info[0], -5);
}

// A cycle of 46340 columns has no entry on its diagonal: with pivots held to the diagonal (JOB 3) none is found, and
// the whole block goes full, too large for its factor room to be counted in 32 bits without a warning. The
// warning's status is the analyse's too, so the end of the run can name it.
TEST_F(LuFaults, TheWarningOfABlockAnalyseIsLeftInTheStatusOfTheAnalyse) {
  SparseMatrix a;
  a.n = 46340;
  for (int j = 1; j <= a.n; ++j) a.add(j % a.n + 1, j, 1.0f);
  load_store(a, 2 * a.entries());
  Factorisation lu(a);
  lu.analyse(3, status);
  EXPECT_EQ(status.text(), "W-May have integer overflow calculating INFO(4) in MA50AG");
  EXPECT_THAT(terminal(), HasSubstr("WARNING. May have integer overflow calculating INFO(4)"));
  EXPECT_THAT(terminal(), HasSubstr("Minimum value of MMNZ to analyse is"));
  EXPECT_EQ(qvwrn("hm"), 1);
}

// The work array of the refactorise is taken before its arguments are checked: an order it cannot have is a
// failed allocation, not an internal error, even with arguments that are wrong as well.
TEST_F(LuFaults, TheRefactoriseTakesItsWorkArrayBeforeItChecksItsArguments) {
  std::vector<int> keep(8), iw(8), info(ma48_info_size);
  std::vector<float> cntl(ma48_cntl_size), w(8), rinfo(ma48_rinfo_size);
  std::vector<int> icntl(ma48_icntl_size);
  CountingGrowth growth;
  for (const int m : {0, 4}) {
    SCOPED_TRACE(m);
    status.clear();
    int job = 81;
    ma48bg(m, 1 << 30, 0, job, {}, keep, cntl, icntl, w, iw, info, rinfo, zgdebg::debg, growth.function(),
           status);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(job, 1);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: MA48BG)"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
  // One less than 2^30 is an order whose checks come next.
  status.clear();
  int job = 1;
  ma48bg(0, (1 << 30) - 1, 0, job, {}, keep, cntl, icntl, w, iw, info, rinfo, zgdebg::debg, growth.function(),
         status);
  EXPECT_EQ(status.text(), "E-Expect M and N > 0");
}

// Debug flags 31 and 33 make the refactorise fail before it touches a block, each for its own kind of call.
TEST_F(LuFaults, DebugFlagsForceTheRefactoriseToFail) {
  struct Case {
    int job;
    int flag;
    bool fails;
    const char* message;
  };
  const std::vector<Case> cases{
      {2, 31, true, "DEBG(31). Pretending MA48BG failed (JOB=2)"},
      {81, 33, true, "DEBG(33). Pretending MA48BG failed (ReuseJob1)"},
      {1, 31, false, "DEBG(31)"},
      {1, 33, false, "DEBG(33)"},
      {81, 31, false, "DEBG(31)"},
      {2, 33, false, "DEBG(33)"},
  };
  const SparseMatrix a = planted_matrix({1, 5, 1, 4}, 2, 0.5, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "JOB " << c.job << ", flag " << c.flag);
    status.clear();
    load_store(a, 40 * a.entries());
    Factorisation lu(a);
    lu.analyse(1, status);
    lu.factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    const std::vector<int> keep = lu.keep;
    const Zgma48b1 factorised = zgma48b1;
    ASSERT_GT(factorised.largest_block, 0);
    zgma48b1 = {7, 8, 9, 10};
    for (int k = 0; k < a.entries(); ++k) zgmnz::eqcoef(k + 1) = a.values[k];
    zgdebg::debg(c.flag) = true;
    int job = c.job;
    take_terminal();
    ma48bg(a.n, a.n, a.entries(), job, std::span<const int>(zgmnz::eqcol.data(), a.entries()), lu.keep, lu.cntl,
           lu.icntl, lu.w, lu.iw, lu.info_b, lu.rinfo_b, zgdebg::debg, lu.growth.function(), status);
    zgdebg::debg(c.flag) = false;
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(job, c.job == 81 ? 1 : c.job);
    EXPECT_EQ(lu.info_b[0], c.fails ? -7 : 0);
    EXPECT_EQ(take_terminal().find(c.message) != std::string::npos, c.fails);
    if (c.fails) {
      // No block was touched: KEEP and the statistics of the blocks are as they were.
      EXPECT_EQ(lu.keep, keep);
      EXPECT_EQ(zgma48b1.total_factor_entries, 7);
      EXPECT_EQ(zgma48b1.largest_block_input, 10);
    } else {
      EXPECT_EQ(zgma48b1.total_factor_entries, factorised.total_factor_entries);
      EXPECT_EQ(zgma48b1.largest_block, factorised.largest_block);
      EXPECT_EQ(zgma48b1.largest_block_input, factorised.largest_block_input);
    }
  }
}

TEST_F(LuFaults, GivenPermutationsAreFollowed) {
  const SparseMatrix a = planted_matrix({40}, 3, 0, 21);
  load_store(a, 4 * a.entries());
  Factorisation first(a);
  first.analyse(1, status);
  first.factorise(1, status);
  ASSERT_FALSE(status.failed());
  // The pivot sequence of the first analyse handed back with JOB 2.
  load_store(a, 4 * a.entries());
  Factorisation second(a);
  std::copy(first.keep.begin(), first.keep.begin() + 2 * a.n, second.keep.begin());
  second.analyse(2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(second.info[0], 0);
  EXPECT_TRUE(std::equal(first.keep.begin(), first.keep.begin() + 2 * a.n, second.keep.begin()));
  second.factorise(1, status);
  const std::vector<float> b(a.n, 1.0f);
  std::array<float, 3> error{};
  int info1 = 0;
  EXPECT_LT(relative_error(second.solve(b, 3, false, error, info1), reference_solve(a, b, false)), 1e-3);
}

TEST_F(LuFaults, SolveArguments) {
  const SparseMatrix a = small_matrix();
  load_store(a, 4 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  lu.factorise(1, status);
  std::array<float, 3> error{9, 9, 9};
  int info1 = 0;
  lu.solve(std::vector<float>(a.n, 1.0f), 5, false, error, info1);
  EXPECT_EQ(info1, -6);
  // JOB 1 leaves the right-hand side alone and says nothing; JOB 3 reports its iterations.
  take_terminal();
  lu.solve(std::vector<float>(a.n, 1.0f), 1, false, error, info1);
  EXPECT_EQ(info1, 0);
  EXPECT_EQ(error[2], 0.0f);
  EXPECT_EQ(terminal(), "");
  lu.solve(std::vector<float>(a.n, 1.0f), 3, false, error, info1);
  EXPECT_THAT(terminal(), HasSubstr("MA48C. OM2="));
  EXPECT_THAT(terminal(), HasSubstr("[Number of iterations in MA48C was"));
  // ICNTL(9) = 0: no refinement, INFO(1) = -8, X = 0 and ERROR = 0; the count, K - 1 with no solve made,
  // is still reported.
  lu.icntl[8] = 0;
  error = {9, 9, 9};
  take_terminal();
  const std::vector<float> x = lu.solve(std::vector<float>(a.n, 1.0f), 3, false, error, info1);
  EXPECT_EQ(info1, -8);
  EXPECT_EQ(x, std::vector<float>(a.n, 0.0f));
  EXPECT_THAT(error, ElementsAre(0.0f, 0.0f, 0.0f));
  EXPECT_THAT(terminal(), HasSubstr("[Number of iterations in MA48C was -1.]"));
  EXPECT_THAT(terminal(), Not(HasSubstr("MA48C. OM2=")));
}

// The arguments of the block analyse that are wrong are its published failures, whatever their sign: INFO(1) -1
// for an order below 1, -2 for fewer than one entry, -3 for a slice shorter than the entries, the status
// unchanged and nothing else looked at; INFO(3) and INFO(4) have been set to NE first. The arrays are those of a
// 3 x 3 diagonal block.
TEST_F(LuFaults, WrongArgumentsOfTheBlockAnalyseAreItsPublishedFailures) {
  struct Case {
    int m, n, ne, la, info1;
  };
  for (const Case c : {Case{0, 3, 3, 9, -1}, Case{-1, 3, 3, 9, -1}, Case{3, 0, 3, 9, -1}, Case{3, -2, 3, 9, -1},
                       Case{-4, -4, 3, 9, -1}, Case{3, 3, 0, 9, -2}, Case{3, 3, -1, 9, -2}, Case{3, 3, 3, 2, -3}}) {
    SCOPED_TRACE(testing::Message() << "M=" << c.m << " N=" << c.n << " NE=" << c.ne << " LA=" << c.la);
    std::vector<float> a{1.0f, 2.0f, 3.0f, 0, 0, 0, 0, 0, 0};
    std::vector<int> irn{1, 2, 3, 0, 0, 0, 0, 0, 0}, jcn(9), work(5 * 3 + 4 * 3), iq{1, 2, 3}, ip(3);
    const std::array<float, 4> cntl{0.5f, 0.1f, 0.0f, 0.0f};
    const std::array<int, 7> icntl{0, 0, 0, 0, 32, 0, 0};
    std::array<int, 7> info{};
    HoldInt50A hold{};
    HoldReal50A real{};
    int np = -1;
    float rinfo = 1.0f, cpu = 0.0f;
    BlockAnalyseArrays arrays{c.la, a, irn, jcn, work};
    ma50ag(c.m, c.n, c.ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu,
           status);
    EXPECT_EQ(status.text(), "");
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    EXPECT_EQ(info[0], c.info1);
    EXPECT_EQ(info[2], c.ne);
    EXPECT_EQ(info[3], c.ne);
    EXPECT_EQ(rinfo, 0.0f);
    EXPECT_EQ(hold[0], 0);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
  }
}

// The density test is made in single precision in the order written: the density times the columns left,
// times the rows left. With 3 columns, 25 rows and 30 entries that is 30.0000019 (in the other order exactly 30),
// so the block is not yet dense: one sparse pivot comes first, after which 20 entries in 2 x 24 are.
TEST_F(LuFaults, TheDensityTestIsMadeInTheOrderWritten) {
  constexpr int m = 25, n = 3, ne = 30, la = 400;
  std::vector<float> a(la);
  std::vector<int> irn(la), jcn(la), work(5 * m + 4 * n), iq(n), ip(m);
  int k = 0;
  for (int c = 0; c < n; ++c) {
    iq[c] = k + 1;
    for (int r = 1; r <= 10; ++r, ++k) {
      a[k] = 1.0f + 0.125f * static_cast<float>(k);
      irn[k] = c == 0 ? r : c == 1 ? 10 + r : 15 + r;
    }
  }
  const std::array<float, 4> cntl{0.4f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 0};
  std::array<int, 7> info{};
  HoldInt50A hold{};
  HoldReal50A real{};
  int np = -1;
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{la, a, irn, jcn, work};
  ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(np, 1);
}

// With the column order given (ICNTL(7) = 2), a component that names a column the order gave before is faulty
// (-5), even where the elimination would end before the order does; a column that has become empty is passed
// over. In the 3 x 4 block below, rows 1, 2, 3 hold columns {1, 3}, {2}, {4}: column 3 empties with the pivot in
// column 1, and after two pivots the 1 x 1 rest is dense.
TEST_F(LuFaults, AGivenColumnOrderThatRepeatsAColumnIsFaulty) {
  constexpr int m = 3, n = 4, ne = 4, la = 60;
  struct Case {
    std::array<int, n> order;
    int info1;
    int np;
  };
  const std::vector<Case> cases{
      {{1, 1, 2, 3}, -5, -1},  // column 1 again
      {{2, 2, 1, 4}, -5, -1},  // column 2 again
      {{1, 3, 2, 4}, 0, 3},    // column 3 emptied: passed over
      {{1, 2, 4, 3}, 0, 3},
      {{1, 5, 2, 4}, -5, -1},  // outside 1..N
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.order));
    std::vector<float> a(la);
    std::vector<int> irn(la), jcn(la), work(5 * m + 4 * n), iq(n), ip(m);
    // By columns: 1 {row 1}, 2 {row 2}, 3 {row 1}, 4 {row 3}.
    const std::vector<std::pair<int, float>> entries{{1, 4.0f}, {2, 3.0f}, {1, 1.0f}, {3, 5.0f}};
    for (int k = 0; k < ne; ++k) irn[k] = entries[k].first, a[k] = entries[k].second;
    iq = {1, 2, 3, 4};
    ip = {1, 2, 3};  // the row preference
    for (int k = 0; k < n; ++k) work[5 * m + k] = test.order[k];
    const std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};
    const std::array<int, 7> icntl{0, 0, 0, 1, 32, 0, 2};
    std::array<int, 7> info{};
    HoldInt50A hold{};
    HoldReal50A real{};
    int np = -1;
    float rinfo = 0.0f, cpu = 0.0f;
    BlockAnalyseArrays arrays{la, a, irn, jcn, work};
    ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
    EXPECT_EQ(status.text(), "");
    EXPECT_EQ(info[0], test.info1);
    if (test.info1 == 0) {
      EXPECT_EQ(np, test.np);
    }
  }
}

// Debug flag 122 numbers the pivot steps from 1, the first line beginning with a blank, however many columns
// were ordered before them: here column 2 is empty and is ordered at once, and two pivot steps follow.
TEST_F(LuFaults, TheTraceOfThePivotStepsNumbersThemFromOne) {
  constexpr int m = 3, n = 3, ne = 4, la = 40;
  std::vector<float> a{1.0f, 2.0f, 3.0f, 4.0f};
  a.resize(la);
  std::vector<int> irn{1, 2, 2, 3};
  irn.resize(la);
  std::vector<int> jcn(la), work(5 * m + 4 * n), iq{1, 3, 3}, ip(m);
  const std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 0, 32, 0, 0};
  std::array<int, 7> info{};
  HoldInt50A hold{};
  HoldReal50A real{};
  int np = -1;
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{la, a, irn, jcn, work};
  zgdebg::debg(122) = true;
  testing::internal::CaptureStdout();
  ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
  const std::string trace = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(info[0], 1);  // rank deficient
  EXPECT_EQ(trace,
            "  [MA50AG. Finding pivot number         1 in block of size         3.]\n"
            "+ [MA50AG. Finding pivot number         2 in block of size         3.]\n");
}

// With a drop tolerance, an entry that the elimination makes small leaves the active matrix and is counted. The
// columns are taken in their order, rows 1, 2, 3 preferred in that order: the pivot (1, 1) leaves 1/1024 at
// (2, 2), so with the tolerance column 2 and row 2 are empty and the block is rank deficient. So whether the
// active part is scanned, indexed or mapped.
TEST_F(LuFaults, TheBlockAnalyseDropsUpdatedEntriesBelowTheDropTolerance) {
  LongLines scanned;
  scanned.map_density = 2.0;
  LongLines indexed = scanned;
  indexed.long_line = 0;
  indexed.longer_than_pivot = 0;
  indexed.short_line = 0;
  LongLines mapped;
  mapped.map_density = 0.0;
  mapped.map_store_percent = 1000000;
  for (const LongLines& lines : {scanned, indexed, mapped}) {
    for (const float tolerance : {0.0f, 0.01f}) {
      SCOPED_TRACE(tolerance);
      long_lines = lines;
      constexpr int m = 3, n = 3, ne = 5, la = 40;
      std::vector<float> a{1.0f, 1.0f, 1.0f, 1.0f + 1.0f / 1024.0f, 1.0f};
      a.resize(la);
      std::vector<int> irn{1, 2, 1, 2, 3};
      irn.resize(la);
      std::vector<int> jcn(la), work(5 * m + 4 * n), iq{1, 3, 5}, ip{1, 2, 3};
      for (int k = 1; k <= n; ++k) work[5 * m + k - 1] = k;  // the column order
      const std::array<float, 4> cntl{1.0f, 0.1f, tolerance, 0.0f};
      const std::array<int, 7> icntl{0, 0, 0, 1, 32, 0, 2};
      std::array<int, 7> info{};
      HoldInt50A hold{};
      HoldReal50A real{};
      int np = -1;
      float rinfo = 0.0f, cpu = 0.0f;
      BlockAnalyseArrays arrays{la, a, irn, jcn, work};
      ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
      ASSERT_EQ(status.text(), "");
      const bool drops = tolerance > 0.0f;
      EXPECT_EQ(info[0], drops ? 1 : 0);
      EXPECT_EQ(info[4], drops ? 2 : 3);  // the rank
      EXPECT_EQ(info[5], drops ? 1 : 0);  // the entries dropped
      // The full part: row 3 with column 3, or row 2 alone, empty.
      EXPECT_EQ(info[6], 1);
      EXPECT_EQ(np, drops ? 3 : 2);
      EXPECT_EQ(ip[1], drops ? 3 : 2) << "row 2 is last when it is empty";
    }
  }
  EXPECT_GT(long_lines.mapped, 0);
}

// A limited search with diagonal pivots counts every column it searches, also one without an acceptable
// diagonal: with a limit of two, columns 4 (no diagonal) and 3 (diagonal of cost 2) are searched, and (3, 3) is
// the first pivot, though column 2, searched next, would have had a diagonal of cost 1.
TEST_F(LuFaults, TheLimitedSearchCountsEveryColumnSearched) {
  constexpr int m = 4, n = 4, ne = 8, la = 80;
  // Columns 1 to 4 hold rows {3, 4}, {2, 1}, {3, 1} and {2, 3}.
  std::vector<float> a(la, 0.0f);
  std::fill(a.begin(), a.begin() + ne, 1.0f);
  std::vector<int> irn{3, 4, 2, 1, 3, 1, 2, 3};
  irn.resize(la);
  std::vector<int> jcn(la), work(5 * m + 4 * n), iq{1, 3, 5, 7}, ip(m);
  const std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 2, 32, 0, 1};
  std::array<int, 7> info{};
  HoldInt50A hold{};
  HoldReal50A real{};
  int np = -1;
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{la, a, irn, jcn, work};
  ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(iq[0], 3);
  EXPECT_EQ(ip[2], 1);
}

// One block of order 12 for the analyse alone, with fill, held in a slice that can be enlarged between a pause
// and its resumption as the caller does.
struct BlockToAnalyse {
  int m = 12, n = 12;
  std::vector<float> entries;
  std::vector<int> rows, starts;
  std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};
  std::array<int, 7> icntl{0, 0, 0, 0, 32, 0, 0};
  // The state of one analyse, kept over its pauses.
  int la = 0;
  std::vector<float> a;
  std::vector<int> irn, jcn, work, iq, ip;
  std::array<int, 7> info{};
  HoldInt50A hold{};
  HoldReal50A real{};
  int np = -1;
  float rinfo = 0.0f, cpu = 0.0f;

  explicit BlockToAnalyse(int order = 12) : m(order), n(order) {
    for (int j = 1; j <= n; ++j) {
      starts.push_back(static_cast<int>(rows.size()) + 1);
      for (int i = 1; i <= m; ++i) {
        if (i == j || (i * 7 + j * 3) % 5 == 0) {
          rows.push_back(i);
          entries.push_back(static_cast<float>(i == j ? 10 + i : 1 + (i + j) % 3));
        }
      }
    }
  }
  int ne() const { return static_cast<int>(rows.size()); }
  // A new analyse in a slice of `length`.
  void start(int length, std::string_view option, Status& status, int compress_turned_on = 0) {
    a = entries;
    irn = rows;
    jcn.assign(static_cast<std::size_t>(length), 0);
    work.assign(5 * m + 4 * n, 0);
    iq = starts;
    ip.assign(m, 0);
    info = {};
    hold = {};
    np = -1;
    rinfo = cpu = 0.0f;
    call(length, option, compress_turned_on, status);
  }
  // The next call, in a slice of `length` that keeps what the earlier one held.
  void call(int length, std::string_view option, int compress_turned_on, Status& status) {
    la = length;
    a.resize(static_cast<std::size_t>(la));
    irn.resize(static_cast<std::size_t>(la));
    jcn.resize(static_cast<std::size_t>(la));
    BlockAnalyseArrays arrays{la, a, irn, jcn, work};
    ma50ag(m, n, ne(), arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, option,
           compress_turned_on, cpu, status);
  }
};

// The least room that the block analyse reports (INFO(3)): with compressions allowed it is the room of the active
// entries and the growth of a step, which a compression leaves; without them, the room up to the end of the
// files, where the lines of earlier pivots leave gaps. A second analyse in exactly the reported room runs through
// without a pause and finds the same pivots.
TEST_F(LuFaults, TheLeastRoomOfTheBlockAnalyseCountsCompressionsWhereAllowed) {
  BlockToAnalyse without;
  without.start(4000, "no", status);
  ASSERT_EQ(status.text(), "");
  ASSERT_EQ(without.info[0], 0);
  for (const char* option : {"yes", "few"}) {
    SCOPED_TRACE(option);
    BlockToAnalyse roomy;
    roomy.start(4000, option, status);
    ASSERT_EQ(status.text(), "");
    ASSERT_EQ(roomy.info[0], 0);
    EXPECT_EQ(roomy.info[1], 0) << "no shortage, so no compression was wanted";
    EXPECT_LT(roomy.info[2], without.info[2]);
    EXPECT_EQ(roomy.iq, without.iq);
    BlockToAnalyse tight;
    tight.start(roomy.info[2], option, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(tight.info[0], 0);
    EXPECT_EQ(tight.hold[0], 0);
    EXPECT_GT(tight.info[1], 0) << "the room was found by compressing";
    EXPECT_EQ(tight.iq, roomy.iq);
    EXPECT_EQ(tight.ip, roomy.ip);
  }
  // Without compressions the reported room is enough as it stands.
  BlockToAnalyse tight;
  tight.start(without.info[2], "no", status);
  EXPECT_EQ(tight.info[0], 0);
  EXPECT_EQ(tight.info[1], 0);
  EXPECT_EQ(tight.iq, without.iq);
}

// Without compressions a slice of only the entries pauses at the first shortage; a resumption in a slice that is
// still too small is an internal error of its file, and resumptions in the room asked for end with the pivots and
// sizes of an analyse that had room enough from the start.
TEST_F(LuFaults, TheBlockAnalysePausesAndResumesWhereItStopped) {
  BlockToAnalyse roomy;
  roomy.start(4000, "no", status);
  ASSERT_EQ(status.text(), "");
  ASSERT_EQ(roomy.info[0], 0);

  BlockToAnalyse refused;
  refused.start(refused.ne(), "no", status);
  ASSERT_EQ(status.text(), "");
  ASSERT_EQ(refused.info[0], 11);
  EXPECT_EQ(refused.info[1], 1);
  ASSERT_TRUE(refused.hold[0] == 1 || refused.hold[0] == 2) << refused.hold[0];
  EXPECT_GT(refused.hold[56], refused.la);
  const std::string problem = refused.hold[0] == 1 ? "col" : "row";
  refused.call(refused.la, "no", 0, status);
  EXPECT_EQ(status.text(), "E-Reallocation does not solve " + problem + " problem");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  status.clear();

  BlockToAnalyse grown;
  grown.start(grown.ne(), "no", status);
  int pauses = 0;
  while (grown.info[0] == 11 && !status.failed() && pauses < 100) {
    ++pauses;
    ASSERT_EQ(grown.info[1], pauses);
    grown.call(grown.hold[56], "no", 0, status);
    if (grown.info[0] == 11) continue;
    EXPECT_EQ(grown.hold[0], 0);
  }
  ASSERT_EQ(status.text(), "");
  EXPECT_GT(pauses, 0);
  EXPECT_EQ(grown.info[0], roomy.info[0]);
  EXPECT_EQ(grown.iq, roomy.iq);
  EXPECT_EQ(grown.ip, roomy.ip);
  EXPECT_EQ(grown.np, roomy.np);
  for (int k = 3; k < 7; ++k) EXPECT_EQ(grown.info[k], roomy.info[k]) << "INFO(" << k + 1 << ")";
  EXPECT_FLOAT_EQ(grown.rinfo, roomy.rinfo);
}

// The length a pause asks for: for a column the place after the last one the moved column needs, so that a
// resumption with one place less still goes on; for a row the last place the moved row needs, so that one place
// less does not. Each pause of a growing block is resumed once with one place less than it asked for (this block
// pauses for its columns).
TEST_F(LuFaults, APauseAsksForOneMorePlaceForAColumnThanForARow) {
  const auto grow_to_pause = [&](BlockToAnalyse& block, int count) {
    block.start(block.ne(), "no", status);
    for (int p = 1; p < count && block.info[0] == 11 && !status.failed(); ++p) block.call(block.hold[56], "no", 0, status);
  };
  BlockToAnalyse survey;
  std::vector<int> states;
  survey.start(survey.ne(), "no", status);
  while (survey.info[0] == 11 && !status.failed() && states.size() < 100) {
    states.push_back(survey.hold[0]);
    survey.call(survey.hold[56], "no", 0, status);
  }
  ASSERT_EQ(status.text(), "");
  ASSERT_NE(std::count(states.begin(), states.end(), 1), 0) << "no column pause";
  for (std::size_t p = 0; p < states.size(); ++p) {
    SCOPED_TRACE(p + 1);
    BlockToAnalyse block;
    grow_to_pause(block, static_cast<int>(p) + 1);
    ASSERT_EQ(status.text(), "");
    ASSERT_EQ(block.info[0], 11);
    ASSERT_EQ(block.hold[0], states[p]);
    block.call(block.hold[56] - 1, "no", 0, status);
    if (states[p] == 1) {
      EXPECT_EQ(status.text(), "");
    } else {
      EXPECT_EQ(status.text(), "E-Reallocation does not solve row problem");
    }
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
  }
}

// With the option "few" the first five shortages of a block want a compression and the later ones do not, where
// the option "yes" wants one at every shortage. Debug flag 121 with compression switched on by the caller names
// each compression wanted and skips it, so that every shortage pauses. The caller grows the slice by one place
// at the first seven pauses, so each resumption is short again, and then by the room asked for.
TEST_F(LuFaults, FewCompressionsAreFiveForABlock) {
  for (const char* option : {"few", "yes"}) {
    SCOPED_TRACE(option);
    take_terminal();
    zgdebg::debg(121) = true;
    BlockToAnalyse block;
    block.start(block.ne(), option, status, 1);
    int pauses = 0;
    while (block.info[0] == 11 && !status.failed() && pauses < 100) {
      ++pauses;
      block.call(pauses <= 7 ? block.la + 1 : block.hold[56], option, 1, status);
    }
    zgdebg::debg(121) = false;
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(block.info[0], 0);
    ASSERT_GT(pauses, 7);
    EXPECT_EQ(block.info[1], pauses);
    const int wanted = std::string_view(option) == "few" ? 5 : pauses;
    EXPECT_EQ(occurrences(take_terminal(), "  [Suppressing next compression - DEBG(121) is set.]"), wanted);
  }
}

// The analyse of a block of one column with m rows, dense at once (the density CNTL(1) is 0).
struct OneColumn {
  int np = -1;
  std::array<int, 7> info{};
};
OneColumn analyse_one_column(int m, Status& status) {
  const int n = 1, ne = m, la = 2 * m + 10;
  std::vector<float> a(la, 0.0f);
  std::vector<int> irn(la), jcn(la), work(5 * m + 4 * n), iq{1}, ip(m);
  for (int i = 1; i <= m; ++i) {
    a[i - 1] = static_cast<float>(1 + i % 7);
    irn[i - 1] = i;
  }
  const std::array<float, 4> cntl{0.0f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 1, 32, 0, 0};
  OneColumn result;
  HoldInt50A hold{};
  HoldReal50A real{};
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{la, a, irn, jcn, work};
  ma50ag(m, n, ne, arrays, iq, cntl, icntl, ip, result.np, result.info, rinfo, zgdebg::debg, hold, real, "no", 0,
         cpu, status);
  return result;
}

// A dense remaining part goes to full processing only while it has at most the rows that the compiler code allows
// (45000 with the 64-bit codes, as this build's, 10000 with the others); one row more and the sparse elimination goes
// on. Here a single column is dense at once: with full processing no column is packed, else it is the one pivot.
TEST_F(LuFaults, TheFullPartIsRefusedWhileTooManyRowsRemain) {
  ASSERT_THAT(qvccmp(), testing::AnyOf("GF64", "IF64"));
  for (const auto& [m, packed] : {std::pair{45000, 0}, std::pair{45001, 1}}) {
    SCOPED_TRACE(m);
    const OneColumn analysed = analyse_one_column(m, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(analysed.np, packed);
    EXPECT_EQ(analysed.info[6], m - packed);  // the rows of the full part
  }
}

// A full part of more than 46339 rows may overflow INFO(4) in 32 bits: a warning, counted, and a "W-" status; the
// analyse goes on. One pivot leaves 46339 rows of 46340, 46340 of 46341.
TEST_F(LuFaults, AFullPartOfManyRowsWarnsOfAnOverflowOfTheFactorSize) {
  for (const int m : {46340, 46341}) {
    SCOPED_TRACE(m);
    const bool warned = m - 1 > 46339;
    take_terminal();
    const int warnings = qvwrn("ad", 0);
    status.clear();
    const OneColumn analysed = analyse_one_column(m, status);
    EXPECT_EQ(analysed.np, 1);
    EXPECT_EQ(analysed.info[6], m - 1);
    EXPECT_EQ(analysed.info[3], m + (m - 1) + 2 * m + 2);  // packed, then MF + NF, then 2M + 2
    const std::string shown = take_terminal();
    if (warned) {
      EXPECT_EQ(status.text(), "W-May have integer overflow calculating INFO(4) in MA50AG");
      EXPECT_THAT(shown, HasSubstr(" %%WARNING. May have integer overflow calculating INFO(4)\n"));
      EXPECT_THAT(shown, HasSubstr("     since M-MORD=46340 in routine MA50AG.\n"));
      EXPECT_EQ(qvwrn("ad", 0), warnings + 1);
    } else {
      EXPECT_EQ(status.text(), "");
      EXPECT_THAT(shown, Not(HasSubstr("WARNING")));
      EXPECT_EQ(qvwrn("ad", 0), warnings);
    }
  }
}

// With debug flag 121 and compression switched on by the caller, a wanted compression is not made: it is named,
// and the block pauses for more room instead.
TEST_F(LuFaults, DebugFlag121SuppressesACompressionSwitchedOnByTheCaller) {
  BlockToAnalyse roomy;
  roomy.start(4000, "yes", status);
  ASSERT_EQ(roomy.info[0], 0);
  for (const int turned_on : {0, 1}) {
    SCOPED_TRACE(turned_on);
    take_terminal();
    zgdebg::debg(121) = true;
    BlockToAnalyse tight;
    tight.start(roomy.info[2], "yes", status, turned_on);
    zgdebg::debg(121) = false;
    ASSERT_EQ(status.text(), "");
    const std::string shown = take_terminal();
    if (turned_on == 0) {
      EXPECT_EQ(tight.info[0], 0);
      EXPECT_THAT(shown, Not(HasSubstr("Suppressing")));
    } else {
      EXPECT_EQ(tight.info[0], 11);
      EXPECT_THAT(shown, HasSubstr("  [Suppressing next compression - DEBG(121) is set.]"));
    }
  }
}

// One block given straight to the block factorisation: columns of a matrix of order 120 with a strong diagonal
// and a few entries of like size, so that the threshold leaves several rows to choose from.
struct BlockToFactorise {
  static constexpr int n = 120;
  std::vector<float> aa;
  std::vector<int> irna, iptra;
  std::vector<int> ip, iq{0};
  std::vector<float> fact, w;
  std::vector<int> irnf, iptrl, iptru, iw;
  std::array<float, 4> cntl{0.4f, 0.1f, 0.0f, 0.0f};
  std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 0};
  std::array<int, 7> info{};
  float rinfo = 0.0f;
  HoldInt50B hold{};
  HoldReal50B real{};
  int np = n - 10;
  explicit BlockToFactorise(std::int64_t length) : fact(length), w(n), irnf(length), iptrl(n), iptru(n), iw(7 * n) {
    std::mt19937 random(7);
    for (int j = 1; j <= n; ++j) {
      iptra.push_back(static_cast<int>(aa.size()) + 1);
      std::set<int> rows{j};
      while (rows.size() < 5) rows.insert(1 + static_cast<int>(random() % n));
      for (const int i : rows) {
        irna.push_back(i);
        aa.push_back(0.5f + static_cast<float>(random() % 100) / 100.0f);
      }
    }
    for (int i = 1; i <= n; ++i) ip.push_back(i);
  }
  int ne() const { return static_cast<int>(aa.size()); }
  void factorise(int job, int lfact, Status& status) {
    ma50bg(n, n, ne(), job, aa, irna, iptra, cntl, icntl, ip, iq, np, lfact, fact, irnf, iptrl, iptru, w, iw, info,
           rinfo, zgdebg::debg, hold, real, status);
  }
};

// The progress trace of a column comes before its room is tested: a column that pauses has had its trace, and
// the resumed call does not give it again.
TEST_F(LuFaults, TheProgressTraceOfTheBlockFactorisationComesBeforeAPause) {
  zgdebg::debg(20) = true;
  BlockToFactorise block(400000);
  int lfact = block.ne() + 2;
  int pauses_at_traced_columns = 0;
  for (int call = 0; call < 1000; ++call) {
    block.factorise(1, lfact, status);
    ASSERT_FALSE(status.failed()) << status.text();
    if (block.info[0] != 11) break;
    const int k = block.hold[1];
    if (k % 50 == 0) {
      ++pauses_at_traced_columns;
      EXPECT_THAT(terminal(), HasSubstr("MA50BG. When K=" + std::to_string(k) + ", INFO(4)=")) << k;
    }
    lfact = block.hold[32];
  }
  ASSERT_EQ(block.info[0], 0);
  ASSERT_GT(pauses_at_traced_columns, 0);
  const std::string text = terminal();
  for (const int k : {50, 100}) {
    const std::string trace = "MA50BG. When K=" + std::to_string(k) + ",";
    const std::size_t first = text.find(trace);
    ASSERT_NE(first, std::string::npos) << k;
    EXPECT_EQ(text.find(trace, first + 1), std::string::npos) << k;
  }
  EXPECT_THAT(text, Not(HasSubstr("When K=150")));
}

// JOB 3 prefers the rows in the order of the earlier factors, whatever row order it is given.
TEST_F(LuFaults, TheBlockFactorisationWithJob3TakesTheRowOrderOfTheEarlierFactors) {
  BlockToFactorise block(400000);
  block.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  const std::vector<int> rows = block.ip;
  const std::vector<float> factors(block.fact.begin(), block.fact.begin() + block.info[3]);
  // The opposite order would choose other rows where the threshold leaves a choice.
  for (int i = 1; i <= block.n; ++i) block.ip[i - 1] = block.n + 1 - i;
  BlockToFactorise reversed(400000);
  reversed.ip = block.ip;
  reversed.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed());
  ASSERT_NE(reversed.ip, rows);
  block.hold = {};
  block.factorise(3, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block.info[0], 0);
  EXPECT_EQ(block.ip, rows);
  EXPECT_EQ(std::vector<float>(block.fact.begin(), block.fact.begin() + block.info[3]), factors);
  // Without earlier factors in the arrays the order given stands.
  BlockToFactorise fresh(400000);
  fresh.factorise(3, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(fresh.ip, rows);
}

// With debug flag 109 a short factor space is not enlarged: the block fails with -3 and the length that would
// have sufficed, which is what a factorisation given room enough from the start reports, and with which it then
// goes through without a pause. Where even the L parts leave no room the routine stops early, with less.
TEST_F(LuFaults, TheBlockFactorisationWithFlag109FindsTheLengthThatSuffices) {
  BlockToFactorise roomy(400000);
  roomy.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(roomy.info[0], 0);
  EXPECT_EQ(roomy.hold[0], 0);
  const int suffices = roomy.info[3];
  zgdebg::debg(109) = true;
  BlockToFactorise exact(400000);
  exact.factorise(1, suffices, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(exact.info[0], 0);
  // The same factors: the packed part, then the full part and its row and column numbers.
  const int packed = roomy.iptrl[roomy.n - 1];
  const int mf = roomy.irnf[1];
  const int nf = roomy.n - roomy.np;
  EXPECT_EQ(exact.iptrl, roomy.iptrl);
  EXPECT_EQ(exact.iptru, roomy.iptru);
  EXPECT_EQ(exact.ip, roomy.ip);
  EXPECT_EQ(std::vector<float>(exact.fact.begin(), exact.fact.begin() + packed + mf * nf),
            std::vector<float>(roomy.fact.begin(), roomy.fact.begin() + packed + mf * nf));
  EXPECT_EQ(std::vector<int>(exact.irnf.begin(), exact.irnf.begin() + packed + mf + nf),
            std::vector<int>(roomy.irnf.begin(), roomy.irnf.begin() + packed + mf + nf));
  for (const int shortfall : {1, 40, 200}) {
    BlockToFactorise block(400000);
    block.factorise(1, suffices - shortfall, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block.info[0], -3) << shortfall;
    EXPECT_EQ(block.info[3], suffices) << shortfall;
    EXPECT_EQ(block.hold[0], 0) << shortfall;
  }
  BlockToFactorise tight(400000);
  tight.factorise(1, tight.ne() + 2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(tight.info[0], -3);
  EXPECT_GT(tight.info[3], tight.ne() + 2);
  EXPECT_LT(tight.info[3], suffices);
  // Without the flag the same length pauses instead.
  zgdebg::debg(109) = false;
  BlockToFactorise pausing(400000);
  pausing.factorise(1, suffices - 40, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(pausing.info[0], 11);
  EXPECT_EQ(pausing.hold[0], 1);
  EXPECT_GT(pausing.hold[32], suffices - 40);
}

// The operations of the full part are counted as the block analyse counts those of its own full part: for each
// of its min(MF, NF) pivot steps t, MF - t + 1 and 2 (MF - t)(NF - t), whatever the block size of the dense
// elimination, the rank of the full part or the job. A block without packed columns is all full part.
TEST_F(LuFaults, TheBlockFactorisationCountsTheOperationsOfItsFullPartAsTheAnalyseDoes) {
  struct Case {
    int block_size;    // ICNTL(5)
    bool null_column;  // column 2 all zeros: the full part has rank N - 1
    int job;           // 2: the fast refactorisation after a first call
  };
  constexpr int n = BlockToFactorise::n;
  double expected = 0.0;
  for (int t = 1; t <= n; ++t) expected += (n - t + 1) + 2.0 * (n - t) * (n - t);
  for (const Case c : {Case{32, false, 1}, Case{1, false, 1}, Case{32, true, 1}, Case{32, false, 2},
                       Case{32, true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.block_size << " " << c.null_column << " " << c.job);
    BlockToFactorise block(400000);
    block.np = 0;
    block.icntl[4] = c.block_size;
    if (c.null_column) {
      for (int p = block.iptra[1]; p < block.iptra[2]; ++p) block.aa[static_cast<std::size_t>(p - 1)] = 0.0f;
    }
    block.factorise(1, 400000, status);
    ASSERT_FALSE(status.failed()) << status.text();
    if (c.job == 2) block.factorise(2, 400000, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block.info[0], c.null_column ? 1 : 0);
    EXPECT_EQ(block.info[6], n);
    EXPECT_EQ(block.info[4], c.null_column ? n - 1 : n);
    EXPECT_EQ(block.rinfo, static_cast<float>(expected));
  }
}

// The integer work of the block factorisation is 2M + 4N: with it the block is factorised, with one entry less
// the call is refused as an internal error before its work is touched.
TEST_F(LuFaults, TheBlockFactorisationTakesTwoEntriesOfWorkPerRowAndFourPerColumn) {
  constexpr int n = BlockToFactorise::n;
  for (const int size : {6 * n, 6 * n - 1}) {
    SCOPED_TRACE(size);
    BlockToFactorise block(400000);
    block.iw.assign(static_cast<std::size_t>(size), -1);
    block.factorise(1, 400000, status);
    if (size == 6 * n) {
      EXPECT_EQ(status.text(), "");
      EXPECT_EQ(block.info[0], 0);
      EXPECT_EQ(block.info[4], n);
    } else {
      EXPECT_EQ(status.text(), "E-Work arrays of MA50BG too short");
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      EXPECT_EQ(block.iw, std::vector<int>(static_cast<std::size_t>(size), -1));
    }
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
  }
}

// A factorisation that takes its row order from earlier factors (JOB 3) but is given no factor space at all
// finds no count of dropped entries there: it is not refused as one after dropped entries, and pauses for room
// like any other, without reading past the space it was given.
TEST_F(LuFaults, TheBlockFactorisationWithJob3AndNoFactorSpacePauses) {
  BlockToFactorise block(0);
  block.factorise(3, 0, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(block.info[0], 11);
  EXPECT_GT(block.hold[32], 0);
}

// A resumed block factorisation needs a larger LFACT than at its pause, and one that makes the room it needs.
TEST_F(LuFaults, AResumedBlockFactorisationChecksItsNewLength) {
  struct Case {
    int added;  // to the LFACT of the pause, for the resuming call
    std::string status;
    std::string message;
  };
  const std::vector<Case> cases{
      {0, "E-Expect LFACTExtra > 0", "[MA50BG. LFACT=%1, PreviousLFACT=%1.]"},
      {-5, "E-Expect LFACTExtra > 0", "[MA50BG. LFACT=%0, PreviousLFACT=%1.]"},
      {1, "E-Reallocation does not solve problem", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " " + std::to_string(c.added));
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    BlockToFactorise block(400000);
    const int paused_at = block.ne() + 2;
    block.factorise(1, paused_at, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(block.info[0], 11);
    ASSERT_GT(block.hold[32], paused_at + 1);
    const int resumed_with = paused_at + c.added;
    block.factorise(1, resumed_with, status);
    EXPECT_EQ(status.text(), c.status);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_EQ(block.hold[0], 0);
    std::string message = c.message;
    for (auto at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
      message.replace(at, 2, std::to_string(paused_at));
    }
    if (const auto at = message.find("%0"); at != std::string::npos) {
      message.replace(at, 2, std::to_string(resumed_with));
    }
    const std::string text = terminal();
    if (!message.empty()) {
      EXPECT_THAT(text, HasSubstr(message));
    }
    EXPECT_THAT(text, HasSubstr("(ERROR RETURN FROM ROUTINE: MA50BG)"));
  }
}

// A full part of more than 2^31 - 1 entries cannot be held: the run stops with the explanation.
TEST_F(LuFaults, AFullPartTooLargeForItsIndexesStopsTheBlockFactorisation) {
  constexpr int n = 46341;
  std::vector<float> aa(n, 1.0f), fact(n + 2), w(n);
  std::vector<int> irna(n), iptra(n), ip(n), iq{0}, irnf(n + 2), iptrl(n), iptru(n), iw(7 * n);
  for (int j = 1; j <= n; ++j) irna[j - 1] = iptra[j - 1] = ip[j - 1] = j;
  std::array<float, 4> cntl{0.4f, 0.1f, 0.0f, 0.0f};
  std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 0}, info{};
  float rinfo = 0.0f;
  HoldInt50B hold{};
  HoldReal50B real{};
  ma50bg(n, n, n, 1, aa, irna, iptra, cntl, icntl, ip, iq, 0, n + 2, fact, irnf, iptrl, iptru, w, iw, info, rinfo,
         zgdebg::debg, hold, real, status);
  EXPECT_EQ(status.text(), "E-Integer overflow calculating MF*NF, pos 1");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  const std::string text = terminal();
  for (const std::string piece :
       {" Integer overflow calculating MF*NF since", "    MF=46341, NF=46341 (in pos 1).",
        " This occurs because wanted to swith to full matrix processing",
        "  for a submatrix with 46341 rows in a diagonal block with 46341 rows.",
        " At present, this software cannot handle such a large full",
        "  submatrix since it would have more than 2^31 entries", "   so must stop with an error.",
        "(ERROR RETURN FROM ROUTINE: MA50BG)"}) {
    EXPECT_THAT(text, HasSubstr(piece));
  }
  EXPECT_LT(text.find("in pos 1"), text.find("wanted to swith"));
  EXPECT_LT(text.find("wanted to swith"), text.find("must stop with an error"));
}

// Debug flag 27 names each column whose pivot is not in the row of the same number, and only those.
TEST_F(LuFaults, Flag27ReportsThePivotsTakenInOtherRows) {
  zgdebg::debg(27) = true;
  BlockToFactorise block(400000);
  block.cntl[1] = 1.0f;  // the largest entry of each column: often not the one on the diagonal
  block.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  const std::string text = terminal();
  int changed = 0;
  for (int row = 1; row <= block.n; ++row) {
    const int k = block.ip[row - 1];  // the step that pivoted the row, for the steps of the packed part
    if (k > block.np) continue;
    const std::string line = " [MA50BG. Recommended pivot number " + std::to_string(k) + " changed to be in row ";
    if (row == k) {
      EXPECT_THAT(text, Not(HasSubstr(line))) << k;
    } else {
      EXPECT_THAT(text, HasSubstr(line + std::to_string(row) + ".]")) << k;
      ++changed;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(occurrences(text, "Recommended pivot number"), changed);
}

// The fast refactorisation leaves in IP the final row positions, as the first factorisation does: the same ones,
// since it takes the rows that the first call pivoted, whatever order it is given.
TEST_F(LuFaults, TheFastBlockRefactorisationGivesTheFinalRowPositions) {
  BlockToFactorise block(400000);
  block.cntl[1] = 1.0f;  // the largest entry of each column: often not the one on the diagonal
  block.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  const std::vector<int> positions = block.ip;
  std::vector<int> given(positions.size());
  std::iota(given.begin(), given.end(), 1);
  ASSERT_NE(positions, given);
  block.ip = given;
  block.factorise(2, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  EXPECT_EQ(block.ip, positions);
}

// The fast refactorisation finds its full part where the earlier call left it; when LFACT cannot take it, the
// position shown is that of the last entry stored before the column that does not fit. It sets the two
// tolerances at the front of the factors as the first call does.
TEST_F(LuFaults, TheFastBlockRefactorisationChecksTheRoomOfItsFullPart) {
  BlockToFactorise block(400000);
  block.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  const int mf = block.irnf[1];
  const int dest = block.iptrl[block.n - 1] + 1;
  ASSERT_GT(mf, 2);
  block.cntl[3] = 1.0e-20f;
  block.fact[0] = block.fact[1] = 99.0f;
  block.factorise(2, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block.info[0], 0);
  EXPECT_EQ(block.fact[0], block.cntl[2]);
  EXPECT_EQ(block.fact[1], block.cntl[3]);

  const int lfact = dest - 1 + 2 * mf + 1;  // two columns of the full part fit
  ASSERT_GE(lfact, block.ne() + 2);
  block.factorise(2, lfact, status);
  EXPECT_EQ(status.text(), "E-LFACT too small. Full column case [JOB=2]");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string text = terminal();
  EXPECT_THAT(text, HasSubstr(" %% IF2=" + std::to_string(dest - 1 + 2 * mf) + ", MF=" + std::to_string(mf) +
                                  " so LFACT="));
  EXPECT_THAT(text, HasSubstr("is too small. [JOB=2]"));
  EXPECT_THAT(text, HasSubstr("(ERROR RETURN FROM ROUTINE: MA50BG)"));
}

// The fast refactorisation takes the packed columns before its full part: a pivot that has become too small
// is given back as its column's code, as the caller expects it, before a full part that LFACT could not take.
TEST_F(LuFaults, TheFastBlockRefactorisationFindsASmallPivotBeforeTheRoomOfItsFullPart) {
  BlockToFactorise block(400000);
  block.factorise(1, 400000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(block.info[0], 0);
  const int mf = block.irnf[1];
  const int dest = block.iptrl[block.n - 1] + 1;
  ASSERT_GT(mf, 2);
  ASSERT_GT(block.iptrl[0], block.iptru[0]);  // column 1 has its pivot in the packed part
  for (int p = block.iptra[0]; p < block.iptra[1]; ++p) block.aa[static_cast<std::size_t>(p - 1)] = 0.0f;
  block.factorise(2, dest - 1 + 2 * mf + 1, status);  // two columns of the full part fit
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(block.info[0], -(7 + 1));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), Not(HasSubstr("is too small")));
}

// A message that cannot be written ends the routine at once, traced under its own name: the next message of
// the same report is not tried, which would stop the run as a call of the formatter after an error.
TEST_F(LuFaults, AMessageThatCannotBeWrittenEndsTheReportAtOnce) {
  // Column 1 holds only row 2 and column 2 only row 1: on the diagonal alone no pivot can be found.
  const auto analyse_without_diagonal = [this] {
    std::vector<float> a(40, 0.0f);
    std::vector<int> irn(40, 0), jcn(40, 0), work(5 * 2 + 4 * 2), iq{1, 2}, ip(2);
    a[0] = a[1] = 1.0f;
    irn[0] = 2;
    irn[1] = 1;
    const std::array<float, 4> cntl{1.0f, 0.1f, 0.0f, 0.0f};  // sparse until the block is full
    const std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 1};
    std::array<int, 7> info{};
    HoldInt50A hold{};
    HoldReal50A real{};
    int np = -1;
    float rinfo = 0.0f, cpu = 0.0f;
    BlockAnalyseArrays arrays{40, a, irn, jcn, work};
    ma50ag(2, 2, 2, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
  };
  // Debug switch 137 reports each block of the factorisation; the analyse comes first, with the LOG sound.
  const SparseMatrix blocks = small_matrix();
  Factorisation lu(blocks);
  const auto analyse_blocks = [&] {
    load_store(blocks, 40 * blocks.entries());
    lu = Factorisation(blocks);
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgdebg::debg(137) = true;
  };
  const auto factorise_by_blocks = [&] { lu.factorise(1, status); };
  const struct {
    std::function<void()> prepare, run;
    std::string_view first, second, trace;
  } cases[] = {
      {[] {}, analyse_without_diagonal, " [Information from MA50AG: no suitable diagonal pivot found,",
       "  Full submatrix has 2 rows in a diagonal block with 2 rows.]", "MA50AG"},
      {analyse_blocks, factorise_by_blocks, "MA48B. Number of nonzeros in LU decomp of block",
       "MA48B. Number of rows for block", "MA48BG"},
  };
  for (const auto& c : cases) {
    for (const bool writable : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.trace << (writable ? " writable" : " unwritable"));
      status.clear();
      zgdebg::reset();
      c.prepare();
      take_terminal();
      const std::string log = concat(c.trace, writable ? "-writable.log" : "-unwritable.log");
      const int unit = writable ? open_unit(log, "new") : (open_unit(log, "new"), open_unit(log, "old"));
      qvslog(true, unit, 'b', status);
      ASSERT_FALSE(status.failed());
      ASSERT_NO_THROW(c.run());
      qvslog(false, 0, 'n', status);
      const std::string shown = take_terminal();
      EXPECT_THAT(shown, HasSubstr(std::string(c.first)));
      if (writable) {
        EXPECT_FALSE(status.failed()) << status.text();
        EXPECT_THAT(shown, HasSubstr(std::string(c.second)));
        continue;
      }
      EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
      EXPECT_THAT(shown, Not(HasSubstr(std::string(c.second))));
      EXPECT_THAT(shown, Not(HasSubstr("QVTOG called in a fatal error situation")));
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")), 1) << shown;
    }
  }
}

TEST_F(LuFaults, StatesOfTheHoldArraysAreChecked) {
  HoldInt50A hold_a{};
  HoldReal50A real_a{};
  hold_a[0] = 3;
  std::vector<float> a(10);
  std::vector<int> irn(10), jcn(10), iq(2), ip(2), work(20);
  std::array<float, 4> cntl{};
  std::array<int, 7> icntl{}, info{};
  int np = 0;
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{10, a, irn, jcn, work};
  ma50ag(2, 2, 2, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold_a, real_a, "no", 0, cpu, status);
  EXPECT_EQ(status.text(), "E-Unexpected value of HoldInt50A(1)");
  status.clear();
  HoldInt50B hold_b{};
  HoldReal50B real_b{};
  hold_b[0] = 2;
  std::vector<int> iptrl(2), iptru(2), iwb(20);
  ma50bg(2, 2, 2, 1, a, irn, iq, cntl, icntl, ip, iq, 2, 10, a, irn, iptrl, iptru, a, iwb, info, rinfo, zgdebg::debg,
         hold_b, real_b, status);
  EXPECT_EQ(status.text(), "E-Unexpected value of HoldInt50B(1)");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The layout that the analyse and the refactorise leave, as the solve and the LU file read it: the entry of
// block 1 of KBLOCK holds the number of blocks after either routine, the permuted matrix fills the front of the
// store column by column, the diagonal-block entries before the others, and the factors of each non-triangular
// block begin after those of the block before it.
// Debug flags 114, 137 and 117 trace each block that the refactorise factorises, in that order: the call, the
// size of its factors (which add up to the total of the statistics, the largest named as it is met), its rows and
// full rows, its fill, and its time. A triangular block is only tested and is not traced.
TEST_F(LuFaults, DebugFlagsTraceEachFactorisedBlock) {
  const SparseMatrix a = planted_matrix({4, 1, 1, 5, 3}, 2, 0.5, 11);
  load_store(a, 40 * a.entries());
  Factorisation lu(a);
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  for (const int flag : {114, 117, 137}) zgdebg::debg(flag) = true;
  lu.factorise(1, status);
  for (const int flag : {114, 117, 137}) zgdebg::debg(flag) = false;
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string shown = take_terminal();
  const lu::KeepLayout layout{a.n, a.n};
  const auto keep = [&](std::int64_t k) { return lu.keep[static_cast<std::size_t>(k - 1)]; };
  std::size_t at = 0;
  int total = 0, largest = 0, largest_block = 0, traced = 0;
  for (int jb = 1; jb <= keep(layout.kblock() + 3); ++jb) {
    const int order = keep(layout.nblock() + 3 * jb);
    const std::string block = std::to_string(jb);
    if (keep(layout.mblock() + 3 * jb) < 0) {
      EXPECT_EQ(shown.find("JB=" + block + ","), std::string::npos);
      EXPECT_EQ(shown.find("Block " + block + ","), std::string::npos);
      continue;
    }
    ++traced;
    const std::string size = std::to_string(order);
    const std::string call = concat("  [MA48BG. Calling MA50BG, JB=", block, ", NR=", size, ".]\n");
    const std::string factors = concat(" MA48B. Number of nonzeros in LU decomp of block ", block, " is ");
    at = shown.find(call, at);
    ASSERT_NE(at, std::string::npos) << call << shown;
    ASSERT_EQ(shown.compare(at + call.size(), factors.size(), factors), 0) << shown;
    const int entries = std::stoi(shown.substr(at + call.size() + factors.size()));
    total += entries;
    const std::size_t end = shown.find(" seconds\n", at);
    const std::string trace = shown.substr(at, end - at);
    EXPECT_THAT(trace, HasSubstr(concat(" MA48B. Number of rows for block is ", size, ". Number of full rows is ")));
    EXPECT_THAT(trace, HasSubstr(" MA48B. Original block is "));
    EXPECT_THAT(trace, HasSubstr(concat(" MA48BG. Block ", block, ", size ", size, " (non-triangular). CPU=")));
    const std::string new_largest =
        concat(" MA48B. New largest. [Block number ", block, ", LuNz this block is ", std::to_string(entries), ".]");
    EXPECT_EQ(trace.find(new_largest) != std::string::npos, entries > largest) << trace;
    if (entries > largest) largest = entries, largest_block = jb;
    at = end;
  }
  EXPECT_GE(traced, 2);
  EXPECT_LT(traced, keep(layout.kblock() + 3));
  EXPECT_EQ(total, zgma48b1.total_factor_entries);
  EXPECT_EQ(largest, zgma48b1.largest_block_entries);
  EXPECT_EQ(largest_block, zgma48b1.largest_block);
}

TEST_F(LuFaults, KeepDescribesTheBlocksAndTheirFactors) {
  const struct {
    const char* name;
    SparseMatrix a;
  } cases[] = {
      {"split", planted_matrix({4, 1, 1, 5, 3}, 2, 0.5, 11)},
      {"one block", random_matrix(8, 3, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SparseMatrix& a = c.a;
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(lu.info[0], 0);
    const int n = a.n;
    const lu::KeepLayout layout{n, n};
    const auto keep = [&](std::int64_t k) { return lu.keep[static_cast<std::size_t>(k - 1)]; };
    const int nb = keep(layout.kblock() + 3);
    int orders = 0;
    int triangular = 0;
    for (int jb = 1; jb <= nb; ++jb) {
      orders += keep(layout.nblock() + 3 * jb);
      if (keep(layout.mblock() + 3 * jb) < 0) {
        ++triangular;
        EXPECT_EQ(keep(layout.mblock() + 3 * jb), -keep(layout.nblock() + 3 * jb));
      }
    }
    EXPECT_EQ(orders, n);
    if (std::string_view(c.name) == "split") {
      EXPECT_GT(nb, 1);
      EXPECT_GT(triangular, 0);
    } else {
      EXPECT_EQ(nb, 1);
    }
    // Diagonal-block entries first, then the others; the permuted matrix takes the first NE positions.
    EXPECT_EQ(keep(layout.iptrd() + 1), 1);
    EXPECT_EQ(keep(layout.iptrd() + n + 1), keep(layout.iptro() + 1));
    EXPECT_EQ(keep(layout.iptro() + n + 1) - 1, a.entries());
    EXPECT_EQ(lu.stats2.triangular_entries + lu.stats2.off_diagonal_entries + lu.info[8], a.entries());
    lu.factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(keep(layout.kblock() + 3), nb);
    int previous_start = 1;
    for (int jb = 2; jb <= nb; ++jb) {
      const int start = keep(layout.kblock() + 3 * jb);
      if (keep(layout.mblock() + 3 * jb) < 0) {
        EXPECT_EQ(start, 0) << jb;
        continue;
      }
      EXPECT_GT(start, previous_start) << jb;
      previous_start = start;
    }
    const std::vector<float> b(static_cast<std::size_t>(n), 1.0f);
    std::array<float, 3> error{};
    int info1 = 0;
    EXPECT_LT(relative_error(lu.solve(b, 1, false, error, info1), reference_solve(a, b, false)), 1e-4);
  }
}

}  // namespace

// A block smaller than ICNTL(6) joins the block that follows it, as a block that is not triangular; the last
// block has none to follow and stays as it is, triangular or not.
TEST_F(LuFaults, ABlockSmallerThanTheLeastJoinsTheNextAndTheLastStaysAsItIs) {
  struct Case {
    const char* name;
    std::vector<int> planted;  // orders of the planted blocks, in the order of the block triangular form
    int least_block;           // ICNTL(6)
    std::vector<int> sizes;    // KEEP(NBLOCK+3JB)
    std::vector<bool> triangular;
  };
  const Case cases[] = {
      {"none small", {4, 1, 3}, 1, {4, 3, 1}, {false, false, true}},
      {"a first triangular block joins the next", {1, 4}, 2, {5}, {false}},
      {"a small block and what it joined join the next", {1, 2, 4}, 4, {7}, {false}},
      {"the last triangular block stays", {4, 1}, 2, {4, 1}, {false, true}},
      {"the last block stays", {6, 3}, 4, {6, 3}, {false, false}},
      {"the last block that others joined stays", {4, 1, 2}, 4, {4, 3}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SparseMatrix a = planted_matrix(c.planted, 2, 0.5, 11);
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.icntl[5] = c.least_block;
    lu.analyse(1, status);
    ASSERT_EQ(status.text(), "");
    ASSERT_EQ(lu.info[0], 0);
    const int n = a.n;
    const int nb = lu.keep[6 * n + 4];  // KEEP(KBLOCK+3)
    std::vector<int> sizes;
    std::vector<bool> triangular;
    for (int b = 1; b <= nb; ++b) {
      sizes.push_back(lu.keep[6 * n + 2 + 3 * (b - 1)]);       // KEEP(NBLOCK+3JB)
      triangular.push_back(lu.keep[6 * n + 3 + 3 * (b - 1)] < 0);  // KEEP(MBLOCK+3JB)
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(triangular, c.triangular);
    // Whatever the blocks, the factors solve the matrix.
    lu.factorise(1, status);
    ASSERT_EQ(status.text(), "");
    const std::vector<float> b(static_cast<std::size_t>(n), 1.0f);
    std::array<float, 3> error{};
    int info1 = 0;
    EXPECT_LT(relative_error(lu.solve(b, 1, false, error, info1), reference_solve(a, b, false)), 1e-4);
    EXPECT_EQ(info1, 0);
  }
}

}  // namespace yarv::test
