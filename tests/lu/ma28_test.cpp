// The MA28 analyse and factorise with its solve, against the MA48 routines and a double-precision reference.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lu/ma28.h"
#include "lu/scaling.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class Ma28Test : public RunTest {
 protected:
  void analyse(const SparseMatrix& matrix, int licn = 0, int lirn = 0) {
    bdma28();
    bdma30();
    bdmc19();
    bdmc23();
    n = matrix.n;
    nz = matrix.entries();
    licn = licn > 0 ? licn : 8 * nz + 8 * n;
    lirn = lirn > 0 ? lirn : 8 * nz + 8 * n;
    a.assign(std::max(licn, nz), 0.0f);
    icn.assign(std::max(licn, nz), 0);
    irn.assign(std::max(lirn, nz), 0);
    for (int k = 0; k < nz; ++k) {
      a[k] = matrix.values[k];
      irn[k] = matrix.rows[k];
      icn[k] = matrix.cols[k];
    }
    ikeep.assign(5 * static_cast<std::size_t>(std::max(n, 1)), 0);
    iw.assign(8 * static_cast<std::size_t>(std::max(n, 1)), 0);
    w.assign(std::max(n, 2), 0.0f);
    ma28ax(n, nz, a, licn, irn, lirn, icn, 0.1f, ikeep, iw, w, iflag, status);
    this->licn = licn;
  }
  // Refactorises with the values of `matrix` (rows and columns as given) after an analyse.
  void refactorise(const SparseMatrix& matrix) {
    for (int k = 0; k < matrix.entries(); ++k) a[k] = matrix.values[k];
    ma28bx(n, matrix.entries(), a, licn, matrix.rows, matrix.cols, icn, ikeep, iw, w, iflag, status);
  }
  std::vector<float> solve(const std::vector<float>& b) {
    std::vector<float> x = b, work(n);
    ma28c(n, a, licn, icn, ikeep, x, work, 1);
    return x;
  }
  static std::vector<float> right_hand_side(int n) {
    std::vector<float> b(n);
    for (int i = 0; i < n; ++i) b[i] = 1.0f + static_cast<float>(i % 7) - 0.25f * static_cast<float>(i % 3);
    return b;
  }

  int n = 0, nz = 0, licn = 0, iflag = 99;
  std::vector<float> a, w;
  std::vector<int> icn, irn, ikeep, iw;
};

TEST_F(Ma28Test, SolvesRandomAndPlantedMatricesAsMa48AndTheReferenceDo) {
  const std::vector<SparseMatrix> matrices = {
      random_matrix(1, 1, 3),          random_matrix(30, 3, 11), random_matrix(200, 4, 5),
      planted_matrix({3, 1, 7, 1, 20}, 3, 0.5, 9), planted_matrix({1, 1, 1, 1}, 1, 1.0, 4),
      planted_matrix({50, 2, 40, 1, 1, 30}, 3, 0.3, 21)};
  for (std::size_t t = 0; t < matrices.size(); ++t) {
    SCOPED_TRACE(t);
    const SparseMatrix& matrix = matrices[t];
    analyse(matrix);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(iflag, 0) << terminal();
    EXPECT_EQ(mc23b.numnz, matrix.n);
    const std::vector<float> b = right_hand_side(matrix.n);
    const std::vector<float> x28 = solve(b);
    const std::vector<double> reference = reference_solve(matrix, b, false);
    EXPECT_LT(relative_error(x28, reference), 2e-3);

    load_store(matrix, 3 * matrix.entries());
    Factorisation lu(matrix);
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    lu.factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    std::array<float, 3> error{};
    int info1 = 0;
    const std::vector<float> x48 = lu.solve(b, 1, false, error, info1);
    std::vector<double> x48d(x48.begin(), x48.end());
    EXPECT_LT(relative_error(x28, x48d), 2e-3);
    // The factors fit the store the analyse reports, and the growth estimate bounds the largest entry.
    EXPECT_LE(ma28g.idisp[1], licn);
    EXPECT_GE(ma28f.minicn, matrix.entries());
    EXPECT_GE(w[0], ma28h.themax);
  }
}

