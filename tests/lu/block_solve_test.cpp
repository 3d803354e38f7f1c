// The solves with the factors of one block (ma50c) and through the block triangular form (ma48d), on factors
// written out by hand, and the trace of one column that debug flag 24 switches on.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/common/zgdebg.h"
#include "lu/lu.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A block of order 3 with two packed pivots and a full part of order 1 (positions from 1):
//   column 1: no U, L at 3..5 (1/pivot 0.5 in row 1; 2 in row 2, 1 in row 3);
//   column 2: U at 6 (3 at step 1), L at 7..8 (1/pivot 0.25 in row 2; 4 in row 3);
//   column 3: U at 9..10 (-1 at step 2, 2 at step 1); the full part at 11: U = 2 for row 3, column 1.
// With b = (2, 8, 10) the non-transposed solve gives x = (4, 0, 1.5).
struct Block {
  std::array<float, 12> fact{1, 1, 0.5f, 2, 1, 3, 0.25f, 4, -1, 2, 2, 0};
  std::array<int, 12> irnf{0, 1, 1, 2, 3, 1, 2, 3, 2, 1, 3, 1};
  std::array<int, 3> iptrl{5, 8, 10};
  std::array<int, 3> iptru{2, 6, 10};
  std::array<int, 7> icntl{};
  std::array<int, 7> info{};
  std::array<float, 3> w{};

  std::array<float, 3> solve(std::array<float, 3> b, bool trans, std::array<int, 3> iq = {0, 0, 0}) {
    std::array<float, 3> x{};
    ma50c(3, 3, icntl, iq, 2, trans, 12, fact, irnf, iptrl, iptru, b, x, w, info);
    return x;
  }
};

