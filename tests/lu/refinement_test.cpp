// The solve with the factors: its iterative refinement, backward errors and forward-error estimate.
//
// The fixture factorises a 2 x 2 matrix whose solve is exact in single precision, then scales the copy of the
// matrix that the residual is formed with by a factor c. Each correction then multiplies the error by 1 - c, so
// the refinement converges (c = 1), slows down (c = 1.6: the backward error falls, but by less than half) or
// diverges (c = 2.5), and every quantity that the solve reports has a closed form.
#include <cmath>
#include <cstring>

#include "frame/common/zgmnz.h"
#include "frame/end_of_run.h"
#include "frame/run_settings.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct Outcome {
  std::vector<float> x, rhs;
  std::array<float, 3> error{9.0f, 9.0f, 9.0f};
  int info1 = 99;
};

class Refinement : public RunTest {
 protected:
  // a11 = 4, a12 = a12_, a21 = 1, a22 = 4.
  void factorise(float a12) {
    matrix.n = 2;
    matrix.add(1, 1, 4.0f);
    matrix.add(2, 1, 1.0f);
    matrix.add(1, 2, a12);
    matrix.add(2, 2, 4.0f);
    load_store(matrix, 8 * matrix.entries());
    lu = std::make_unique<Factorisation>(matrix);
    lu->analyse(1, status);
    lu->factorise(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    ASSERT_EQ(lu->info_b[0], 0);
    take_terminal();
  }

  // The unfactorised matrix at the front of the store, which only the residual reads.
  void scale_residual_matrix(float c) const {
    const int n = lu->n;
    const int f = lu->keep[static_cast<std::size_t>(6 * n + 1)] - 1;  // KEEP(IPTRO+N+1) - 1
    ASSERT_EQ(f, matrix.entries());
    for (int p = 1; p <= f; ++p) zgmnz::eqcoef(p) *= c;
  }

  Outcome solve(std::vector<float> b, int job, bool trans = false, int m = 2) const {
    Outcome out;
    const int n = lu->n;
    out.rhs = std::move(b);
    out.x.assign(static_cast<std::size_t>(n), -7.0f);
    std::vector<float> work(4 * static_cast<std::size_t>(n));
    std::vector<int> iwork(static_cast<std::size_t>(n));
    std::array<int, ma48_info_size> info{};
    info[0] = 99;
    const int la = static_cast<int>(std::min(zgmnz::eqrow.size(), zgmnz::eqcoef.size()));
    ma48c(m, n, trans, job, la, std::span<const float>(zgmnz::eqcoef.data(), la),
          std::span<const int>(zgmnz::eqrow.data(), la), lu->keep, lu->cntl, lu->icntl, out.rhs, out.x, out.error,
          work, iwork, info);
    out.info1 = info[0];
    return out;
  }

  SparseMatrix matrix;
  std::unique_ptr<Factorisation> lu;
};

// b = A (1, 2) for the symmetric matrix (a12 = 1).
const std::vector<float> b{6.0f, 9.0f};

TEST_F(Refinement, OutcomesOfTheRefinement) {
  struct Case {
    const char* what;
    float c;
    int job;
    int most_solves;
    int info1;
    double x_factor;  // x = x_factor * (1, 2)
    double omega1;
    std::vector<std::string> lines;  // in this order
    std::vector<std::string> absent;
  };
  // After the first solve x = (1, 2) and the residual is (1 - c) b; after the second x = (2 - c) (1, 2) and
  // the residual (1 - c (2 - c)) b. Every equation is of the first kind, so OMEGA(1) = |r(i)| / (|b(i)| + |A'| |x|).
  const double first = 0.6 / 2.6, second = 0.36 / 1.64;
  for (const Case& c : {
           Case{"exact", 1.0f, 3, 10, 0, 1.0, 0.0,
                {"MA48C. OM2=", "MA48C. OMEGA(1)=", "is small - have converged.",
                 "[Number of iterations in MA48C was 0.]"},
                {"Reject"}},
           Case{"slow", 1.6f, 3, 10, 0, 0.4, second,
                {"MA48C. OM2=", "MA48C. OM2=", "[Number of iterations in MA48C was 1.]"},
                {"Reject", "converged"}},
           Case{"diverging", 2.5f, 3, 10, 0, 1.0, 1.5 / 3.5,
                {"MA48C. OM2=", "MA48C. OM2=", "MA48C. K=2. Reject latest solution.",
                 "[Number of iterations in MA48C was 0.]"},
                {"converged"}},
           Case{"one solve allowed", 1.6f, 3, 1, -8, 1.0, first,
                {"MA48C. OM2=", "[Number of iterations in MA48C was 0.]"}, {"Reject", "converged"}},
           Case{"backward errors only", 1.6f, 2, 10, 0, 1.0, first, {}, {"MA48C"}},
       }) {
    factorise(1.0f);
    scale_residual_matrix(c.c);
    lu->icntl[8] = c.most_solves;
    take_terminal();
    const Outcome out = solve(b, c.job);
    const std::string said = take_terminal();
    EXPECT_EQ(out.info1, c.info1) << c.what;
    EXPECT_NEAR(out.x[0], c.x_factor, 1e-6) << c.what;
    EXPECT_NEAR(out.x[1], 2.0 * c.x_factor, 1e-6) << c.what;
    EXPECT_NEAR(out.error[0], c.omega1, 1e-6) << c.what;
    EXPECT_EQ(out.error[1], 0.0f) << c.what;
    EXPECT_EQ(out.error[2], 0.0f) << c.what;
    std::size_t from = 0;
    for (const std::string& line : c.lines) {
      from = said.find(line, from);
      ASSERT_NE(from, std::string::npos) << c.what << ": " << line << " in\n" << said;
      ++from;
    }
    for (const std::string& text : c.absent) EXPECT_THAT(said, Not(HasSubstr(text))) << c.what;
    if (c.job == 2) {
      EXPECT_EQ(said, "") << c.what;
    }
    matrix = {};
  }
}

TEST_F(Refinement, TheSecondJobLeavesThePermutedRightHandSide) {
  factorise(1.0f);
  const Outcome out = solve(b, 2);
  const std::span<const int> ip(lu->keep.data(), 2);  // IP: the position of each row in the permuted matrix
  ASSERT_NE(ip[0], ip[1]);
  EXPECT_EQ(out.rhs[static_cast<std::size_t>(ip[0] - 1)], b[0]);
  EXPECT_EQ(out.rhs[static_cast<std::size_t>(ip[1] - 1)], b[1]);
  EXPECT_THAT(out.x, ElementsAre(1.0f, 2.0f));

  // The first job leaves the right-hand side and the backward errors alone and clears the forward error.
  const Outcome plain = solve(b, 1);
  EXPECT_EQ(plain.rhs, b);
  EXPECT_THAT(plain.error, ElementsAre(9.0f, 9.0f, 0.0f));
  EXPECT_THAT(plain.x, ElementsAre(1.0f, 2.0f));
  EXPECT_EQ(terminal(), "");
}

TEST_F(Refinement, ForwardErrorEstimate) {
  // c = 1.6 stops at the second solve with x = 0.4 (1, 2): the weights of the first kind are
  // f = |b| + |A'| |x| = 1.64 b, and the estimate is OMEGA(1) ||A^-1 diag(f)||inf / max |x|.
  factorise(1.0f);
  scale_residual_matrix(1.6f);
  const Outcome out = solve(b, 4);
  const double f[2] = {1.64 * 6.0, 1.64 * 9.0};
  const double norm = std::max(4.0 * f[0] + f[1], f[0] + 4.0 * f[1]) / 15.0;
  const double omega1 = 0.36 / 1.64;
  EXPECT_EQ(out.info1, 0);
  EXPECT_NEAR(out.error[0], omega1, 1e-6);
  EXPECT_NEAR(out.error[2], omega1 * norm / 0.8, 1e-5);

  // A zero right-hand side has the solution 0: nothing is divided by the largest |x(j)| of 0.
  const Outcome zero = solve({0.0f, 0.0f}, 4);
  EXPECT_EQ(zero.info1, 0);
  EXPECT_THAT(zero.x, ElementsAre(0.0f, 0.0f));
  EXPECT_THAT(zero.error, ElementsAre(0.0f, 0.0f, 0.0f));
}

TEST_F(Refinement, TheTransposedSystem) {
  // A = (4 2; 1 4): A' (1, 2) = (6, 10), A (1, 2) = (8, 9).
  factorise(2.0f);
  for (const int job : {1, 3, 4}) {
    const Outcome transposed = solve({6.0f, 10.0f}, job, true);
    EXPECT_EQ(transposed.info1, 0) << job;
    EXPECT_NEAR(transposed.x[0], 1.0, 1e-6) << job;
    EXPECT_NEAR(transposed.x[1], 2.0, 1e-6) << job;
    const Outcome plain = solve({8.0f, 9.0f}, job);
    EXPECT_NEAR(plain.x[0], 1.0, 1e-6) << job;
    EXPECT_NEAR(plain.x[1], 2.0, 1e-6) << job;
  }
}

// A message of the refinement that cannot be written is not passed by: the next message stops the run.
TEST_F(Refinement, AMessageThatCannotBeWrittenStopsTheRunAtTheNext) {
  factorise(1.0f);
  scale_residual_matrix(1.6f);
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  ASSERT_FALSE(status.failed());
  EXPECT_THROW(solve(b, 3), OrderlyStop);
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("MA48C. OM2="));
  EXPECT_THAT(said, HasSubstr("(Stopping because QVTOG called in a fatal error situation.)"));
  EXPECT_THAT(said, Not(HasSubstr("OMEGA(1)=")));
  EXPECT_THAT(said, Not(HasSubstr("Number of iterations")));
}