TEST_F(Ma28Test, DiagonalBlocksOfThreeFiveAndFiveGiveTheFirstFiveRowBlockInTheStatistics) {
  const SparseMatrix matrix = planted_matrix({3, 5, 5}, 2, 1.0, 17);
  analyse(matrix);
  ASSERT_EQ(iflag, 0) << terminal();
  EXPECT_EQ(mc23b.num, 3);
  EXPECT_EQ(zgma28a.largest_block_rows, 5);
  // Blocks are in lower triangular order, so the first five-row block is number 1 or 2 depending on where
  // the three-row block falls; its entries are those of its rows before the factorisation.
  EXPECT_GE(zgma28a.largest_block, 1);
  EXPECT_LE(zgma28a.largest_block, 2);
  EXPECT_GT(zgma28a.largest_block_entries, 5 - 1);
  EXPECT_LT(zgma28a.largest_block_entries, zgma28a.all_block_entries);
  EXPECT_LT(relative_error(solve(right_hand_side(13)), reference_solve(matrix, right_hand_side(13), false)), 2e-3);
}

// A row file too short for the active part stops at the stage where it ran out and says, after the stage line,
// how long it must at least be: longer than the entries given.
TEST_F(Ma28Test, AShortRowFileSaysTheLengthToContinueWith) {
  const SparseMatrix matrix = random_matrix(60, 5, 8);
  analyse(matrix, 0, matrix.entries());
  ASSERT_EQ(iflag, -3);
  const std::string output = terminal();
  const std::string shortage = "ERROR RETURN FROM MA30A/AD BECAUSE LIRN NOT BIG ENOUGH\n  AT STAGE ";
  const auto at = output.find(shortage);
  ASSERT_NE(at, std::string::npos) << output;
  char expected[64];
  std::snprintf(expected, sizeof expected, "\n  TO CONTINUE SET LIRN TO AT LEAST %8d\n", ma30f.minirn);
  const auto line = output.find(expected);
  ASSERT_NE(line, std::string::npos) << output;
  EXPECT_GT(line, at);
  EXPECT_GT(ma30f.minirn, matrix.entries());
}

// Blocks of 3, 5 and 5 rows in that diagonal order (each coupled only to the one before it): the largest block
// is the first five-row one, block 2, with its 25 entries, out of 59 in all the diagonal blocks.
TEST_F(Ma28Test, TheFirstOfTwoLargestBlocksIsTheOneInTheStatistics) {
  SparseMatrix matrix;
  matrix.n = 13;
  const auto dense_block = [&](int first, int size) {
    for (int i = first; i < first + size; ++i)
      for (int j = first; j < first + size; ++j) matrix.add(i, j, i == j ? 10.0f : 1.0f);
  };
  dense_block(1, 3);
  dense_block(4, 5);
  dense_block(9, 5);
  matrix.add(4, 1, 1.0f);  // the second block's rows reach the first block's columns
  matrix.add(9, 4, 1.0f);  // and the third block's the second's
  analyse(matrix);
  ASSERT_EQ(iflag, 0) << terminal();
  EXPECT_EQ(mc23b.num, 3);
  EXPECT_EQ(zgma28a.largest_block_rows, 5);
  EXPECT_EQ(zgma28a.largest_block_entries, 25);
  EXPECT_EQ(zgma28a.all_block_entries, 59);
  EXPECT_EQ(zgma28a.largest_block, 2);
  EXPECT_LT(relative_error(solve(right_hand_side(13)), reference_solve(matrix, right_hand_side(13), false)), 1e-4);
}

TEST_F(Ma28Test, DuplicatesAreSummedAndReported) {
  SparseMatrix matrix;
  matrix.n = 2;
  matrix.add(1, 1, 1.0f);
  matrix.add(2, 2, 3.0f);
  matrix.add(1, 1, 1.0f);
  matrix.add(2, 1, 1.0f);
  analyse(matrix);
  EXPECT_EQ(iflag, -14);
  EXPECT_THAT(terminal(), HasSubstr("Duplicate element in position 1, 1 with value"));
  const std::vector<float> x = solve({2.0f, 4.0f});  // [2 0; 1 3] x = (2, 4)
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[1], 1.0f);
}