std::vector<std::uint32_t> bits(std::span<const float> values) {
  std::vector<std::uint32_t> out;
  for (const float v : values) out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

class BlockSolve : public RunTest {};

TEST_F(BlockSolve, TheFactorsOfOneBlockSolveInPivotOrderThenTheColumnOrder) {
  Block block;
  EXPECT_THAT(block.solve({2, 8, 10}, false), ElementsAre(4.0f, 0.0f, 1.5f));
  // A column order of its own: X(IQ(k)) takes the k-th value.
  EXPECT_THAT(block.solve({2, 8, 10}, false, {3, 1, 2}), ElementsAre(0.0f, 1.5f, 4.0f));
  EXPECT_EQ(block.info[0], 0);
  EXPECT_EQ(terminal(), "");
}

TEST_F(BlockSolve, AnEmptyBlockIsRefused) {
  Block block;
  std::array<float, 3> b{1, 1, 1};
  std::array<float, 3> x{7, 7, 7};
  for (const auto& [m, n] : {std::pair{0, 3}, std::pair{3, 0}}) {
    block.info[0] = 0;
    ma50c(m, n, block.icntl, std::array<int, 1>{0}, 2, false, 12, block.fact, block.irnf, block.iptrl,
          block.iptru, b, x, block.w, block.info);
    EXPECT_EQ(block.info[0], -1) << m << " x " << n;
    EXPECT_THAT(x, ElementsAre(7.0f, 7.0f, 7.0f));
  }
  EXPECT_EQ(terminal(), "");
}

// Without a full part (MF = 0) the columns after the packed pivots are 0 before the back substitution.
TEST_F(BlockSolve, WithoutAFullPartTheLastColumnsStartFromZero) {
  Block block;
  block.irnf[1] = 0;
  // x3 = 0, so column 3 adds nothing: x2 stays 1.5 and x1 = 1 + 3 * 1.5.
  EXPECT_THAT(block.solve({2, 8, 10}, false), ElementsAre(5.5f, 1.5f, 0.0f));
}

struct TraceCase {
  int traced;
  std::vector<std::string> lines;
};

TEST_F(BlockSolve, FlagTwentyFourTracesTheStepsThatReadOrChangeOneEntry) {
  // Each line as the formatter lays it out: a leading blank, long lines broken.
  const std::vector<TraceCase> cases = {
      {1,
       {" MA50C. Case 0. When I=X0ImpDRelColNo, IA1=3, IRNF(IA1)=1, X(I)=1.0000000",
        " , FACT(IA1)=0.50000000",
        " MA50C. Case 0. When I=X0ImpDRelColNo, IA1=3, IRNF(IA1)=1, W(IRNF(IA1))=",
        " 2.0000000",
        " MA50C. Case 2. II=10, FACT(II)=2.0000000, PROD=1.5000000",
        " MA50C. Case 2. II=10, J=3, X(X0ImpDRelColNo)=4.0000000, was 1.0000000",
        " MA50C. Case 3. II=6, FACT(II)=3.0000000, PROD=0.0000000",
        " MA50C. Case 3. II=6, J=2, X(X0ImpDRelColNo)=4.0000000, was 4.0000000"}},
      {2,
       {" MA50C. Case 1. I=1, II=4, FACT(II)=2.0000000, X(I)=1.0000000",
        " MA50C. Case 1. I=1, II=4, W(X0ImpDRelColNo)=6.0000000, was 8.0000000",
        " MA50C. Case 0. When I=X0ImpDRelColNo, IA1=7, IRNF(IA1)=2, X(I)=1.5000000",
        " , FACT(IA1)=0.25000000",
        " MA50C. Case 0. When I=X0ImpDRelColNo, IA1=7, IRNF(IA1)=2, W(IRNF(IA1))=",
        " 6.0000000",
        " MA50C. Case 2. II=9, FACT(II)=-1.0000000, PROD=1.5000000",
        " MA50C. Case 2. II=9, J=3, X(X0ImpDRelColNo)=0.0000000, was 1.5000000"}},
      {3,
       {" MA50C. Case 1. I=1, II=5, FACT(II)=1.0000000, X(I)=1.0000000",
        " MA50C. Case 1. I=1, II=5, W(X0ImpDRelColNo)=9.0000000, was 10.000000",
        " MA50C. Case 1. I=2, II=8, FACT(II)=4.0000000, X(I)=1.5000000",
        " MA50C. Case 1. I=2, II=8, W(X0ImpDRelColNo)=3.0000000, was 9.0000000"}},
      {4, {}},  // outside the block
      {0, {}},
  };
  Block block;
  const std::array<float, 3> plain = block.solve({2, 8, 10}, false);
  zgdebg::debg(24) = true;
  for (const TraceCase& c : cases) {
    x0impdr.x0impdrelcolno = c.traced;
    const std::array<float, 3> traced = block.solve({2, 8, 10}, false);
    EXPECT_EQ(bits(traced), bits(plain)) << "traced " << c.traced;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(take_terminal(), expected) << "traced " << c.traced;
  }
}

// Scaled by 250000, the solution is (1000000, 0, 375000); by 500000, (2000000, 0, 750000).
TEST_F(BlockSolve, OnlyValuesBeyondAMillionAreListedAndOnlyWithTheFlag) {
  Block block;
  x0impdr.x0impdrelcolno = 0;
  const std::array<float, 3> exact = block.solve({500000, 2000000, 2500000}, false);
  ASSERT_THAT(exact, ElementsAre(1000000.0f, 0.0f, 375000.0f));
  block.solve({1000000, 4000000, 5000000}, false);
  EXPECT_EQ(take_terminal(), "");
  zgdebg::debg(24) = true;
  block.solve({500000, 2000000, 2500000}, false);
  EXPECT_EQ(take_terminal(), "");
  const std::array<float, 3> large = block.solve({1000000, 4000000, 5000000}, false);
  ASSERT_THAT(large, ElementsAre(2000000.0f, 0.0f, 750000.0f));
  EXPECT_EQ(take_terminal(), " MA50C. Large value. I=1, X(I)=2000000.0\n");
  // The list is made after the column order: the large value now stands in place 3.
  block.solve({1000000, 4000000, 5000000}, false, {3, 1, 2});
  EXPECT_EQ(take_terminal(), " MA50C. Large value. I=3, X(I)=2000000.0\n");
}

TEST_F(BlockSolve, TheTransposedSolveIsNeitherTracedNorListed) {
  Block block;
  const std::array<float, 3> b{3.0e6f, -7.0e6f, 1.1e7f};
  const std::array<float, 3> plain = block.solve(b, true);
  float largest = 0;
  for (const float v : plain) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 1.0e6f);  // a list would have a line
  zgdebg::debg(24) = true;
  for (const int traced : {1, 2, 3}) {
    x0impdr.x0impdrelcolno = traced;
    EXPECT_EQ(bits(block.solve(b, true)), bits(plain));
  }
  EXPECT_EQ(terminal(), "");
}

// The block above as block 2 (columns 2 to 4) after a triangular block 1 (column 1, diagonal 2), coupled by
// the entries 1 in row 1 of column 2 and 3 in row 1 of column 4.
struct TwoBlocks {
  Block block;
  std::array<float, 3> aa{2, 1, 3};
  std::array<int, 3> irna{1, 1, 1};
  std::array<int, 5> iptrd{1, 2, 2, 2, 2};
  std::array<int, 5> iptro{2, 2, 3, 3, 4};
  std::array<int, 6> iblock{1, -1, 2, 3, 2, 1};
  std::array<int, 4> iptrl{0, 5, 8, 10};
  std::array<int, 4> iptru{0, 2, 6, 10};
  std::array<float, 4> w{};

