// The sparse LU routines that take work arrays from the heap as they go: memory refused for one of them is the
// routine's own allocation failure, with its report and its trace, and nothing escapes from the call.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/common/zgdebg.h"
#include "files/files.h"
#include "frame/common/zgmnz.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/ma28.h"
#include "lu/scaling.h"
#include "solve/internal/lu_file.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The entries of a matrix, one by one.
struct Entries {
  std::vector<float> values;
  std::vector<int> rows, columns;
  int count() const { return static_cast<int>(values.size()); }
};

// A tridiagonal matrix of order n, column by column, with `diagonal(j)` on the diagonal and `off` beside it.
Entries tridiagonal(int n, const std::function<float(int)>& diagonal, float off) {
  Entries entries;
  for (int j = 1; j <= n; ++j) {
    for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) {
      entries.rows.push_back(i);
      entries.columns.push_back(j);
      entries.values.push_back(i == j ? diagonal(j) : off);
    }
  }
  return entries;
}

Entries tridiagonal(int n) {
  return tridiagonal(n, [](int) { return 4.0f; }, 1.0f);
}

// The controls, the permutations and work, and the statistics of an MA48 factorisation of order n.
struct Ma48Arrays {
  explicit Ma48Arrays(int n) : keep(ma48_keep_size(n, n)), iw(ma48_iw_size(n, n)), w(n) { ma48i(cntl, icntl); }
  std::array<float, ma48_cntl_size> cntl{};
  std::array<int, ma48_icntl_size> icntl{};
  std::vector<int> keep, iw;
  std::vector<float> w;
  std::array<int, ma48_info_size> info{};
  std::array<float, ma48_rinfo_size> rinfo{};
  Zgma48a1 stats1;
  Zgma48a2 stats2;
};

const StoreGrowth no_growth = [](std::string_view, std::string_view, int, std::int64_t, int&, Status&) {};

class LuWorkMemory : public RunTest {
 protected:
  ~LuWorkMemory() override {
    zgmnz::eqrow.release();
    zgmnz::eqcol.release();
    zgmnz::eqcoef.release();
  }

  // The entries in the step's store, which has room for `room` of them.
  void place_in_store(const Entries& entries, int room) {
    Status own;
    for (Array<int>* indices : {&zgmnz::eqrow, &zgmnz::eqcol}) indices->allocate(room, own);
    zgmnz::eqcoef.allocate(room, own);
    ASSERT_TRUE(own.blank()) << own.text();
    zgmnz::mmnz = zgmnz::mmnz1 = zgmnz::mmnz2 = room;
    for (int k = 1; k <= entries.count(); ++k) {
      zgmnz::eqrow(k) = entries.rows[k - 1];
      zgmnz::eqcol(k) = entries.columns[k - 1];
      zgmnz::eqcoef(k) = entries.values[k - 1];
    }
  }

  // The call must have made the refused allocation, and failed in order with the routine's trace.
  void expect_allocation_failure(const allocations::Refusal& refusal, std::string_view trace_name) {
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", trace_name, ")")));
  }
};

// A tridiagonal block of 2368 rows: the set of the rows of a pivot column takes one bit for each row, 38 words of
// 8 bytes, a size that nothing else of the block analyse asks for.
TEST_F(LuWorkMemory, TheBlockAnalyseReportsWorkMemoryItCannotHave) {
  constexpr int n = 2368;
  std::vector<float> a;
  std::vector<int> irn, iq;
  for (int j = 1; j <= n; ++j) {
    iq.push_back(static_cast<int>(a.size()) + 1);
    for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) {
      irn.push_back(i);
      a.push_back(i == j ? 4.0f : 1.0f);
    }
  }
  const int ne = static_cast<int>(a.size());
  const int la = 4 * ne;
  a.resize(la);
  irn.resize(la);
  std::vector<int> jcn(la), work(5 * n + 4 * n), ip(n);
  const std::array<float, 4> cntl{0.4f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 0};
  std::array<int, 7> info{};
  HoldInt50A hold{};
  HoldReal50A real{};
  int np = -1;
  float rinfo = 0.0f, cpu = 0.0f;
  BlockAnalyseArrays arrays{la, a, irn, jcn, work};
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation((n / 64 + 1) * sizeof(std::uint64_t), [&] {
    ma50ag(n, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, zgdebg::debg, hold, real, "no", 0, cpu, status);
  });
  expect_allocation_failure(refusal, "MA50AG");
}