// The largest modulus runs over every entry as given as well as over the sums of duplicates: 4 and -3 at one
// position sum to 1, and the largest is still 4; the growth output carries it.
TEST_F(Ma28Test, TheLargestEntryCountsDuplicatesBeforeAndAfterTheirSum) {
  SparseMatrix matrix;
  matrix.n = 2;
  matrix.add(1, 1, 4.0f);
  matrix.add(2, 2, 2.0f);
  matrix.add(1, 1, -3.0f);
  analyse(matrix);
  EXPECT_EQ(iflag, -14);
  EXPECT_EQ(ma28h.themax, 4.0f);
  EXPECT_EQ(w[1], 4.0f);
  EXPECT_THAT(terminal(), HasSubstr("\n  Duplicate element in position 1, 1 with value -3.0000000.\n"));
  const std::vector<float> x = solve({1.0f, 2.0f});  // [1 0; 0 2] x = (1, 2)
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[1], 1.0f);
}

// An entry out of range gives the heading once and two lines per entry, the second with its indices, and
// stops before any factorisation; a structurally singular matrix gives the rank line of the block
// triangularisation, then the analyse's own.
TEST_F(Ma28Test, EntriesOutOfRangeAndStructuralSingularityGiveTheirLinesInOrder) {
  SparseMatrix outside;
  outside.n = 2;
  outside.add(1, 1, 2.0f);
  outside.add(2, 0, 5.0f);
  outside.add(2, 2, 3.0f);
  outside.add(4, 1, -6.0f);
  analyse(outside);
  EXPECT_EQ(iflag, -12);
  const std::string lines = take_terminal();
  EXPECT_THAT(lines, HasSubstr("\n  Error return from MA28A because indices found out of range.\n"
                               "  Element number 2 with value 5.0000000 is out of range with\n"
                               "   indices 2 and 0.\n"
                               "  Element number 4 with value -6.0000000 is out of range with\n"
                               "   indices 4 and 1.\n"));
  EXPECT_EQ(lines.find("indices found"), lines.rfind("indices found")) << lines;
  EXPECT_EQ(std::count(ikeep.begin(), ikeep.end(), 0), std::ssize(ikeep)) << "nothing was factorised";

  SparseMatrix singular;  // rank 2 of 3: column 3 is empty
  singular.n = 3;
  singular.add(1, 1, 2.0f);
  singular.add(2, 2, 2.0f);
  singular.add(3, 1, 2.0f);
  singular.add(3, 2, 2.0f);
  analyse(singular);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(mc23b.numnz, 2);
  EXPECT_THAT(take_terminal(),
              HasSubstr(" Error return from MC23A since   MATRIX IS STRUCTURALLY SINGULAR, RANK =      2\n"
                        "  Error return from MA28A because    ERROR RETURN FROM MC23A/AD\n"));
}

TEST_F(Ma28Test, BadArgumentsAndEntriesAreReturnCodesWithTheirLines) {
  struct Case {
    int n;
    std::vector<std::array<int, 2>> entries;
    int licn, lirn, iflag;
    const char* line;
  };
  const std::vector<Case> cases = {
      {0, {{1, 1}}, 0, 0, -8, " Error return from MA28A because    N OUT OF RANGE =          0"},
      {2, {}, 0, 0, -9, " Error return from MA28A because    NZ NON POSITIVE =          0"},
      {2, {{1, 1}, {2, 2}}, 1, 0, -10, " Error return from MA28A because    LICN TOO SMALL =          1"},
      {2, {{1, 1}, {2, 2}}, 0, 1, -11, " Error return from MA28A because    LIRN TOO SMALL =          1"},
      {2, {{1, 1}, {2, 0}}, 0, 0, -12, "  indices 2 and 0."},
      {3, {{1, 1}, {2, 1}, {3, 1}}, 0, 0, -1, "Error return from MC23A since   MATRIX IS STRUCTURALLY SINGULAR, RANK =      1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iflag);
    take_terminal();
    SparseMatrix matrix;
    matrix.n = c.n;
    for (const auto& e : c.entries) matrix.add(e[0], e[1], 2.0f);
    analyse(matrix, c.licn, c.lirn);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(iflag, c.iflag);
    EXPECT_THAT(terminal(), HasSubstr(c.line));
  }
  EXPECT_EQ(mc23b.numnz, 1);
}

// An array shorter than the length its caller gives can only come from a fault of the program: it is refused
// as an internal error before anything is touched.
TEST_F(Ma28Test, AnArrayShorterThanItsLengthIsAnInternalError) {
  SparseMatrix matrix;
  matrix.n = 2;
  matrix.add(1, 1, 2.0f);
  matrix.add(2, 2, 3.0f);
  analyse(matrix);
  ASSERT_EQ(iflag, 0);
  status.clear();
  take_terminal();
  const std::vector<float> before = a;
  std::vector<float> short_w(1);
  ma28ax(n, nz, a, licn, irn, licn, icn, 0.1f, ikeep, iw, short_w, iflag, status);
  EXPECT_EQ(status.text(), "E-ma28ax: array shorter than its length argument");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA28AX)"));
  EXPECT_EQ(a, before);
}

