#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "frame/common/fqnznx.h"
#include "frame/common/zgmnz.h"
#include "solve/internal/integer_sizes.h"
#include "solve/solve.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Sizes = std::tuple<int, int, int, int, int>;  // mmnz, mmnz1, mmnz2, mmnz48, minmmnz

Sizes sizes() { return {zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2, zgmnz::mmnz48, zgmnz::minmmnz}; }

class LhsStore : public RunTest {};

TEST_F(LhsStore, HeadroomIsTheMidpointOfTheFirstProbeThatFits) {
  zgmnz::allmnz2("p", 10, 10, 10, status);
  fqnznx.mnznox = true;
  zgmnz::allmnz2("e", 1000, 1000, 1000, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(fqnznx.mnznox);  // as its line "MNZNOX is FALSE" says
  EXPECT_EQ(sizes(), Sizes(1100, 1100, 1100, 1100, 1100));
  EXPECT_EQ(zgmnz::eqrow.size(), 1100);
  EXPECT_EQ(zgmnz::eqcol.size(), 1100);
  EXPECT_EQ(zgmnz::eqcoef.size(), 1100);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(R"((ALLMNZ2 - ACTION="e", N1=1000, N2=1000, N3=1000, MNZNOX is FALSE))"));
  EXPECT_THAT(output, HasSubstr("ALLMNZ2. Trying MMNZ=1200, MMNZ1=1200, MMNZ2=1200"));
  EXPECT_THAT(output, HasSubstr("ALLMNZ2. Trying (to be used) MMNZ=1100, MMNZ1=1100, MMNZ2=1100"));
  EXPECT_THAT(output, HasSubstr("(Reallocated MMNZ=1100, MMNZ1=1100, MMNZ2=1100)"));
  EXPECT_TRUE(std::ranges::all_of(zgmnz::eqcoef, [](float value) { return value == -246.123f; }));
}

// Under a limit of 256 MiB more than the process maps: 12 bytes an entry, so 22.4 million entries do not fit.
TEST_F(LhsStore, ProbesThatDoNotFitOrOverflowAreTriedNoFurther) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  const struct {
    int wanted;
    std::string status;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
    int mmnz;
  } cases[] = {
      // 1.2 x N does not fit, 1.1 x N does: the store ends at 1.05 x N.
      {19500000,
       "",
       {"ALLMNZ2. Trying MMNZ=23400000, MMNZ1=23400000, MMNZ2=23400000", "(ALLMNZ2 - TRY 1 did not work)",
        "ALLMNZ2. Trying MMNZ=21450000, MMNZ1=21450000, MMNZ2=21450000",
        "ALLMNZ2. Trying (to be used) MMNZ=20475000, MMNZ1=20475000, MMNZ2=20475000",
        "(Reallocated MMNZ=20475000, MMNZ1=20475000, MMNZ2=20475000)"},
       {"TRY 2"},
       20475000},
      // 1.2 x N overflows and is passed over without a word; nothing else fits either.
      {1900000000,
       "E-Insufficient memory",
       {"ALLMNZ2. Trying MMNZ=2090000000, MMNZ1=2090000000, MMNZ2=2090000000", "(ALLMNZ2 - TRY 2 did not work)",
        "(ALLMNZ2 - TRY 3 did not work)", "ALLMNZ2. Trying MMNZ=1900000000, MMNZ1=1900000000, MMNZ2=1900000000",
        "Unable to allocate sufficient memory.", "(ERROR RETURN FROM ROUTINE: ALLMNZ2)"},
       {"TRY 1", "MMNZ=2280000000", "(to be used)", "Reallocated"},
       0},
  };
  for (const auto& each : cases) {
    status.clear();
    zgmnz::reset();
    zgmnz::allmnz2("p", 1, 1, 1, status);
    take_terminal();
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      zgmnz::allmnz2("e", each.wanted, each.wanted, each.wanted, status);
    }
    const std::string output = take_terminal();
    EXPECT_EQ(status.failed() ? status.text() : "", each.status) << each.wanted;
    for (const std::string& line : each.shown) EXPECT_THAT(output, HasSubstr(line)) << each.wanted;
    for (const std::string& text : each.not_shown) EXPECT_THAT(output, Not(HasSubstr(text))) << each.wanted;
    EXPECT_FALSE(qvbas1::intarithproblem) << each.wanted;
    if (each.status.empty()) {
      EXPECT_EQ(sizes(), Sizes(each.mmnz, each.mmnz, each.mmnz, each.mmnz, each.mmnz));
      EXPECT_EQ(zgmnz::eqcoef.size(), each.mmnz);
    }
  }
  zgmnz::reset();
}