// A full block of order 37, factorised densely: the dense factorisation counts the interchanges done to each of
// its columns, 38 integers, a size that nothing else of the block factorisation asks for.
TEST_F(LuWorkMemory, TheBlockFactorisationReportsWorkMemoryItCannotHave) {
  constexpr int n = 37;
  std::vector<float> aa;
  std::vector<int> irna, iptra, ip, iq{0};
  for (int j = 1; j <= n; ++j) {
    iptra.push_back(static_cast<int>(aa.size()) + 1);
    for (int i = 1; i <= n; ++i) {
      irna.push_back(i);
      aa.push_back(i == j ? 2.0f * n : 1.0f / static_cast<float>(i + j));
    }
    ip.push_back(j);
  }
  const int ne = static_cast<int>(aa.size());
  const int lfact = 4 * ne;
  std::vector<float> fact(lfact), w(n);
  std::vector<int> irnf(lfact), iptrl(n), iptru(n), iw(7 * n);
  const std::array<float, 4> cntl{0.4f, 0.1f, 0.0f, 0.0f};
  const std::array<int, 7> icntl{0, 0, 0, 3, 32, 0, 0};
  std::array<int, 7> info{};
  float rinfo = 0.0f;
  HoldInt50B hold{};
  HoldReal50B real{};
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation((n + 1) * sizeof(int), [&] {
    ma50bg(n, n, ne, 1, aa, irna, iptra, cntl, icntl, ip, iq, 0, lfact, fact, irnf, iptrl, iptru, w, iw, info, rinfo,
           zgdebg::debg, hold, real, status);
  });
  expect_allocation_failure(refusal, "MA50BG");
}

// The published analyse gathers the columns of the entries given in a vector of LA integers; with LA = 1237 that
// is a size that nothing else of the analyse asks for.
TEST_F(LuWorkMemory, ThePublishedAnalyseReportsWorkMemoryItCannotHave) {
  constexpr int n = 3, la = 1237;
  std::vector<float> a(la);
  std::vector<int> irn(la), jcn{1, 2, 3, 1, 3};
  const std::vector<float> values{4.0f, 5.0f, 6.0f, 1.0f, 2.0f};
  const std::vector<int> rows{1, 2, 3, 3, 1};
  std::copy(values.begin(), values.end(), a.begin());
  std::copy(rows.begin(), rows.end(), irn.begin());
  Ma48Arrays lu(n);
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(la * sizeof(int), [&] {
    ma48a(n, n, static_cast<int>(values.size()), 1, la, a, irn, jcn, lu.keep, lu.cntl, lu.icntl, lu.iw, lu.info,
          lu.rinfo, zgdebg::debg, lu.stats1, lu.stats2, status);
  });
  expect_allocation_failure(refusal, "MA48A");
}

// The analyse of the step's own store gathers the entries by columns in vectors sized by the order: for a
// diagonal matrix of order 1237, room for one more integer than the order is a size that no other allocation of
// the call asks for before it.
TEST_F(LuWorkMemory, TheAnalyseOfTheStoreReportsWorkMemoryItCannotHave) {
  constexpr int n = 1237;
  Entries diagonal;
  for (int k = 1; k <= n; ++k) {
    diagonal.rows.push_back(k);
    diagonal.columns.push_back(k);
    diagonal.values.push_back(2.0f);
  }
  place_in_store(diagonal, 2 * n);
  Ma48Arrays lu(n);
  const ArithmeticCheck no_check = [](std::string_view, Status&) {};
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation((n + 1) * sizeof(int), [&] {
    ma48ag(n, n, n, 1, lu.keep, lu.cntl, lu.icntl, lu.iw, lu.info, lu.rinfo, zgdebg::debg, lu.stats1, lu.stats2,
           no_growth, no_check, status);
  });
  expect_allocation_failure(refusal, "MA48AG");
}