TEST_F(Ma28Test, NumericallySingularAndTooSmallStoresFail) {
  SparseMatrix singular;  // [1 1; 1 1]
  singular.n = 2;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) singular.add(i, j, 1.0f);
  analyse(singular);
  EXPECT_EQ(iflag, -2);
  EXPECT_THAT(terminal(), HasSubstr("MATRIX IS NUMERICALLY SINGULAR"));

  const SparseMatrix matrix = random_matrix(60, 5, 8);
  analyse(matrix, matrix.entries(), 0);  // no room for any fill-in
  EXPECT_EQ(iflag, -4);
  EXPECT_THAT(terminal(), HasSubstr("LICN NOT BIG ENOUGH"));
  analyse(matrix, 0, matrix.entries());  // no room for the active part once it grows
  EXPECT_EQ(iflag, -3);
  EXPECT_THAT(terminal(), HasSubstr("LIRN NOT BIG ENOUGH"));
  analyse(matrix);
  ASSERT_EQ(iflag, 0);
  EXPECT_GT(ma28f.minirn, matrix.entries());
  analyse(matrix, 0, ma28f.minirn);
  EXPECT_EQ(iflag, 0) << "the row file length a good analyse reports suffices";
  analyse(matrix);
  const int needed = ma28f.minicn;
  EXPECT_GT(needed, matrix.entries());
  analyse(matrix, needed, 0);
  EXPECT_EQ(iflag, 0) << "the length a good analyse reports suffices";
  EXPECT_LT(relative_error(solve(right_hand_side(60)), reference_solve(matrix, right_hand_side(60), false)), 2e-3);
}

