#include <functional>
#include <numeric>

#include "frame/common/zgmnz.h"
#include "frame/unit_pool.h"
#include "solve/internal/store_growth.h"
#include "solve/solve.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class StoreGrowth : public RunTest {
 protected:
  void fill_store(int rows, int coefficients, int columns) {
    zgmnz::eqrow.release();
    zgmnz::eqcoef.release();
    zgmnz::eqcol.release();
    zgmnz::allmnz2("p", rows, coefficients, columns, status);
    std::iota(zgmnz::eqrow.begin(), zgmnz::eqrow.end(), 1);
    std::iota(zgmnz::eqcol.begin(), zgmnz::eqcol.end(), 1001);
    for (int k = 1; k <= coefficients; ++k) zgmnz::eqcoef(k) = 0.5f * k;
    take_terminal();
  }
  void expect_contents_kept(int rows, int coefficients, int columns) {
    for (int k = 1; k <= rows; ++k) ASSERT_EQ(zgmnz::eqrow(k), k);
    for (int k = 1; k <= columns; ++k) ASSERT_EQ(zgmnz::eqcol(k), 1000 + k);
    for (int k = 1; k <= coefficients; ++k) ASSERT_EQ(zgmnz::eqcoef(k), 0.5f * k);
  }
  bool compress_on = true;
};

TEST_F(StoreGrowth, OnlyTheArraysBelowTheBaseGrowAndKeepTheirContents) {
  qvbas1::increasemmnzratema48 = "medium";
  fill_store(100, 150, 90);
  zgmnz::zgsvramnz("ma48bg", zgmnz::Grow::coefficients_and_rows, true, 120, compress_on, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(compress_on);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2, zgmnz::minmmnz), std::tuple(132, 150, 90, 90));
  expect_contents_kept(100, 150, 90);
  EXPECT_EQ(zgmnz::numnwalnz, 1);
  const std::string output = take_terminal();
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying MMNZ=144, MMNZ1=150.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying (to be used) MMNZ=132, MMNZ1=150.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Reallocated MMNZ=132, MMNZ1=150.]"));
  EXPECT_TRUE(list_directory().empty());  // the work file is gone

  // All three: the column array is below the base as well; new coefficients carry the marker.
  fill_store(100, 100, 90);
  zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, 120, compress_on, status);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(132, 132, 132));
  expect_contents_kept(100, 100, 90);
  EXPECT_EQ(zgmnz::eqcoef(101), -123.123f);
}

TEST_F(StoreGrowth, ExactGrowthWithoutTheRate) {
  fill_store(10, 10, 10);
  zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(25, 25, 25));
  expect_contents_kept(10, 10, 10);

}

TEST_F(StoreGrowth, CompressionInsteadOfGrowthForTheAnalysis) {
  fill_store(10, 10, 10);
  zgmnz::numnwalnz = 4;
  zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 20, compress_on, status);
  EXPECT_TRUE(compress_on);
  EXPECT_EQ(qvbas1::compressma48a, "yes");
  EXPECT_EQ(zgmnz::mmnz, 10);
  EXPECT_THAT(take_terminal(), HasSubstr("Have increased MMNZ etc a few times before"));
  // Once compression is on, the analysis grows the arrays like everyone else.
  zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 20, compress_on, status);
  EXPECT_FALSE(compress_on);
  EXPECT_GE(zgmnz::minmmnz, 20);
}

TEST_F(StoreGrowth, RefusedRequests) {
  fill_store(10, 10, 10);
  for (const std::int64_t new_min : {0, 10}) {
    status.clear();
    zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, new_min, compress_on, status);
    EXPECT_TRUE(status.failed());
  }
  EXPECT_EQ(status.text(), "E-NewMinValue not bigger than TESTVAL");
  expect_contents_kept(10, 10, 10);
}

