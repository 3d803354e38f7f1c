// The store that grows: pauses of the block analyse and of the block factorisation give the results of a
// store that is large enough from the start; factors do not depend on the number of threads.
#include <omp.h>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct Snapshot {
  std::vector<int> keep;
  std::vector<int> rows;
  std::vector<float> values;
  std::array<int, ma48_info_size> info_b;
};

class LuGrowth : public RunTest {
 protected:
  // Analyses and factorises a in a store of the given length; the factors up to INFO(4) of the refactorise.
  Snapshot factorise(const SparseMatrix& a, std::int64_t length, Factorisation& lu) {
    load_store(a, length);
    lu.analyse(1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    lu.factorise(1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    Snapshot snapshot{lu.keep, {}, {}, lu.info_b};
    meaningful_factors(lu.keep, a.n, snapshot.rows, snapshot.values);
    return snapshot;
  }
};

TEST_F(LuGrowth, PausesOfTheAnalyseChangeNothingButTheCountsOfRoom) {
  const SparseMatrix a = planted_matrix({4, 300, 1, 1, 200, 6}, 4, 0.3, 11);
  Factorisation large(a);
  const Snapshot roomy = factorise(a, 40 * a.entries(), large);
  EXPECT_EQ(large.growth.calls, 0);
  Factorisation small(a);
  const Snapshot tight = factorise(a, 2 * a.entries(), small);
  EXPECT_GT(small.growth.calls, 5);
  EXPECT_EQ(tight.keep, roomy.keep);
  EXPECT_EQ(tight.rows, roomy.rows);
  EXPECT_EQ(tight.values, roomy.values);
  for (const int k : {0, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(small.info[k], large.info[k]) << "INFO(" << k + 1 << ")";
  EXPECT_EQ(small.info_b, large.info_b);
  EXPECT_THAT(terminal(), HasSubstr("[Exit from MA50AG since must increase MMNZ, MMNZ1 and MMNZ2"));
}

// Every pause of a block analyse says how far the store must grow and leads to one enlargement, with the margin
// of the increase rate unless debug flag 128 asks for the length needed alone.
TEST_F(LuGrowth, EachPauseOfTheAnalyseIsOneMessageAndOneEnlargement) {
  const SparseMatrix a = planted_matrix({4, 300, 1, 1, 200, 6}, 4, 0.3, 11);
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    zgdebg::debg(128) = exact;
    take_terminal();
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_GT(lu.growth.calls, 1);
    const std::string output = terminal();
    std::size_t messages = 0;
    for (std::size_t at = output.find("[Exit from MA50AG"); at != std::string::npos;
         at = output.find("[Exit from MA50AG", at + 1)) {
      ++messages;
    }
    EXPECT_EQ(messages, static_cast<std::size_t>(lu.growth.calls));
    EXPECT_THAT(output, HasSubstr("to at least " + std::to_string(lu.growth.needed.front()) + ".]"));
    EXPECT_EQ(lu.growth.use_rates, std::vector<int>(static_cast<std::size_t>(lu.growth.calls), exact ? 0 : 1));
  }
}

// The reports of the times of enlargements and compressions need processor times, known once they were read.
TEST_F(LuGrowth, TheEnlargementReportOfTheAnalyseNeedsProcessorTimes) {
  const SparseMatrix a = planted_matrix({4, 300, 1, 1, 200, 6}, 4, 0.3, 11);
  zgdebg::debg(178) = true;
  for (const bool known : {false, true}) {
    SCOPED_TRACE(known);
    take_terminal();
    qvbas1::pgknowscputimes = known;
    load_store(a, 2 * a.entries());
    Factorisation lu(a);
    lu.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_GT(lu.growth.calls, 0);
    const std::string report = "reallocations of MMNZ etc in MA48AG via routine ZGSVRAMNZ.";
    if (known) {
      EXPECT_THAT(terminal(), HasSubstr(" There were " + std::to_string(lu.growth.calls) + " " + report));
      EXPECT_THAT(terminal(), HasSubstr("  CPU time for these reallocations was"));
    } else {
      EXPECT_THAT(terminal(), Not(HasSubstr(report)));
    }
  }
}

TEST_F(LuGrowth, PausesOfTheFactorisationChangeNothing) {
  const SparseMatrix a = random_matrix(400, 6, 5);
  Factorisation large(a);
  const Snapshot roomy = factorise(a, 40 * a.entries(), large);
  // The same analyse, then a store cut down to what the factorise must read.
  Factorisation small(a);
  load_store(a, 40 * a.entries());
  small.analyse(1, status);
  ASSERT_FALSE(status.failed());
  zgmnz::eqrow.resize(2 * a.entries(), status);
  zgmnz::eqcoef.resize(2 * a.entries(), status);
  small.factorise(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_GE(small.growth.calls, 1);
  EXPECT_THAT(take_terminal(), HasSubstr("[Exit from MA50BG since must increase MMNZ and MMNZ1"));
  EXPECT_EQ(small.keep, roomy.keep);
  std::vector<int> rows;
  std::vector<float> values;
  meaningful_factors(small.keep, a.n, rows, values);
  EXPECT_EQ(rows, roomy.rows);
  EXPECT_EQ(values, roomy.values);

  // A refactorisation that partly reuses pivots gives up instead of growing, unless debug flag 36 is set.
  for (const bool flag36 : {false, true}) {
    zgdebg::debg(36) = flag36;
    Factorisation again(a);
    load_store(a, 40 * a.entries());
    again.analyse(1, status);
    zgmnz::eqrow.resize(2 * a.entries(), status);
    zgmnz::eqcoef.resize(2 * a.entries(), status);
    int job = 81;
    ma48bg(a.n, a.n, a.entries(), job, std::span<const int>(zgmnz::eqcol.data(), a.entries()), again.keep,
           again.cntl, again.icntl, again.w, again.iw, again.info_b, again.rinfo_b, zgdebg::debg,
           again.growth.function(), status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(job, 1);
    EXPECT_EQ(again.info_b[0], flag36 ? 0 : -7);
    EXPECT_EQ(again.growth.calls, flag36 ? small.growth.calls : 0);
    EXPECT_EQ(take_terminal().find("will redo LU from scratch rather than increasing MMNZ") != std::string::npos,
              !flag36);
    // The number of blocks is back in KEEP on every way out.
    EXPECT_EQ(again.keep[6 * a.n + 4], small.keep[6 * a.n + 4]);
  }
}

// A store enlarged only to the length asked for makes the block factorisation pause again: each pause says
// the length it had and the length it needs, and is one enlargement, with the increase rate unless debug flag
// 128 is set; debug flag 178 sums them up at the end.
TEST_F(LuGrowth, EachPauseOfTheFactorisationIsOneMessageAndOneEnlargement) {
  const SparseMatrix a = random_matrix(400, 6, 5);
  Factorisation roomy(a);
  const Snapshot large = factorise(a, 40 * a.entries(), roomy);
  for (const int flag : {0, 128, 178}) {
    SCOPED_TRACE(flag);
    if (flag != 0) zgdebg::debg(flag) = true;
    Factorisation small(a);
    load_store(a, 40 * a.entries());
    small.analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgmnz::eqrow.resize(2 * a.entries(), status);
    zgmnz::eqcoef.resize(2 * a.entries(), status);
    take_terminal();
    small.factorise(1, status);
    if (flag != 0) zgdebg::debg(flag) = false;
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_GE(small.growth.calls, 2);
    const std::string shown = take_terminal();
    std::size_t at = 0;
    std::int64_t length = 2 * a.entries();
    for (int k = 0; k < small.growth.calls; ++k) {
      const std::string pause = "[Exit from MA50BG since must increase MMNZ and MMNZ1\n    from " +
                                std::to_string(length) + " to at least " + std::to_string(small.growth.needed[k]) +
                                ".]";
      const std::size_t found = shown.find(pause, at);
      ASSERT_NE(found, std::string::npos) << pause << "\n" << shown;
      at = found + pause.size();
      EXPECT_EQ(small.growth.use_rates[k], flag == 128 ? 0 : 1);
      length = small.growth.needed[k];
    }
    EXPECT_EQ(shown.find("[Exit from MA50BG", at), std::string::npos);
    const std::string summary = " There were " + std::to_string(small.growth.calls) +
                                " reallocations of MMNZ etc in MA48BG via routine ZGSVRAMNZ.";
    EXPECT_EQ(shown.find(summary) != std::string::npos, flag == 178) << shown;
    EXPECT_EQ(shown.find("  CPU time for these reallocations was ") != std::string::npos, flag == 178);
    std::vector<int> rows;
    std::vector<float> values;
    meaningful_factors(small.keep, a.n, rows, values);
    EXPECT_EQ(rows, large.rows);
    EXPECT_EQ(values, large.values);
  }
}

TEST_F(LuGrowth, FactorsAndSolutionsAreTheSameForAnyNumberOfThreads) {
  // Dense enough for a large dense block, whose update runs in parallel, as does the assembly of its columns in a
  // refactorisation.
  const SparseMatrix a = random_matrix(1200, 40, 9);
  SparseMatrix changed = a;
  for (int k = 0; k < changed.entries(); ++k) changed.values[k] *= 1.0f + 0.01f * static_cast<float>(k % 7);
  std::vector<float> b(a.n, 1.0f);
  std::vector<Snapshot> runs, refactorised;
  std::vector<std::vector<float>> solutions;
  for (const int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    Factorisation lu(a);
    runs.push_back(factorise(a, 60 * a.entries(), lu));
    EXPECT_GT(zgmnz::eqrow(lu.keep[6 * a.n + 1] - 1 + 2), 800) << "the order of the full part, large enough for threads";
    std::array<float, 3> error{};
    int info1 = 0;
    solutions.push_back(lu.solve(b, 4, false, error, info1));
    EXPECT_LT(relative_error(solutions.back(), reference_solve(a, b, false)), 5e-3);
    lu.refactorise(changed, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(lu.info_b[0], 0);
    Snapshot again{lu.keep, {}, {}, lu.info_b};
    meaningful_factors(lu.keep, a.n, again.rows, again.values);
    refactorised.push_back(again);
    EXPECT_LT(relative_error(lu.solve(b, 4, false, error, info1), reference_solve(changed, b, false)), 5e-3);
  }
  omp_set_num_threads(omp_get_num_procs());
  for (std::size_t run = 1; run < runs.size(); ++run) {
    EXPECT_EQ(runs[0].values, runs[run].values);
    EXPECT_EQ(runs[0].rows, runs[run].rows);
    EXPECT_EQ(solutions[0], solutions[run]);
    EXPECT_EQ(refactorised[0].values, refactorised[run].values) << "the refactorised factors, run " << run;
    EXPECT_EQ(refactorised[0].rows, refactorised[run].rows);
    EXPECT_EQ(refactorised[0].info_b, refactorised[run].info_b);
  }
  EXPECT_NE(refactorised[0].values, runs[0].values) << "the new values reach the factors";
}

// A block's slice of the store begins after the diagonal-block entries of the blocks before it on the diagonal,
// triangular ones included: the least room of the analyse (INFO(3)) counts them. A triangular block of t
// columns (its diagonal and the entries just below it) has 2t - 1 entries in its diagonal block; standing after
// the block it changes nothing of the block's room. The factors solve the system either way.
TEST_F(LuGrowth, TheRoomOfTheAnalyseCountsTheTriangularBlocksBeforeABlock) {
  const SparseMatrix block = random_matrix(60, 5, 17);
  for (const bool triangular_first : {true, false}) {
    for (const int t : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "t=" << t << (triangular_first ? ", first" : ", last"));
      // Columns 1..t: the triangular part; entries that couple it with the block lie above whichever stands
      // later on the diagonal.
      SparseMatrix a;
      a.n = t + block.n;
      for (int j = 1; j <= t; ++j) {
        a.add(j, j, 3.0f);
        if (j < t) a.add(j + 1, j, 1.0f);
      }
      for (int k = 0; k < block.entries(); ++k) a.add(block.rows[k] + t, block.cols[k] + t, block.values[k]);
      for (int j = 1; j <= block.n; j += 7) {
        if (triangular_first) {
          a.add(1 + j % t, j + t, 0.5f);
        } else {
          a.add(j + t, 1 + j % t, 0.5f);
        }
      }
      Factorisation alone(block);
      load_store(block, 40 * block.entries());
      alone.analyse(1, status);
      ASSERT_FALSE(status.failed()) << status.text();
      Factorisation lu(a);
      load_store(a, 40 * a.entries());
      lu.analyse(1, status);
      ASSERT_FALSE(status.failed()) << status.text();
      const std::size_t blocks = static_cast<std::size_t>(6 * a.n + 2);  // KEEP(NBLOCK+3), from 0
      ASSERT_EQ(lu.keep[blocks + 2], 2) << "two blocks";
      const std::size_t triangular = triangular_first ? blocks : blocks + 3;
      ASSERT_EQ(lu.keep[triangular], t);
      ASSERT_LT(lu.keep[triangular + 1], 0);
      ASSERT_GT(alone.info[2], 2 * alone.ne) << "the block's own room decides INFO(3)";
      EXPECT_EQ(lu.info[2] - lu.ne, alone.info[2] - alone.ne + (triangular_first ? 2 * t - 1 : 0));
      lu.factorise(1, status);
      ASSERT_FALSE(status.failed()) << status.text();
      std::vector<float> b(static_cast<std::size_t>(a.n));
      for (int i = 0; i < a.n; ++i) b[static_cast<std::size_t>(i)] = 1.0f + 0.1f * static_cast<float>(i % 5);
      std::array<float, 3> error{};
      int info1 = 0;
      EXPECT_LT(relative_error(lu.solve(b, 4, false, error, info1), reference_solve(a, b, false)), 5e-3);
    }
  }
}

// Debug flags 112 and 117 trace each non-triangular block as it is analysed, last block first: the call of the
// block analyse with the block's number and rows, and its size, kind and time after it; triangular blocks are
// not analysed and not traced.
TEST_F(LuGrowth, TheBlockTracesOfTheAnalyseNameEachAnalysedBlockLastFirst) {
  const SparseMatrix a = planted_matrix({4, 30, 1, 1, 20, 6}, 4, 0.3, 11);
  zgdebg::debg(112) = true;
  zgdebg::debg(117) = true;
  take_terminal();
  Factorisation lu(a);
  load_store(a, 40 * a.entries());
  lu.analyse(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  const std::size_t blocks = static_cast<std::size_t>(6 * a.n + 2);  // KEEP(NBLOCK+3), from 0
  const int nb = lu.keep[blocks + 2];
  ASSERT_GE(nb, 4);
  std::size_t at = 0;
  int traced = 0;
  for (int b = nb; b >= 1; --b) {
    const int order = lu.keep[blocks + 3 * static_cast<std::size_t>(b - 1)];
    const std::string call = " [MA48AX. Calling MA50AX, JB=" + std::to_string(b) + ", NR=" + std::to_string(order) + ".]";
    const std::string after = "MA48AG. Block " + std::to_string(b) + ", size " + std::to_string(order) +
                              " (non-triangular). CPU=";
    if (order == 1 || lu.keep[blocks + 3 * static_cast<std::size_t>(b - 1) + 1] < 0) {
      EXPECT_THAT(output, Not(HasSubstr(call))) << "a triangular block is not analysed";
      continue;
    }
    ++traced;
    const std::size_t called = output.find(call, at);
    ASSERT_NE(called, std::string::npos) << call << "\n" << output;
    const std::size_t done = output.find(after, called);
    ASSERT_NE(done, std::string::npos) << after << "\n" << output;
    at = done;
  }
  EXPECT_EQ(traced, 4);
}

}  // namespace
}  // namespace yarv::test