// One diagonal block of order 2 handed straight to the block factorisation: a block whose active part keeps
// entries that are all zero is numerically singular; one left with a row or a column without entries is
// structurally singular.
TEST_F(Ma28Test, ABlockLeftWithAnEmptyRowOrColumnIsStructurallySingular) {
  struct Case {
    const char* name;
    std::array<int, 2> lenr;
    std::array<int, 3> columns;
    std::array<float, 3> values;
    int count;
    int expected_iflag;
    const char* line;
    const char* not_line;
  };
  const std::array<Case, 3> cases{{
      {"row 2 without entries", {2, 0}, {1, 2, 0}, {1.0f, 1.0f, 0.0f}, 2, -1, "MATRIX IS STRUCTURALLY SINGULAR",
       "NUMERICALLY"},
      {"column 2 without entries", {1, 1}, {1, 1, 0}, {1.0f, 1.0f, 0.0f}, 2, -1,
       "MATRIX IS STRUCTURALLY SINGULAR", "NUMERICALLY"},
      {"an entry that is zero", {2, 1}, {1, 2, 1}, {1.0f, 1.0f, 0.0f}, 3, -2, "MATRIX IS NUMERICALLY SINGULAR",
       "STRUCTURALLY"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take_terminal();
    bdma28();
    bdma30();
    const int licn = 20;
    std::vector<int> block_icn(licn, 0);
    std::vector<float> block_a(licn, 0.0f);
    for (int k = 0; k < c.count; ++k) {
      block_icn[licn - c.count + k] = c.columns[k];
      block_a[licn - c.count + k] = c.values[k];
    }
    int idisp[2] = {1, licn - c.count + 1};
    std::vector<int> lenr(c.lenr.begin(), c.lenr.end()), lenrl(2, 0), ip{1, 2}, iq{1, 2};
    int flag = 0;
    ma30ax(2, block_icn, block_a, licn, lenr, lenrl, idisp, ip, iq, licn, 0.1f, flag, status);
    EXPECT_FALSE(status.failed());
    EXPECT_EQ(flag, c.expected_iflag);
    EXPECT_EQ(ma30f.irank, 1);
    const std::string written = take_terminal();
    EXPECT_THAT(written, HasSubstr(c.line));
    EXPECT_THAT(written, Not(HasSubstr(c.not_line)));
  }
}

// A block factorisation of no rows, or of an order below 0, has no diagonal block to count: it says so,
// leaves the statistics empty and fails with its own status, which its trace line starts.
TEST_F(Ma28Test, ABlockFactorisationOfNoRowsFailsWithTheCountOfItsBlocks) {
  for (const int order : {0, -1, -2, -40}) {
    SCOPED_TRACE(order);
    bdma28();
    bdma30();
    status.clear();
    take_terminal();
    zgma28a = Zgma28a{7, 7, 7, 7};
    std::vector<int> block_icn(4, 0), lenr(1, 0), lenrl(1, 0), ip(1, 0), iq(1, 0);
    std::vector<float> block_a(4, 0.0f);
    int idisp[2] = {1, 4};
    int flag = 99;
    ma30ax(order, block_icn, block_a, 4, lenr, lenrl, idisp, ip, iq, 4, 0.1f, flag, status);
    EXPECT_EQ(status.text(), "E-NumDiagBlocks problem in MA30A");
    EXPECT_THAT(terminal(), HasSubstr("  %% NumDiagBlocks problem\n  \n"
                                      "   (ERROR RETURN FROM ROUTINE: MA30AX)\n"
                                      "   (E-NumDiagBlocks problem in MA30A)\n"));
    EXPECT_EQ(occurrences(terminal(), "(ERROR RETURN FROM ROUTINE: MA30AX)"), 1);
    EXPECT_EQ(zgma28a.largest_block_rows, 0);
    EXPECT_EQ(zgma28a.largest_block_entries, -1);
    EXPECT_EQ(zgma28a.all_block_entries, 0);
    EXPECT_EQ(zgma28a.largest_block, -1);
  }
}

TEST_F(Ma28Test, RefactorisingNewValuesOfThePatternSolvesTheNewMatrix) {
  for (const SparseMatrix& first : {random_matrix(120, 4, 31), planted_matrix({10, 1, 25, 1, 30}, 3, 0.5, 2)}) {
    analyse(first);
    ASSERT_EQ(iflag, 0);
    SparseMatrix changed = first;
    for (int k = 0; k < changed.entries(); ++k) {
      changed.values[k] *= 1.0f + 0.3f * static_cast<float>((k * 7) % 5 - 2);
    }
    // The entries in another order: the refactorise takes each by its row and column.
    std::reverse(changed.rows.begin(), changed.rows.end());
    std::reverse(changed.cols.begin(), changed.cols.end());
    std::reverse(changed.values.begin(), changed.values.end());
    refactorise(changed);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_GE(iflag, 0) << terminal();
    const std::vector<float> b = right_hand_side(first.n);
    EXPECT_LT(relative_error(solve(b), reference_solve(changed, b, false)), 2e-3);
  }
}

TEST_F(Ma28Test, RefactorisingReportsValuesOutsideThePatternZeroPivotsAndDuplicates) {
  SparseMatrix diagonal;  // [2 0; 1 3]
  diagonal.n = 2;
  diagonal.add(1, 1, 2.0f);
  diagonal.add(2, 2, 3.0f);
  diagonal.add(2, 1, 1.0f);
  struct Case {
    std::vector<std::array<int, 2>> entries;
    std::vector<float> values;
    int iflag;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{{1, 1}, {2, 2}, {1, 2}}, {2, 3, 1}, -13, "(Is nonzero 1, 2 in zero off-diagonal block.)"},
      {{{1, 1}, {2, 2}, {2, 1}}, {0, 3, 1}, -2, "(Cannot reuse pivots - singularity detected by MA30B in row"},
      {{{1, 1}, {2, 2}, {2, 1}, {2, 2}}, {2, 1, 1, 2}, -14, ""},
      {{{1, 1}, {3, 2}}, {2, 3}, -12, "  indices 3, 2 which are out of range."},
      {{}, {}, -10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iflag);
    analyse(diagonal);
    ASSERT_EQ(iflag, 0);
    take_terminal();
    SparseMatrix changed;
    changed.n = 2;
    for (std::size_t k = 0; k < c.entries.size(); ++k) changed.add(c.entries[k][0], c.entries[k][1], c.values[k]);
    refactorise(changed);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(iflag, c.iflag);
    EXPECT_THAT(terminal(), HasSubstr(c.line));
    if (c.iflag == -14) {
      const std::vector<float> x = solve({2.0f, 4.0f});  // [2 0; 1 3] x = (2, 4)
      EXPECT_FLOAT_EQ(x[0], 1.0f);
      EXPECT_FLOAT_EQ(x[1], 1.0f);
      // The largest entry is the summed 1 + 2, not the larger of the two values given for it.
      EXPECT_EQ(ma28h.themax, 3.0f);
      EXPECT_EQ(w[1], 3.0f);
    }
    if (c.iflag == -10) {
      EXPECT_EQ(terminal(), "");
    }
  }
  // One block of three rows, whose factors have one fill-in: (1, 3) is not among their entries.
  SparseMatrix cycle;
  cycle.n = 3;
  const std::array<int, 2> cycle_entries[] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {2, 3}, {3, 1}};
  for (const auto& [i, j] : cycle_entries) cycle.add(i, j, i == j ? 4.0f : 1.0f);
  analyse(cycle);
  ASSERT_EQ(iflag, 0);
  ASSERT_EQ(ma28g.idisp[1], 7);
  take_terminal();
  SparseMatrix outside = cycle;
  outside.add(1, 3, 7.0f);
  refactorise(outside);
  EXPECT_EQ(iflag, -13);
  EXPECT_THAT(terminal(), HasSubstr("\n  (Element 1, 3 was not in L/U pattern.)\n"));
  EXPECT_EQ(ma28h.themax, 4.0f) << "the largest of the values placed before the fault";

  analyse(diagonal);
  ma28h.ndrop = 1;  // as after an analyse that dropped a fill-in value
  refactorise(diagonal);
  EXPECT_EQ(iflag, -15);
  EXPECT_THAT(terminal(), HasSubstr("1 entries dropped from structure by MA28A."));
}