// A line of the tries that cannot be written ends the call there: nothing more is allocated, and the one trace
// line is that of the allocation of the store.
TEST_F(LhsStore, ALineOfTheTriesThatCannotBeWrittenEndsTheCallThere) {
  const struct {
    const char* action;
    std::string line;
  } cases[] = {
      {"p", "ALLMNZ2. Trying MMNZ=1000, MMNZ1=1000, MMNZ2=1000"},
      {"e", "ALLMNZ2. Trying MMNZ=1200, MMNZ1=1200, MMNZ2=1200"},
      {"e", "ALLMNZ2. Trying (to be used) MMNZ=1100, MMNZ1=1100, MMNZ2=1100"},
  };
  for (const auto& each : cases) {
    // "d" and "e" give back a store that is there.
    const auto store_before = [&] {
      if (std::string_view(each.action) != "p") zgmnz::allmnz2("p", 10, 10, 10, status);
    };
    store_before();
    const std::int64_t room =
        room_halfway_into(each.line, [&] { zgmnz::allmnz2(each.action, 1000, 1000, 1000, status); }, status);
    ASSERT_GE(room, 0) << each.line;
    reset_all_state();
    store_before();
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      zgmnz::allmnz2(each.action, 1000, 1000, 1000, status);
    }
    const std::string shown = take_terminal();
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW") << each.line;
    EXPECT_FALSE(zgmnz::eqrow.allocated() || zgmnz::eqcol.allocated() || zgmnz::eqcoef.allocated()) << each.line;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ALLMNZ2)"), 1) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Reallocated"))) << shown;
    reset_all_state();
    status.clear();
  }
}

TEST_F(LhsStore, ExactSizesAndTheSmallestAsCapacity) {
  zgmnz::allmnz("p", 10, 20, status);
  EXPECT_EQ(sizes(), Sizes(10, 20, 20, 10, 10));
  EXPECT_THAT(terminal(), Not(HasSubstr("Reallocated")));
  zgmnz::allmnz2("d", 1, 1, 1, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(sizes(), Sizes(1, 1, 1, 1, 1));
  EXPECT_THAT(terminal(), HasSubstr("(Reallocated MMNZ=1, MMNZ1=1, MMNZ2=1)"));
  zgmnz::allmnz2("d", 7, 9, 5, status);
  EXPECT_EQ(sizes(), Sizes(7, 9, 5, 7, 5));
}

TEST_F(LhsStore, RefusedCallsLeaveTheStoreAsItWas) {
  zgmnz::allmnz2("p", 4, 4, 4, status);
  zgmnz::eqrow(1) = 17;
  for (const auto& [action, n1, n2] : {std::tuple("q", 1, 1), std::tuple("p", 4, 4)}) {
    status.clear();
    zgmnz::allmnz2(action, n1, n2, 4, status);
    EXPECT_TRUE(status.failed()) << action;
    EXPECT_EQ(sizes(), Sizes(4, 4, 4, 4, 4));
    EXPECT_EQ(zgmnz::eqrow(1), 17) << action;
  }
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ALLMNZ2)"));
  status.clear();
  zgmnz::allmnz2("p", 5, 4, 4, RunTest::status);
  EXPECT_EQ(status.text(), "E-MMNZ/MMNZ1 problem");
}