TEST_F(Refinement, BadArgumentsTouchNothing) {
  factorise(1.0f);
  struct Case {
    int m;
    int job;
    int info1;
  };
  for (const Case& c : {Case{0, 3, -1}, Case{2, 0, -6}, Case{2, 5, -6}}) {
    take_terminal();
    const Outcome out = solve(b, c.job, false, c.m);
    EXPECT_EQ(out.info1, c.info1) << c.m << " " << c.job;
    EXPECT_EQ(out.rhs, b);
    EXPECT_THAT(out.x, ElementsAre(-7.0f, -7.0f));
    EXPECT_THAT(out.error, ElementsAre(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(terminal(), "");
  }
}

// The step solver's refinement asks for JOB 1 where it needs no backward errors, and adds the solution to zero as
// JOB 2 does: the solutions must then be JOB 2's to the bit, for matrices of several blocks and right-hand sides
// with zeros of either sign.
class SolveWithoutBackwardErrors : public RunTest {};

TEST_F(SolveWithoutBackwardErrors, IsTheSolveOfJob2ToTheBit) {
  for (const SparseMatrix& a : {planted_matrix({1, 5, 1, 1, 40, 1, 120}, 3, 0.6, 5), random_matrix(300, 4, 8)}) {
    load_store(a, 40 * static_cast<std::int64_t>(a.entries()));
    Factorisation factors(a);
    factors.analyse(1, status);
    factors.factorise(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    std::vector<float> random(static_cast<std::size_t>(a.n));
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = i % 3 == 0 ? -0.0f : static_cast<float>(i % 7) - 3.0f;
    bool negative_zero_seen = false;
    for (const auto& b : {random, std::vector<float>(static_cast<std::size_t>(a.n), -0.0f)}) {
      for (const bool trans : {false, true}) {
        std::array<float, 3> error{};
        int info1 = 99;
        std::vector<float> plain = factors.solve(b, 1, trans, error, info1);
        ASSERT_EQ(info1, 0);
        const std::vector<float> with_errors = factors.solve(b, 2, trans, error, info1);
        ASSERT_EQ(info1, 0);
        for (float& v : plain) {
          negative_zero_seen = negative_zero_seen || (v == 0.0f && std::signbit(v));
          v = 0.0f + v;
        }
        EXPECT_EQ(std::memcmp(plain.data(), with_errors.data(), plain.size() * sizeof(float)), 0) << trans;
      }
    }
    // The addition matters: JOB 1 alone leaves zeros of the wrong sign.
    EXPECT_TRUE(negative_zero_seen);
  }
}

}  // namespace
}  // namespace yarv::test