// The published refactorise moves the new values to their places in a vector of one float for each place: for a
// tridiagonal matrix of order 400 without duplicates, 1198 places, a size that nothing else of the call asks for.
TEST_F(LuWorkMemory, ThePublishedRefactoriseReportsWorkMemoryItCannotHave) {
  constexpr int n = 400;
  const Entries entries = tridiagonal(n);
  const int ne = entries.count();
  const int la = 4 * ne;
  std::vector<float> a(la);
  std::vector<int> irn(la), jcn(entries.columns);
  std::copy(entries.values.begin(), entries.values.end(), a.begin());
  std::copy(entries.rows.begin(), entries.rows.end(), irn.begin());
  Ma48Arrays lu(n);
  ma48a(n, n, ne, 1, la, a, irn, jcn, lu.keep, lu.cntl, lu.icntl, lu.iw, lu.info, lu.rinfo, zgdebg::debg, lu.stats1,
        lu.stats2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(lu.info[0], 0);
  std::copy(entries.values.begin(), entries.values.end(), a.begin());
  take_terminal();
  const std::size_t places_size = static_cast<std::size_t>(ne) * sizeof(float);
  const allocations::Refusal refusal = allocations::refuse_allocation(places_size, [&] {
    ma48b(n, n, ne, 1, la, a, irn, jcn, lu.keep, lu.cntl, lu.icntl, lu.w, lu.iw, lu.info, lu.rinfo, zgdebg::debg,
          status);
  });
  expect_allocation_failure(refusal, "MA48B");
}

// The scaling solves for the logarithms of the factors of the N rows and N columns in vectors of 2N doubles: for
// a tridiagonal matrix of order 37, 592 bytes, a size that nothing else of the scaling asks for. Either routine
// of the scaling (MC29A, or the Curtis-Reid scaling under debug flag 74) fails in order with its traces.
TEST_F(LuWorkMemory, TheScalingReportsWorkMemoryItCannotHave) {
  constexpr int n = 37;
  Entries entries = tridiagonal(n, [](int j) { return 4.0f * j; }, 0.5f);
  std::vector<float>& a = entries.values;
  std::vector<int>& irn = entries.rows;
  std::vector<int>& icn = entries.columns;
  const int nz = entries.count();
  std::vector<float> rscal(n), cscal(n), w(5 * n);
  const struct {
    bool curtis_reid;
    std::vector<std::string_view> traces;
  } cases[] = {{false, {"ZGSIM2"}}, {true, {"MC19AX", "ZGSIM2"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curtis_reid ? "Curtis-Reid" : "MC29A");
    status.clear();
    std::array<bool, 200> debg{};
    debg[73] = c.curtis_reid;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(2 * n * sizeof(double), [&] {
      zgsim2(debg, n, nz, {}, rscal, cscal, a, irn, icn, w, ArithmeticCheck{}, status);
    });
    for (const std::string_view trace : c.traces) expect_allocation_failure(refusal, trace);
  }
}

// The refactorise takes nothing from the heap but the lines of the listing that the units of its controls ask
// for: memory refused for one of them is the routine's allocation failure too.
TEST_F(LuWorkMemory, TheRefactoriseReportsMemoryForItsListingThatItCannotHave) {
  constexpr int n = 3;
  const Entries entries{{4.0f, 5.0f, 6.0f, 1.0f, 2.0f}, {1, 2, 3, 3, 1}, {1, 2, 3, 1, 3}};
  const int ne = entries.count();
  place_in_store(entries, 4 * ne);
  Ma48Arrays lu(n);
  ma48ag(n, n, ne, 1, lu.keep, lu.cntl, lu.icntl, lu.iw, lu.info, lu.rinfo, zgdebg::debg, lu.stats1, lu.stats2,
         no_growth, ArithmeticCheck{}, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(lu.info[0], 0);
  for (int k = 1; k <= ne; ++k) zgmnz::eqcoef(k) = entries.values[k - 1];
  lu.icntl[0] = lu.icntl[1] = open_unit("listing.txt", "new");
  lu.icntl[2] = 3;
  take_terminal();
  int job = 1;
  // The first line of the listing longer than a short text grows to 30 characters.
  const allocations::Refusal refusal = allocations::refuse_allocation(31, [&] {
    ma48bg(n, n, ne, job, std::span<const int>(zgmnz::eqcol.data(), static_cast<std::size_t>(ne)), lu.keep, lu.cntl,
           lu.icntl, lu.w, lu.iw, lu.info, lu.rinfo, zgdebg::debg, no_growth, status);
  });
  expect_allocation_failure(refusal, "MA48BG");
}

// The reader of the LU file checks that KEEP holds a permutation of the N rows with a mark for each of them: for
// a tridiagonal matrix of order 1236, 1237 bytes, a size that nothing else of the reader asks for.
TEST_F(LuWorkMemory, TheReaderOfTheLuFileReportsWorkMemoryItCannotHave) {
  constexpr int n = 1236;
  const Entries entries = tridiagonal(n);
  const int ne = entries.count();
  place_in_store(entries, 4 * ne);
  Ma48Arrays lu(n);
  std::vector<int>& keep = lu.keep;
  std::vector<float> rscal(n), cscal(n);
  ma48ag(n, n, ne, 1, keep, lu.cntl, lu.icntl, lu.iw, lu.info, lu.rinfo, zgdebg::debg, lu.stats1, lu.stats2,
         no_growth, ArithmeticCheck{}, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int k = 1; k <= ne; ++k) zgmnz::eqcoef(k) = entries.values[k - 1];
  int job = 1;
  ma48bg(n, n, ne, job, std::span<const int>(zgmnz::eqcol.data(), static_cast<std::size_t>(ne)), keep, lu.cntl,
         lu.icntl, lu.w, lu.iw, lu.info, lu.rinfo, zgdebg::debg, no_growth, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(lu.info[0], 0);
  {
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "new", "header", status));
    FixedText<2> write_type = "ha";
    qvflwt("wr", unit, write_type, status);
    qvbas1::programenvfilewritetype = "ha";
    const std::array<int, 2> idisp{0, lu.info[3]};
    fqwlu(unit, true, 0.1f, n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, keep, false, rscal, cscal,
          status);
    ASSERT_FALSE(status.failed()) << status.text();
    Status closing;
    close_and_free(unit, "keep", closing);
  }
  const QuietOpenings quiet;
  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
  std::array<int, 2> idisp{};
  bool luse48 = false, lscleq = false;
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(n + 1, [&] {
    fqrlu(unit, "all", n, idisp, zgmnz::eqcoef, zgmnz::eqcol, keep, luse48, zgmnz::eqrow, lscleq, rscal, cscal,
          ne, status);
  });
  expect_allocation_failure(refusal, "FQRLU");
  Status closing;
  close_and_free(unit, "keep", closing);
}

// The MA28 analyse sorts the entries by rows, finds the block triangular form and eliminates each block in
// work vectors of their own: memory refused for any of them is the failure of the routine that asked for it,
// with its report and the trace up through MA28AX. For a tridiagonal matrix of order 10 (28 entries) the row
// starts of the sort take 44 bytes, which ma28ax asks for first; the row index of the pattern by columns 120,
// which only mc23ax asks for; and the rows of the one block, ten vectors of entries, which only ma30ax asks
// for.
TEST_F(LuWorkMemory, TheMa28AnalyseReportsWorkMemoryItCannotHave) {
  constexpr int n = 10;
  const Entries entries = tridiagonal(n);
  const int nz = entries.count();
  const int licn = 8 * nz;
  std::vector<float> a(licn), w(n);
  std::vector<int> irn(licn), icn(licn), ikeep(5 * n), iw(8 * n);
  int iflag = 99;
  const auto analyse = [&] {
    bdma28();
    bdma30();
    bdmc19();
    bdmc23();
    std::ranges::copy(entries.values, a.begin());
    std::ranges::copy(entries.rows, irn.begin());
    std::ranges::copy(entries.columns, icn.begin());
    ma28ax(n, nz, a, licn, irn, licn, icn, 0.1f, ikeep, iw, w, iflag, status);
  };
  struct Case {
    std::size_t size;
    const char* routine;
  };
  for (const Case& c : {Case{(n + 1) * sizeof(int), "MA28AX"}, Case{(nz + 2) * sizeof(int), "MC23AX"},
                        Case{n * sizeof(std::vector<int>), "MA30AX"}}) {
    SCOPED_TRACE(c.routine);
    status.clear();
    take_terminal();
    expect_allocation_failure(allocations::refuse_allocation(c.size, analyse), c.routine);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA28AX)"));
  }
  // With the memory it needs the same analyse goes through.
  status.clear();
  analyse();
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(iflag, 0);
}

// The MA28 refactorise places the new values and eliminates again in work vectors of its own: memory refused
// for any of them is the failure of the routine that asked for it, with its report and the trace up through
// MA28BX. A tridiagonal matrix of order 10 has 28 entries and, as one block, no fill-in: the copy of the new
// values takes 112 bytes, the marks of the places filled 28, and the row starts of the elimination 44, which
// ma30bx asks for first.
TEST_F(LuWorkMemory, TheMa28RefactoriseReportsWorkMemoryItCannotHave) {
  constexpr int n = 10;
  const Entries entries = tridiagonal(n);
  const int nz = entries.count();
  const int licn = 8 * nz;
  std::vector<float> a(licn), w(n);
  std::vector<int> irn(licn), icn(licn), ikeep(5 * n), iw(8 * n);
  int iflag = 99;
  const auto analyse = [&] {
    bdma28();
    bdma30();
    bdmc19();
    bdmc23();
    std::ranges::copy(entries.values, a.begin());
    std::ranges::copy(entries.rows, irn.begin());
    std::ranges::copy(entries.columns, icn.begin());
    ma28ax(n, nz, a, licn, irn, licn, icn, 0.1f, ikeep, iw, w, iflag, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(iflag, 0);
    ASSERT_EQ(ma28g.idisp[0], 1);
    ASSERT_EQ(ma28g.idisp[1], nz);
    std::ranges::copy(entries.values, a.begin());
    take_terminal();
  };
  const auto refactorise = [&] {
    ma28bx(n, nz, a, licn, entries.rows, entries.columns, icn, ikeep, iw, w, iflag, status);
  };
  for (const std::size_t size : {nz * sizeof(float), static_cast<std::size_t>(nz)}) {
    SCOPED_TRACE(size);
    status.clear();
    analyse();
    expect_allocation_failure(allocations::refuse_allocation(size, refactorise), "MA28DX");
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: MA28BX)"));
  }
  status.clear();
  analyse();
  const std::span<const int> lenr(ikeep.data(), n), ip(ikeep.data() + n, n), lenrl(ikeep.data() + 3 * n, n);
  expect_allocation_failure(allocations::refuse_allocation((n + 1) * sizeof(int), [&] {
                              ma30bx(n, icn, a, licn, lenr, lenrl, ma28g.idisp, ip, w, iflag, status);
                            }),
                            "MA30BX");
  // With the memory it needs the same refactorise goes through.
  status.clear();
  analyse();
  refactorise();
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(iflag, 0);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The MA28 refactorise writes a message where it stops: a new value outside the range, above the diagonal
// blocks or outside the pattern of the factors (ma28dx), a pivot that has become zero (ma30bx), an analyse that
// dropped entries (ma28bx). Those messages are made on the heap. Every allocation of 1 to 512 bytes that such a
// refactorise makes is refused in turn: each refusal is the failure of the routine that was writing or working,
// "E-Insufficient memory" with its trace line once and the trace of MA28BX once, and nothing leaves the call.
TEST_F(LuWorkMemory, EveryAllocationOfARefactoriseThatStopsWithAMessageIsItsOwnFailure) {
  struct Case {
    const char* what;
    int n;
    Entries analysed, refactorised;
    bool dropped;
    std::vector<std::string> inner;  // the routines that may fail under MA28BX
  };
  Entries lower;  // [2 0; 1 3], two blocks of one row
  lower.rows = {1, 2, 2};
  lower.columns = {1, 2, 1};
  lower.values = {2.0f, 3.0f, 1.0f};
  const auto with = [](Entries entries, int row, int column, float value) {
    entries.rows.push_back(row);
    entries.columns.push_back(column);
    entries.values.push_back(value);
    return entries;
  };
  Entries zero_pivot = lower;
  zero_pivot.values[0] = 0.0f;
  const std::vector<Case> cases = {
      {"out of range", 2, lower, with(lower, 3, 2, 5.0f), false, {"MA28DX"}},
      {"above the blocks", 2, lower, with(lower, 1, 2, 5.0f), false, {"MA28DX"}},
      {"outside the pattern", 10, tridiagonal(10), with(tridiagonal(10), 1, 3, 5.0f), false, {"MA28DX"}},
      {"zero pivot", 2, lower, zero_pivot, false, {"MA28DX", "MA30BX"}},
      {"dropped entries", 2, lower, lower, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.n;
    const int licn = 8 * c.refactorised.count() + 8 * n;
    std::vector<float> a(licn), w(n);
    std::vector<int> irn(licn), icn(licn), ikeep(5 * n), iw(8 * n);
    int iflag = 99;
    const auto refactorise = [&](std::size_t refused) {
      status.clear();
      bdma28();
      bdma30();
      bdmc19();
      bdmc23();
      std::ranges::copy(c.analysed.values, a.begin());
      std::ranges::copy(c.analysed.rows, irn.begin());
      std::ranges::copy(c.analysed.columns, icn.begin());
      ma28ax(n, c.analysed.count(), a, licn, irn, licn, icn, 0.1f, ikeep, iw, w, iflag, status);
      EXPECT_EQ(iflag, 0);
      EXPECT_FALSE(status.failed()) << status.text();
      if (c.dropped) ma28h.ndrop = 1;  // as after an analyse that dropped a fill-in value
      std::ranges::copy(c.refactorised.values, a.begin());
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] {
        ma28bx(n, c.refactorised.count(), a, licn, c.refactorised.rows, c.refactorised.columns, icn, ikeep, iw,
               w, iflag, status);
      });
      return std::make_pair(refusal, take_terminal());
    };
    const auto [whole, written] = refactorise(0);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_LT(iflag, 0);
    ASSERT_FALSE(written.empty());
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const auto [refusal, said] = refactorise(size);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      // One routine below MA28BX, or MA28BX alone, each traced once.
      const std::vector<std::string> traced = traced_routines(said);
      ASSERT_EQ(traced.size(), c.inner.empty() ? 1u : 2u) << said;
      EXPECT_EQ(traced.back(), "MA28BX") << said;
      if (!c.inner.empty()) {
        EXPECT_THAT(c.inner, ::testing::Contains(traced.front())) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

// The MA28 analyse writes a message where it stops or goes on past an entry it mends: an order out of range,
// an entry out of range or a duplicate (ma28ax), a structurally singular matrix (mc23ax, then ma28ax), a
// numerically singular one (ma30ax, then ma28ax). Those messages are made on the heap. Every allocation of 1
// to 512 bytes that such an analyse makes is refused in turn: each refusal is the failure of the routine that
// was writing or working, "E-Insufficient memory" with its trace line once and the trace of MA28AX once, and
// nothing leaves the call.
TEST_F(LuWorkMemory, EveryAllocationOfAnAnalyseThatWritesAMessageIsItsOwnFailure) {
  struct Case {
    const char* what;
    int n;
    Entries entries;
    int iflag;
    std::vector<std::string> inner;  // the routines that may fail under MA28AX
  };
  const auto of = [](std::vector<int> rows, std::vector<int> columns, std::vector<float> values) {
    Entries entries;
    entries.rows = std::move(rows);
    entries.columns = std::move(columns);
    entries.values = std::move(values);
    return entries;
  };
  const std::vector<Case> cases = {
      {"order out of range", 0, of({1}, {1}, {2.0f}), -8, {}},
      {"entry out of range", 2, of({1, 2, 3}, {1, 2, 1}, {2.0f, 3.0f, 5.0f}), -12, {}},
      {"duplicate", 2, of({1, 2, 2, 2}, {1, 2, 1, 2}, {2.0f, 3.0f, 1.0f, 4.0f}), -14, {"MC23AX", "MA30AX"}},
      {"structurally singular", 3, of({1, 2, 3}, {1, 1, 1}, {2.0f, 3.0f, 4.0f}), -1, {"MC23AX"}},
      {"numerically singular",
       2,
       of({1, 1, 2, 2}, {1, 2, 1, 2}, {1.0f, 1.0f, 1.0f, 1.0f}),
       -2,
       {"MC23AX", "MA30AX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.n;
    const int licn = 8 * c.entries.count() + 8;
    std::vector<float> a(licn), w(std::max(n, 1));
    std::vector<int> irn(licn), icn(licn), ikeep(5 * std::max(n, 1)), iw(8 * std::max(n, 1));
    int iflag = 99;
    const auto analyse = [&](std::size_t refused) {
      status.clear();
      bdma28();
      bdma30();
      bdmc19();
      bdmc23();
      std::ranges::copy(c.entries.values, a.begin());
      std::ranges::copy(c.entries.rows, irn.begin());
      std::ranges::copy(c.entries.columns, icn.begin());
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] {
        ma28ax(n, c.entries.count(), a, licn, irn, licn, icn, 0.1f, ikeep, iw, w, iflag, status);
      });
      return std::make_pair(refusal, take_terminal());
    };
    const auto [whole, written] = analyse(0);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(iflag, c.iflag);
    ASSERT_FALSE(written.empty());
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const auto [refusal, said] = analyse(size);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      // One routine below MA28AX, or MA28AX alone, each traced once.
      const std::vector<std::string> traced = traced_routines(said);
      ASSERT_FALSE(traced.empty()) << said;
      ASSERT_LE(traced.size(), 2u) << said;
      EXPECT_EQ(traced.back(), "MA28AX") << said;
      if (traced.size() == 2) {
        EXPECT_THAT(c.inner, ::testing::Contains(traced.front())) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The comparison of two sparse matrices reports each difference in messages made on the heap. Every
// allocation of 1 to 512 bytes that it makes while it reports a different value and a missing entry is
// refused in turn: each refusal is its own allocation failure, "E-Insufficient memory" with its trace line
// once, and nothing leaves the call.
TEST_F(LuWorkMemory, EveryAllocationOfTheMatrixComparisonIsItsOwnFailure) {
  // Column 1: rows 1, 2; column 2: row 2. Matrix 2 differs in the value of its entry in row 2 of column 1.
  const std::vector<float> values1{1.0f, 2.0f, 3.0f}, values2{1.0f, 2.5f, 3.0f};
  const std::vector<int> rows{1, 2, 2}, starts{1, 3};
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { zgcsp(2, 3, values1, rows, starts, 3, values2, rows, starts, status); });
    const std::string said = terminal();
    EXPECT_FALSE(refusal.thrown) << said;
    if (!refusal.used) {
      EXPECT_EQ(status.text(), "E-Matrices not equal") << said;
      continue;
    }
    if (status.text() != "E-Insufficient memory") continue;  // refused in the notice of the internal error
    ++refused;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCSP)"), 1) << said;
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
  }
  EXPECT_GT(refused, 0);
}

// The restore of the left-hand side reports an entry that no column covers with a message made on the heap.
// Every allocation of 1 to 512 bytes that such a restore makes is refused in turn: each refusal is the
// restore's own failure, with its trace line once, and nothing leaves the call.
TEST_F(LuWorkMemory, EveryAllocationOfARestoreThatFindsAnUncoveredEntryIsItsOwnFailure) {
  // A matrix of order 3: rows 1, 2, 3 at permuted positions 2, 3, 1, permuted columns 1, 2, 3 the columns 3,
  // 1, 2; the pointers of the diagonal blocks and of the others leave the fifth of the five entries out.
  const auto restore = [&](std::size_t refused) {
    status.clear();
    std::vector<int> keep = {2, 3, 1, 3, 1, 2, 0, 0, 0, 0, 0, 0, 1, 3, 4, 5, 5, 5, 5, 5};
    std::vector<int> rows = {1, 2, 2, 3, 1, 0, 0, 0, 0, 0};
    std::vector<int> columns(5, 7);
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(refused, [&] { zgolhs(5, 3, rows, columns, keep, status); });
    return std::make_pair(refusal, take_terminal());
  };
  const auto [whole, written] = restore(0);
  ASSERT_EQ(status.text(), "E-EQCOL problem");
  ASSERT_THAT(written, HasSubstr(" (EQCOL(5) is not positive.)"));
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    const auto [refusal, said] = restore(size);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << said;
    EXPECT_TRUE(status.failed()) << said;
    // The message, or the notice, when it is refused before the restore has set its own reason.
    if (status.text() != "E-EQCOL problem") {
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
    }
    EXPECT_EQ(traced_routines(said), std::vector<std::string>{"ZGOLHS"}) << said;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