TEST_F(StoreGrowth, ShorteningTheColumnArrayKeepsItsFirstEntries) {
  fill_store(10, 10, 10);
  zgmnz::zgsvraeqcol(6, status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(std::tuple(zgmnz::mmnz2, zgmnz::minmmnz), std::tuple(6, 6));
  expect_contents_kept(10, 10, 6);
  EXPECT_THAT(terminal(), HasSubstr("[ZGSVRAEQCOL. Reallocating MMNZ2 from 10 down to 6.]"));
  for (const std::int64_t refused : {7, -1}) {
    SCOPED_TRACE(refused);
    status.clear();
    zgmnz::zgsvraeqcol(refused, status);
    EXPECT_EQ(status.text(), "E-NewValue,DimOrig problem");
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSVRAEQCOL)"));
    EXPECT_EQ(zgmnz::mmnz2, 6);
    expect_contents_kept(10, 10, 6);
  }
}

// The work file's opening is echoed as any other file's, when the run echoes file openings.
TEST_F(StoreGrowth, TheOpeningOfTheWorkFileIsEchoedWhenOpeningsAre) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    qvsefo(echo);
    fill_store(10, 10, 10);
    zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgmnz::zgsvraeqcol(20, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(occurrences(take_terminal(), "(Opened new binary file 'qvxxx.w5k'.)"), echo ? 2 : 0);
    EXPECT_EQ(qvefo(), echo);
  }
}


// Arrays longer than one record of the work file come back whole; the column array shortened to its own
// length is still rewritten, and says so.
TEST_F(StoreGrowth, LongArraysAndAnUnchangedLengthComeBackWhole) {
  fill_store(20000, 20000, 20000);
  zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 20001, compress_on, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(20001, 20001, 20001));
  expect_contents_kept(20000, 20000, 20000);
  EXPECT_EQ(zgmnz::eqcoef(20001), -123.123f);
  take_terminal();
  zgmnz::zgsvraeqcol(20001, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgmnz::mmnz2, 20001);
  expect_contents_kept(20000, 20000, 20000);
  EXPECT_THAT(take_terminal(), HasSubstr("[ZGSVRAEQCOL. Reallocating MMNZ2 from 20001 down to 20001.]"));
  EXPECT_TRUE(list_directory().empty());
}

// Where the work file cannot be created, the call ends there: nothing is given back, no other name is tried.
TEST_F(StoreGrowth, AWorkFileThatCannotBeCreatedEndsTheCall) {
  qvbas1::zgmnzworkfile = "missing/run.w5k";
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"ZGSVRAMNZ", [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); }},
      {"ZGSVRAEQCOL", [&] { zgmnz::zgsvraeqcol(6, status); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    status.clear();
    fill_store(10, 10, 10);
    call();
    EXPECT_EQ(status.text(), "E-Unable to open work file");
    const std::string output = take_terminal();
    EXPECT_EQ(occurrences(output, "UNABLE TO CREATE NEW FILE 'missing/run.w5k'"), 1);
    EXPECT_EQ(occurrences(output, "UNABLE TO CREATE NEW FILE"), 1);
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: " + name + ")"));
    EXPECT_THAT(output, Not(HasSubstr("Opened new")));
    EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(10, 10, 10));
    expect_contents_kept(10, 10, 10);
    EXPECT_TRUE(list_directory().empty());
  }
}

// With no unit left for the work file the call ends before anything moves. The enlargement asks the pool for a
// unit with its description; the shortening asks through qvunit, whose trace line follows the pool's.
TEST_F(StoreGrowth, NoUnitLeftForTheWorkFileEndsTheCall) {
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string traces;
  };
  const std::vector<Case> cases = {
      {"ZGSVRAMNZ", [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); },
       "(ERROR RETURN FROM ROUTINE: QVUNI2)\n   (E - No unit numbers left)\n"
       "   (ERROR RETURN FROM ROUTINE: ZGSVRAMNZ)"},
      {"ZGSVRAEQCOL", [&] { zgmnz::zgsvraeqcol(6, status); },
       "(ERROR RETURN FROM ROUTINE: QVUNI2)\n   (E - No unit numbers left)\n"
       "   (ERROR RETURN FROM ROUTINE: QVUNIT)\n   (ERROR RETURN FROM ROUTINE: ZGSVRAEQCOL)"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    status.clear();
    fill_store(10, 10, 10);
    std::vector<int> taken;
    for (int unit = new_unit("", status); !status.failed(); unit = new_unit("", status)) taken.push_back(unit);
    status.clear();
    take_terminal();
    each.call();
    EXPECT_EQ(status.text(), "E - No unit numbers left");
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr(each.traces));
    EXPECT_THAT(output, Not(HasSubstr("MMNZ")));
    EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(10, 10, 10));
    expect_contents_kept(10, 10, 10);
    EXPECT_TRUE(list_directory().empty());
    Status own;
    for (int unit : taken) free_unit(unit, own);
    EXPECT_FALSE(own.failed()) << own.text();
  }
}