// A new size of eqrow above that of eqcoef is found after the store was given back.
TEST_F(LhsStore, SizesOutOfOrderAreRefusedAfterTheRelease) {
  for (const char* action : {"d", "e"}) {
    status.clear();
    zgmnz::allmnz2("p", 4, 4, 4, status);
    zgmnz::allmnz2(action, 5, 4, 4, status);
    EXPECT_EQ(status.text(), "E-MMNZ/MMNZ1 problem") << action;
    EXPECT_FALSE(zgmnz::eqrow.allocated() || zgmnz::eqcol.allocated() || zgmnz::eqcoef.allocated()) << action;
  }
}

TEST_F(LhsStore, ReleasingAStoreThatIsNotThereFails) {
  zgmnz::allmnz2("d", 3, 3, 3, status);
  EXPECT_TRUE(status.failed());
  EXPECT_FALSE(zgmnz::eqrow.allocated());
}

TEST_F(LhsStore, RealIntegerOperations) {
  qvbas1::intarithproblem = false;
  EXPECT_EQ(qvrintop('+', 0.5f, 7, status), 7);
  EXPECT_EQ(qvrintop('-', 2.0f, 5, status), -3);
  EXPECT_EQ(qvrintop('*', 1.1f, 1000, status), 1100);
  EXPECT_EQ(qvrintop('^', 2.0f, 10, status), 1024);
  EXPECT_FALSE(qvbas1::intarithproblem);
  EXPECT_EQ(qvrintop('*', 1.2f, 2000000000, status), 1);
  EXPECT_TRUE(qvbas1::intarithproblem);
  EXPECT_EQ(qvrintop('+', 1.0f, 1, status), 1);  // the flag stays up until the caller clears it
  qvbas1::intarithproblem = false;
  EXPECT_EQ(qvrintop('-', -2147483648.0f, 0, status), 1);
  EXPECT_TRUE(qvbas1::intarithproblem);
  qvbas1::intarithproblem = false;
  qvrintop('/', 1.0f, 1, status);
  EXPECT_THAT(status.text(), "E-Unexpected OpType: /");
}

// Whatever a run set them to, the reset that starts a run gives the store's settings their first values.
TEST_F(LhsStore, TheSettingsOfTheStoreStartAtTheirDefaults) {
  qvbas1::increasemmnzratema48 = "slow";
  qvbas1::compressma48a = "yes";
  qvbas1::zgmnzworkfile = "run.w5k";
  qvbas1::intarithproblem = true;
  fqnznx.mnznox = true;
  reset_all_state();
  EXPECT_EQ(qvbas1::increasemmnzratema48, "veryfast");
  EXPECT_EQ(qvbas1::compressma48a, "no");
  EXPECT_EQ(qvbas1::zgmnzworkfile, "qvxxx.w5k");
  EXPECT_FALSE(qvbas1::intarithproblem);
  EXPECT_FALSE(fqnznx.mnznox);
}

// The lines the allocator writes are texts made as they are written: a lack of memory for one of them is the
// allocator's own allocation failure, reported and traced once, with no exception out of it, for each action
// (a backsolve gives the store back through "d" as the run ends). Each allocation of 1 to 512 bytes is refused
// in turn.
TEST_F(LhsStore, EveryAllocationOfItsLinesIsItsOwnFailure) {
  for (const char* action : {"p", "d", "e"}) {
    SCOPED_TRACE(action);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      if (std::string_view(action) != "p") zgmnz::allmnz2("p", 10, 10, 10, status);
      ASSERT_FALSE(status.failed()) << status.text();
      (void)take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { zgmnz::allmnz2(action, 1000, 1000, 1000, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ALLMNZ2)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
  reset_all_state();
  status.clear();
}

}  // namespace
}  // namespace yarv::test
