// The solve with the factors when memory is short: besides IQB it takes nothing from the heap that it cannot
// do without, so a refused allocation never comes out of it.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct Solved {
  std::vector<float> x;
  std::array<float, 3> error{};
  int info1 = 99;
  allocations::Refusal refusal;
};

class RefinementMemory : public RunTest {
 protected:
  // Each solve runs in a thread of its own, whose buffer of the residual sums (three reals for each equation
  // and one place more) is still to be made; the allocation of that buffer is refused when `refused` is set.
  Solved solve(const Factorisation& lu, const std::vector<float>& b, int job, bool trans, bool refused) {
    Solved solved;
    const std::size_t buffer = 3 * sizeof(float) * (static_cast<std::size_t>(lu.n) + 1);
    std::thread([&] {
      solved.refusal = allocations::refuse_allocation(refused ? buffer : 0, [&] {
        solved.x = lu.solve(b, job, trans, solved.error, solved.info1);
      });
    }).join();
    return solved;
  }
};

// The refinement and the forward-error estimate give the same results, to the bit, when the buffer of their
// residual sums cannot be had: the sums are then formed in the work array.
TEST_F(RefinementMemory, TheResidualSumsNeedNoMemoryOfTheirOwn) {
  const struct {
    const char* what;
    SparseMatrix matrix;
  } matrices[] = {{"one block", random_matrix(20, 3, 11)},
                  {"blocks", planted_matrix({1, 6, 1, 8, 2, 2}, 2, 0.3, 5)}};
  for (const auto& entry : matrices) {
    const SparseMatrix& matrix = entry.matrix;
    load_store(matrix, 40 * matrix.entries());
    Factorisation lu(matrix);
    lu.analyse(1, status);
    lu.factorise(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    take_terminal();
    std::vector<float> b(static_cast<std::size_t>(matrix.n));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0f + 0.25f * static_cast<float>(i % 7);
    for (const int job : {2, 3, 4}) {
      for (const bool trans : {false, true}) {
        SCOPED_TRACE(testing::Message() << entry.what << ", JOB " << job << (trans ? ", transposed" : ""));
        const Solved with_memory = solve(lu, b, job, trans, false);
        const std::string said = take_terminal();
        const Solved without = solve(lu, b, job, trans, true);
        EXPECT_TRUE(without.refusal.used);
        ASSERT_FALSE(without.refusal.thrown);
        EXPECT_EQ(without.info1, with_memory.info1);
        EXPECT_EQ(without.x, with_memory.x);
        EXPECT_EQ(without.error, with_memory.error);
        EXPECT_EQ(take_terminal(), said);
      }
    }
  }
}

// The refinement's messages make their lines on the heap. Memory refused for any of them leaves that message
// short and nothing else: no refused allocation comes out of the solve, whose solution, errors and INFO(1) are
// those of a solve with all the memory it asks for.
TEST_F(RefinementMemory, AMessageWithoutMemoryLeavesTheSolveAlone) {
  const struct {
    const char* what;
    SparseMatrix matrix;
    const char* traced;  // what debug flag 24 makes the block solves write
  } matrices[] = {{"one block", random_matrix(20, 3, 11), "MA50C. Case"},
                  {"blocks", planted_matrix({1, 6, 1, 8, 2, 2}, 2, 0.3, 5), "MA48D. X0ImpDRelColNo"}};
  for (const auto& entry : matrices) {
    const SparseMatrix& matrix = entry.matrix;
    load_store(matrix, 40 * matrix.entries());
    Factorisation lu(matrix);
    lu.analyse(1, status);
    lu.factorise(1, status);
    ASSERT_TRUE(status.blank()) << status.text();
    std::vector<float> b(static_cast<std::size_t>(matrix.n));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0f + 0.25f * static_cast<float>(i % 7);
    const int la = static_cast<int>(std::min(zgmnz::eqrow.size(), zgmnz::eqcoef.size()));
    const std::span<const float> a(zgmnz::eqcoef.data(), static_cast<std::size_t>(la));
    const std::span<const int> irn(zgmnz::eqrow.data(), static_cast<std::size_t>(la));
    // JOB -4 is JOB 4 with debug flag 24, which has the block solves trace one column through the formatter.
    for (const int job : {3, 4, -4}) {
      zgdebg::debg(24) = job < 0;
      x0impd.x0impd = x0impdr.x0impdrelcolno = job < 0 ? 1 : 0;
      const Solved with_memory = solve(lu, b, std::abs(job), false, false);
      const std::string said = take_terminal();
      ASSERT_EQ(said.find(entry.traced) != std::string::npos, job < 0) << said;
      int refused = 0;
      for (std::size_t size = 1; size <= 512; ++size) {
        SCOPED_TRACE(testing::Message() << entry.what << ", JOB " << job << ", " << size << " bytes refused");
        std::vector<float> rhs = b, x(b.size()), work(4 * b.size());
        std::vector<int> iwork(b.size());
        std::array<int, ma48_info_size> info{};
        std::array<float, 3> error{};
        allocations::Refusal refusal;
        std::thread([&] {
          refusal = allocations::refuse_allocation(size, [&] {
            ma48c(lu.n, lu.n, false, std::abs(job), la, a, irn, lu.keep, lu.cntl, lu.icntl, rhs, x, error, work,
                  iwork, info);
          });
        }).join();
        ASSERT_FALSE(refusal.thrown);
        if (refusal.used) ++refused;
        EXPECT_EQ(info[0], with_memory.info1);
        EXPECT_EQ(x, with_memory.x);
        EXPECT_EQ(error, with_memory.error);
      }
      take_terminal();
      EXPECT_GT(refused, 0);
    }
  }
  zgdebg::debg(24) = false;
  x0impd.x0impd = x0impdr.x0impdrelcolno = 0;
}

}  // namespace
}  // namespace yarv::test