// An array to be given back that is not there is a fault of the program: the call ends with the report, its
// work file removed.
TEST_F(StoreGrowth, AnArrayThatIsNotThereWhenItIsGivenBackEndsTheCall) {
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"ZGSVRAMNZ", [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); }},
      {"ZGSVRAEQCOL", [&] { zgmnz::zgsvraeqcol(0, status); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    status.clear();
    fill_store(10, 10, 10);
    zgmnz::eqcol.release();
    call();
    EXPECT_EQ(status.text(), "E-Trying to deallocate something not allocated");
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("Trying to deallocate something not allocated."));
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: " + name + ")"));
    EXPECT_THAT(output, Not(HasSubstr("MMNZ")));
    EXPECT_TRUE(list_directory().empty());
  }
}

// The list of the arrays to be given back is a little memory of its own: without it the call fails as it would
// without memory for the arrays, with its report and its trace, not by an exception out of it, and before any
// array has been given back. The list of the enlargement grows with each array saved, to room for 1, 2 and 4.
TEST_F(StoreGrowth, WithoutMemoryForTheListOfItsArraysTheCallReportsItsOwnFailure) {
  const struct {
    std::string_view trace;
    std::size_t arrays;
    std::function<void()> call;
  } cases[] = {
      {"ZGSVRAMNZ", 1, [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); }},
      {"ZGSVRAMNZ", 2, [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); }},
      {"ZGSVRAMNZ", 4, [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, 25, compress_on, status); }},
      {"ZGSVRAMNZ", 2,
       [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::coefficients_and_rows, false, 25, compress_on, status); }},
      {"ZGSVRAEQCOL", 1, [&] { zgmnz::zgsvraeqcol(6, status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.trace, " ", std::to_string(c.arrays)));
    status.clear();
    fill_store(10, 10, 10);
    const allocations::Refusal refusal = allocations::refuse_allocation(c.arrays * sizeof(GroupMember), c.call);
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(output, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")));
    EXPECT_THAT(output, Not(HasSubstr("MMNZ")));
    EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(10, 10, 10));
    expect_contents_kept(10, 10, 10);
    EXPECT_TRUE(list_directory().empty());
  }
}

// The factors of the tries take no memory of their own: a refusal of the size that a list of the three probes
// would take (and of the four tries) leaves the growth by each rate as it is, and nothing comes out of the call.
TEST_F(StoreGrowth, TheFactorsOfTheTriesTakeNoMemory) {
  for (const std::string rate : {"medium", "fast", "veryfast"}) {
    for (const std::size_t refused : {3 * sizeof(float), 6 * sizeof(float)}) {
      SCOPED_TRACE(rate + " " + std::to_string(refused));
      status.clear();
      qvbas1::increasemmnzratema48 = rate;
      fill_store(100, 100, 90);
      const allocations::Refusal refusal = allocations::refuse_allocation(
          refused, [&] { zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, 120, compress_on, status); });
      EXPECT_FALSE(refusal.thrown);
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_GT(zgmnz::minmmnz, 120);
      expect_contents_kept(100, 100, 90);
    }
  }
}