// The largest modulus met counts the values of each row as they are eliminated, not only those left in the
// factors: refactorising the values of the analyse with its pivots meets the same values, and so the same
// largest modulus, as the analyse did.
TEST_F(Ma28Test, RefactorisingTheValuesOfTheAnalyseMeetsTheSameLargestModulus) {
  // A full block of three rows, and random matrices of one block whose eliminations fill in.
  SparseMatrix full;
  full.n = 3;
  const float values[3][3] = {{1, 1, 1}, {1, 2, 3}, {1, 3, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) full.add(i, j, values[i - 1][j - 1]);
  std::vector<SparseMatrix> matrices = {full};
  for (std::uint64_t seed = 1; seed <= 20; ++seed) matrices.push_back(random_matrix(60, 4, seed));
  int larger = 0;
  for (const SparseMatrix& matrix : matrices) {
    SCOPED_TRACE(&matrix - matrices.data());
    analyse(matrix);
    ASSERT_GE(iflag, 0) << terminal();
    const float analysed = ma28h.big;
    if (analysed > ma28h.themax) ++larger;
    refactorise(matrix);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_GE(iflag, 0) << terminal();
    EXPECT_EQ(ma28h.big, analysed);
  }
  // Some eliminations met a value larger than every entry of their matrix.
  EXPECT_GT(larger, 0);
}

// A message that cannot be written: each routine of the family adds its own name in capitals to the trace, and
// none writes again once a message has failed.
TEST_F(Ma28Test, AFailedMessageIsTracedThroughEachRoutineByItsName) {
  const auto traced = [&] { return traced_routines(take_terminal()); };
  int logs = 0;
  const auto break_the_log = [&] {
    status.clear();
    const std::string log = "run" + std::to_string(++logs) + ".log";
    open_unit(log, "new");
    qvslog(true, open_unit(log, "old"), 'b', status);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
  };
  SparseMatrix outside;  // entries with column 0
  outside.n = 2;
  outside.add(1, 0, 2.0f);
  outside.add(2, 0, 2.0f);
  SparseMatrix singular;  // structural rank 1
  singular.n = 2;
  singular.add(1, 1, 2.0f);
  singular.add(2, 1, 2.0f);
  SparseMatrix diagonal;
  diagonal.n = 2;
  diagonal.add(1, 1, 2.0f);
  diagonal.add(2, 2, 3.0f);
  SparseMatrix beyond;  // a row out of range for the refactorise
  beyond.n = 2;
  beyond.add(3, 1, 2.0f);
  beyond.add(2, 2, 3.0f);

  break_the_log();
  analyse(outside);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(traced(), ElementsAre("QVTOW", "QVTOG", "MA28AX"));

  break_the_log();
  analyse(singular);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(traced(), ElementsAre("QVTOW", "QVTOG", "MC23AX", "MA28AX"));

  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped);
    status.clear();
    qvslog(false, 0, 'n', status);
    analyse(diagonal);
    ASSERT_EQ(iflag, 0);
    if (dropped) ma28h.ndrop = 1;
    break_the_log();
    refactorise(dropped ? diagonal : beyond);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    if (dropped) {
      EXPECT_THAT(traced(), ElementsAre("QVTOW", "QVTOG", "MA28BX"));
    } else {
      EXPECT_THAT(traced(), ElementsAre("QVTOW", "QVTOG", "MA28DX", "MA28BX"));
    }
  }
}