  std::array<float, 4> solve(std::array<float, 4> rhs, bool trans) {
    std::array<float, 4> x{};
    ma48d(4, 3, 12, block.fact, aa, block.irnf, irna, iptrd, iptro, 2, iblock, iptrl, iptru, rhs, x, trans,
          block.icntl, w);
    return x;
  }
};

TEST_F(BlockSolve, TheBlockTriangularFormIsSolvedLastBlockFirst) {
  TwoBlocks a;
  // Block 2 gives (4, 0, 1.5); row 1 is left with 10.5 - 1*4 - 3*1.5 = 2.
  EXPECT_THAT(a.solve({10.5f, 2, 8, 10}, false), ElementsAre(1.0f, 4.0f, 0.0f, 1.5f));
  // With the transpose, block 1 first: x1 = 2/2; block 2 gets (3, 8, 13) less (1, 0, 3) x1.
  const std::array<float, 3> inner = a.block.solve({2, 8, 10}, true);
  EXPECT_THAT(a.solve({2, 3, 8, 13}, true), ElementsAre(1.0f, inner[0], inner[1], inner[2]));
  EXPECT_EQ(terminal(), "");
}

TEST_F(BlockSolve, TheTracedColumnIsNumberedWithinTheBlockBeingSolved) {
  TwoBlocks a;
  const std::array<float, 4> plain = a.solve({10.5f, 2, 8, 10}, false);
  zgdebg::debg(24) = true;
  struct Case {
    int position;
    std::string output;
  };
  const std::vector<Case> cases = {
      {3, " MA48D. X0ImpDRelColNo=2\n"
          " MA50C. Case 1. I=1, II=4, FACT(II)=2.0000000, X(I)=1.0000000\n"
          " MA50C. Case 1. I=1, II=4, W(X0ImpDRelColNo)=6.0000000, was 8.0000000\n"
          " MA50C. Case 0. When I=X0ImpDRelColNo, IA1=7, IRNF(IA1)=2, X(I)=1.5000000\n"
          " , FACT(IA1)=0.25000000\n"
          " MA50C. Case 0. When I=X0ImpDRelColNo, IA1=7, IRNF(IA1)=2, W(IRNF(IA1))=\n"
          " 6.0000000\n"
          " MA50C. Case 2. II=9, FACT(II)=-1.0000000, PROD=1.5000000\n"
          " MA50C. Case 2. II=9, J=3, X(X0ImpDRelColNo)=0.0000000, was 1.5000000\n"},
      {1, " MA48D. X0ImpDRelColNo=0\n"},  // in the triangular block
      {0, " MA48D. X0ImpDRelColNo=-1\n"},
      {5, " MA48D. X0ImpDRelColNo=4\n"},
  };
  for (const Case& c : cases) {
    x0impd.x0impd = c.position;
    EXPECT_EQ(bits(a.solve({10.5f, 2, 8, 10}, false)), bits(plain)) << c.position;
    EXPECT_EQ(take_terminal(), c.output) << c.position;
    EXPECT_EQ(x0impdr.x0impdrelcolno, c.position - 1);
  }
  // With the transpose nothing is traced and the number is left as it was.
  x0impd.x0impd = 3;
  a.solve({2, 3, 8, 13}, true);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(x0impdr.x0impdrelcolno, 4);
  // Both numbers are 0 again at the start of a run.
  reset_all_state();
  EXPECT_EQ(x0impd.x0impd, 0);
  EXPECT_EQ(x0impdr.x0impdrelcolno, 0);
}

// Only triangular blocks: divisions by the first entry of each column, no block solve and so no trace line,
// with one block (order 2) as with two.
TEST_F(BlockSolve, TriangularBlocksAreSolvedFromTheMatrixItself) {
  // Column 1: 2 in row 1; column 2: 5 in row 2, 4 in row 1.
  const std::array<float, 3> aa{2, 5, 4};
  const std::array<int, 3> irna{1, 2, 1};
  const std::array<int, 3> iptrd{1, 2, 4};
  const std::array<int, 3> none{4, 4, 4};
  const std::array<int, 3> one_block{2, -1, 1};
  const std::array<int, 2> iptr{0, 0};
  const std::array<int, 7> icntl{};
  std::array<float, 2> w{};
  zgdebg::debg(24) = true;
  x0impd.x0impd = 1;
  struct Case {
    bool trans;
    std::array<float, 2> rhs;
  };
  for (const Case& c : {Case{false, {6, 5}}, Case{true, {2, 9}}}) {
    std::array<float, 2> rhs = c.rhs;
    std::array<float, 2> x{};
    ma48d(2, 3, 0, {}, aa, {}, irna, iptrd, none, 1, one_block, iptr, iptr, rhs, x, c.trans, icntl, w);
    EXPECT_THAT(x, ElementsAre(1.0f, 1.0f)) << c.trans;
  }
  // The same matrix as two blocks of order 1, coupled by the 4 in row 1 of column 2.
  const std::array<int, 3> iptrd2{1, 2, 3};
  const std::array<int, 3> iptro2{3, 3, 4};
  const std::array<int, 6> two_blocks{1, -1, 2, 1, -1, 1};
  for (const Case& c : {Case{false, {6, 5}}, Case{true, {2, 9}}}) {
    std::array<float, 2> rhs = c.rhs;
    std::array<float, 2> x{};
    ma48d(2, 3, 0, {}, aa, {}, irna, iptrd2, iptro2, 2, two_blocks, iptr, iptr, rhs, x, c.trans, icntl, w);
    EXPECT_THAT(x, ElementsAre(1.0f, 1.0f)) << c.trans;
  }
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(x0impdr.x0impdrelcolno, 0);
}