// Memory refused anywhere in a call (for a message, the work file's name or one of its records) is the call's own
// allocation failure, reported and traced by it, and the work file is gone: in the growth by the rate and exact
// growth, in compression switched on instead, and in the shortening of the column array.
TEST_F(StoreGrowth, MemoryRefusedAnywhereInTheCallIsItsOwnFailure) {
  const struct {
    std::string_view what;
    std::string_view trace;
    int enlargements_before;
    std::function<void()> call;
  } cases[] = {
      {"by the rate", "ZGSVRAMNZ", 0,
       [&] { zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, 120, compress_on, status); }},
      {"exactly", "ZGSVRAMNZ", 0,
       [&] { zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::coefficients_and_rows, false, 120, compress_on, status); }},
      {"compression instead", "ZGSVRAMNZ", 4,
       [&] { zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 120, compress_on, status); }},
      {"shortening", "ZGSVRAEQCOL", 0, [&] { zgmnz::zgsvraeqcol(50, status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      qvbas1::increasemmnzratema48 = "medium";
      qvbas1::compressma48a = "no";
      zgmnz::numnwalnz = c.enlargements_before;
      fill_store(100, 100, 90);
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(list_directory().empty()) << shown;
      if (!status.failed()) continue;  // a refused try, and a smaller one did
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), c.trace) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// Arrays large enough to be mapped grow where they lie: the same tries, lengths, counts and messages as through
// the work file, the contents kept, new coefficients marked and new rows and columns zero, and no work file.
// Shortening the column array keeps it where it lies too.
TEST_F(StoreGrowth, MappedArraysGrowWithoutTheWorkFile) {
  constexpr int kLong = 2500000;  // 10 MB an array
  qvbas1::increasemmnzratema48 = "medium";
  qvsefo(true);
  fill_store(kLong, kLong, kLong);
  ASSERT_TRUE(zgmnz::eqrow.mapped() && zgmnz::eqcoef.mapped() && zgmnz::eqcol.mapped());
  zgmnz::zgsvramnz("ma48ag", zgmnz::Grow::all, true, 3000000, compress_on, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(compress_on);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2, zgmnz::minmmnz),
            std::tuple(3300000, 3300000, 3300000, 3300000));
  expect_contents_kept(kLong, kLong, kLong);
  for (const int k : {kLong + 1, 3300000}) {
    EXPECT_EQ(zgmnz::eqcoef(k), -123.123f);
    EXPECT_EQ(std::pair(zgmnz::eqrow(k), zgmnz::eqcol(k)), std::pair(0, 0));
  }
  EXPECT_EQ(zgmnz::numnwalnz, 1);
  EXPECT_EQ(zgmnz::numtry1fails, 0);
  std::string output = take_terminal();
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying MMNZ=3600000, MMNZ1=3600000, MMNZ2=3600000.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Trying (to be used) MMNZ=3300000, MMNZ1=3300000, MMNZ2=3300000.]"));
  EXPECT_THAT(output, HasSubstr("[ZGSVRAMNZ. Reallocated MMNZ=3300000, MMNZ1=3300000, MMNZ2=3300000.]"));
  EXPECT_THAT(output, Not(HasSubstr("Opened new")));

  zgmnz::zgsvraeqcol(kLong + 7, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::tuple(zgmnz::mmnz2, zgmnz::minmmnz), std::tuple(kLong + 7, kLong + 7));
  EXPECT_EQ(zgmnz::eqcol.size(), kLong + 7);
  EXPECT_EQ(zgmnz::eqcol(kLong), 1000 + kLong);
  output = take_terminal();
  EXPECT_THAT(output, HasSubstr("[ZGSVRAEQCOL. Reallocating MMNZ2 from 3300000 down to 2500007.]"));
  EXPECT_THAT(output, Not(HasSubstr("Opened new")));
  EXPECT_TRUE(list_directory().empty());
}