// The preparation of each step restores the controls and keeps what the last factorisation found, so that the
// refactorise of a later step still knows that its analyse dropped entries.
TEST_F(Ma28Test, TheDefaultsOfEachStepKeepTheResultsOfTheLastFactorisation) {
  const SparseMatrix matrix = random_matrix(30, 3, 4);
  analyse(matrix);
  ASSERT_EQ(iflag, 0);
  ma28h.ndrop = 1;  // as after an analyse that dropped a fill-in value
  const Ma28f found = ma28f;
  const float themax = ma28h.themax;
  const int numnz = mc23b.numnz, blocks = mc23b.num;
  ma28f.eps = 0.5f;
  ma28h.nsrch = 3;
  ma28h.tol = 1.0f;
  ma30g.eps = 0.25f;
  mc23b.abort = true;
  mc19b.lp = 0;
  bdma28();
  bdma30();
  bdmc19();
  bdmc23();
  EXPECT_EQ(ma28f.eps, 1.0e-4f);
  EXPECT_EQ(ma28h.nsrch, 32768);
  EXPECT_EQ(ma28h.tol, 0.0f);
  EXPECT_EQ(ma30g.eps, 1.0e-4f);
  EXPECT_FALSE(mc23b.abort);
  EXPECT_EQ(mc19b.lp, 6);
  EXPECT_EQ(ma28h.ndrop, 1);
  EXPECT_EQ(ma28h.themax, themax);
  EXPECT_EQ(ma28f.minirn, found.minirn);
  EXPECT_EQ(ma28f.minicn, found.minicn);
  EXPECT_EQ(ma28f.irank, found.irank);
  EXPECT_EQ(mc23b.numnz, numnz);
  EXPECT_EQ(mc23b.num, blocks);
  take_terminal();
  refactorise(matrix);
  EXPECT_EQ(iflag, -15);
  EXPECT_THAT(terminal(), HasSubstr("1 entries dropped from structure by MA28A."));
}

}  // namespace
}  // namespace yarv::test