// The solves with the transpose sum the products of a column and then take the sum from the entry (or add
// it), as against taking the products off one by one: 1 less two products of 2E-8 is 1 the one way and the
// float below 1 the other. A table of the four sums: the coupling of the blocks and a triangular block in
// ma48d, the transposed U and the transposed L in ma50c.
TEST_F(BlockSolve, TheTransposedSolvesSumTheProductsOfAColumnBeforeTheyUseThem) {
  const float tiny = 2.0e-8f;
  const float below_one = std::nextafter(1.0f, 0.0f);
  ASSERT_EQ(1.0f - tiny - tiny, 1.0f);  // one by one, nothing is taken off
  const std::array<int, 7> icntl{};
  std::array<float, 3> w{};
  std::array<int, 7> info{};
  // ma48d, columns 1 and 2 the identity, column 3 a diagonal 1 with the entries 1 in rows 1 and 2.
  const std::array<float, 5> aa{1, 1, 1, 1, 1};
  const std::array<int, 5> irna{1, 2, 3, 1, 2};
  struct Triangular {
    const char* name;
    std::array<int, 4> iptrd;
    std::array<int, 4> iptro;
    std::vector<int> iblock;
    int nb;
  };
  const std::vector<Triangular> forms = {
      {"one triangular block", {1, 2, 3, 6}, {6, 6, 6, 6}, {3, -1, 1}, 1},
      {"the coupling of two blocks", {1, 2, 3, 4}, {4, 4, 4, 6}, {2, -1, 2, 1, -1, 1}, 2},
  };
  for (const Triangular& form : forms) {
    std::array<float, 3> rhs{tiny, tiny, 1};
    std::array<float, 3> x{};
    const std::array<int, 3> none{0, 0, 0};
    ma48d(3, 5, 0, {}, aa, {}, irna, form.iptrd, form.iptro, form.nb, form.iblock, none, none, rhs, x, true,
          icntl, w);
    EXPECT_THAT(x, ElementsAre(tiny, tiny, below_one)) << form.name;
    EXPECT_EQ(rhs[2], below_one) << form.name;  // the right-hand side is overwritten with what is left
  }
  // ma50c, three packed pivots of 1 and no full part (IRNF(2) = 0).
  struct Packed {
    const char* name;
    std::array<float, 10> fact;
    std::array<int, 10> irnf;
    std::array<int, 3> iptrl;
    std::array<int, 3> iptru;
    std::array<float, 3> b;
    std::array<float, 3> x;
  };
  const std::vector<Packed> blocks = {
      // Column 3 of U holds 1 in rows 1 and 2: W(3) = 1 + (-2E-8 - 2E-8).
      {"U transposed",
       {0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
       {0, 0, 1, 2, 1, 2, 3, 0, 0, 0},
       {3, 4, 7},
       {2, 3, 6},
       {-tiny, -tiny, 1},
       {-tiny, -tiny, below_one}},
      // Column 1 of L holds 1 in rows 2 and 3: X(1) = (1 - (2E-8 + 2E-8)) * 1.
      {"L transposed",
       {0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
       {0, 0, 1, 2, 3, 2, 3, 0, 0, 0},
       {5, 6, 7},
       {2, 5, 6},
       {1, tiny, tiny},
       {below_one, tiny, tiny}},
  };
  for (const Packed& block : blocks) {
    std::array<float, 3> x{};
    ma50c(3, 3, icntl, std::array<int, 1>{0}, 3, true, 10, block.fact, block.irnf, block.iptrl, block.iptru,
          block.b, x, w, info);
    EXPECT_EQ(bits(x), bits(block.x)) << block.name;
  }
  EXPECT_EQ(terminal(), "");
}

}  // namespace
}  // namespace yarv::test