// No try fits: the analysis goes on with its arrays as they were and compression on, any other caller stops.
// Mapped arrays that cannot grow where they lie go through the work file and end the same way.
TEST_F(StoreGrowth, WhenNoTryFitsOnlyTheAnalysisGoesOn) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  constexpr int kHuge = 1 << 28;  // a GiB of values, more than the limit leaves
  qvbas1::increasemmnzratema48 = "medium";
  const std::vector<std::pair<int, std::string>> cases = {
      {10, "ma48ag"}, {10, "ZGSIM3"}, {2500000, "ma48ag"}, {2500000, "ZGSIM3"}};
  for (const auto& [length, caller] : cases) {
    SCOPED_TRACE(caller + " " + std::to_string(length));
    const bool analysis = caller == "ma48ag";
    status.clear();
    fill_store(length, length, length);
    qvbas1::compressma48a = "no";
    zgmnz::numnwalnz = zgmnz::numtry1fails = zgmnz::numtry2fails = zgmnz::numtry3fails = 0;
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      zgmnz::zgsvramnz(caller, zgmnz::Grow::all, true, kHuge, compress_on, status);
    }
    const std::string output = take_terminal();
    EXPECT_EQ(status.text(), analysis ? "" : "E-Insufficient memory");
    EXPECT_EQ(compress_on, analysis);
    EXPECT_EQ(qvbas1::compressma48a, analysis ? "yes" : "no");
    EXPECT_EQ(zgmnz::numnwalnz, 0);
    EXPECT_THAT(output, HasSubstr("(ZGSVRAMNZ - TRY 1 did not work)"));
    EXPECT_EQ(occurrences(output, "INFORMATION. Could not increase MMNZ etc because\n      of insufficient memory."),
              analysis ? 1 : 0);
    EXPECT_TRUE(list_directory().empty());
    if (analysis) {
      EXPECT_THAT(output, HasSubstr(concat("[ZGSVRAMNZ. Reallocated MMNZ=", std::to_string(length), ", MMNZ1=",
                                           std::to_string(length), ", MMNZ2=", std::to_string(length), ".]")));
      EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(length, length, length));
      expect_contents_kept(length, length, length);
    } else {
      EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSVRAMNZ)"));
    }
  }
#endif
}


// Near the largest integer the rate is lowered for the rest of the run, once, with the reason; "slow" asks for
// exactly the minimum.
TEST_F(StoreGrowth, TheRateIsLoweredNearTheLargestInteger) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  struct Case {
    std::string rate;
    int new_min;
    std::string lowered;
    std::string first_try;
  };
  // 0.98 of the largest integer is about 2104533975: 1.3 x 1700000000 passes it, 1.2 x 1700000000 does not.
  const std::vector<Case> cases = {
      {"veryfast", 1700000000, "medium", "Trying MMNZ=2040000128,"},
      {"fast", 1700000000, "medium", "Trying MMNZ=2040000128,"},
      {"medium", 1800000000, "slow", "Trying MMNZ=1800000000,"},
      {"veryfast", 1800000000, "slow", "Trying MMNZ=1800000000,"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.rate + " " + std::to_string(each.new_min));
    qvbas1::increasemmnzratema48 = each.rate;
    std::string output;
    for (int call = 1; call <= 2; ++call) {
      status.clear();
      fill_store(10, 10, 10);
      {
        const AddressSpaceLimit limit;
        ASSERT_TRUE(limit.set());
        zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, each.new_min, compress_on, status);
      }
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(qvbas1::increasemmnzratema48, each.lowered);
      output = take_terminal();
      EXPECT_EQ(occurrences(output, "Are setting INCREASE_MMNZ"), call == 1 ? 1 : 0) << output;
      EXPECT_EQ(occurrences(output, concat("to \"", each.lowered, "\" since new minimum value ",
                                           std::to_string(each.new_min), " for MMNZ\n")),
                call == 1 ? 1 : 0);
      EXPECT_EQ(occurrences(output, "is close to the largest value 2147483647 allowed."), call == 1 ? 1 : 0);
      EXPECT_EQ(occurrences(output, "[TopicID:qvd5.5.2.2]"), call == 1 ? 1 : 0);
      EXPECT_THAT(output, HasSubstr(each.first_try));
      if (each.lowered == "slow") {
        EXPECT_EQ(occurrences(output, "Trying MMNZ="), 1);
      }
    }
  }
#endif
}

}  // namespace
}  // namespace yarv::test
