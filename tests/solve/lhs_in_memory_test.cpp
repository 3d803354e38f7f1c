#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_in_memory.h"
#include "statements/statements.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Entry = std::tuple<float, int, int>;

class LhsInMemory : public RunTest {
 protected:
  LhsInMemory() {
    zgmnz::allmnz2("p", 100, 100, 100, status);
    e2wk.unit = open_unit("store.e2k", "new", "unformatted");
    e2wk.open = true;
    take_terminal();
  }

  // Entry k is (k, row k, column 1000 + k), put through the entry writer.
  void add_entries(int count) {
    zgmnz::eqnz = 0;
    BlockCounts counts;
    ShockEntryFile shock_file;
    for (int k = 1; k <= count; ++k) {
      const float value = static_cast<float>(k);
      const int column = 1000 + k;
      zganz2({k, std::span(&value, 1), std::span(&column, 1)}, {0, 0}, counts, shock_file, status);
    }
    ASSERT_FALSE(status.failed());
  }

  static std::vector<int> order_in_store() {
    std::vector<int> order;
    for (int k = 1; k <= zgmnz::eqnz; ++k) {
      const int entry = zgmnz::eqrow(k);
      EXPECT_EQ(Entry(zgmnz::eqcoef(k), zgmnz::eqrow(k), zgmnz::eqcol(k)),
                Entry(static_cast<float>(entry), entry, 1000 + entry));
      order.push_back(entry);
    }
    return order;
  }

  static std::vector<int> range(int first, int last) {
    std::vector<int> values;
    for (int k = first; k <= last; ++k) values.push_back(k);
    return values;
  }

  OrganiseRequest request{.simulating = true, .totrow = 50};
};

TEST_F(LhsInMemory, OverflowComesBackFromTheWorkFileWithRoomForTheFactors) {
  add_entries(130);
  zgcmnz(request, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgmnz::minmmnz, 341);  // 310 with headroom
  std::vector<int> expected = range(101, 130);
  for (const int k : range(1, 100)) expected.push_back(k);
  EXPECT_EQ(order_in_store(), expected);
  EXPECT_THAT(terminal(), HasSubstr("[Organising LHS into memory - are 130 nonzeros.]"));
  EXPECT_THAT(terminal(), HasSubstr(R"((ALLMNZ2 - ACTION="e", N1=310, N2=310, N3=310, MNZNOX is FALSE))"));
}

TEST_F(LhsInMemory, TemporariesKeepTheOrderOfArrival) {
  zgdebg::debg(125) = true;
  add_entries(130);
  zgcmnz(request, status);
  EXPECT_EQ(order_in_store(), range(1, 130));
}

TEST_F(LhsInMemory, WithoutSimulationTheStoreFitsTheEntriesExactly) {
  request.simulating = false;
  add_entries(130);
  zgcmnz(request, status);
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(130, 130, 130));
  EXPECT_EQ(order_in_store().size(), 130u);
}

TEST_F(LhsInMemory, EntriesInMemoryGetRoomForTheFactorsWhenTheyNeedIt) {
  add_entries(80);
  zgcmnz(request, status);
  EXPECT_GE(zgmnz::minmmnz, 210);
  EXPECT_EQ(zgmnz::numnwalnz, 1);
  EXPECT_EQ(order_in_store(), range(1, 80));

  // Enough room: nothing is moved, allocated or said.
  take_terminal();
  add_entries(20);
  const int capacity = zgmnz::minmmnz;
  zgcmnz(request, status);
  EXPECT_EQ(zgmnz::minmmnz, capacity);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(zgmnz::numnwalnz, 1);
}

TEST_F(LhsInMemory, EntriesInMemoryWaitInMemoryWithoutTheWorkFile) {
  e2wk.used = false;
  add_entries(80);
  zgcmnz(request, status);
  EXPECT_GE(zgmnz::minmmnz, 210);
  EXPECT_EQ(order_in_store(), range(1, 80));
}

TEST_F(LhsInMemory, LostEntriesAreNeverSolved) {
  e2wk.used = false;
  add_entries(130);
  zgcmnz(request, status);
  EXPECT_TRUE(status.failed());
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST_F(LhsInMemory, RoomBeyondTheLargestArrayIsRefused) {
  zgmnz::eqnz = 1073741824;
  zgmnz::minmmnz = 1;
  zgcmnz(request, status);
  EXPECT_EQ(status.text(), "E-integer overflow");
  EXPECT_THAT(terminal(), HasSubstr("EQNZ=1073741824 and TOTROW=50."));
  // The first of the three sizes names the overflow.
  EXPECT_THAT(terminal(), HasSubstr("Integer overflow while calculating MMNZUSE."));
  EXPECT_THAT(terminal(), Not(HasSubstr("MMNZ1USE")));
  EXPECT_EQ(zgmnz::mmnz, 100);
}

// An integer overflow of a formula that was only warned about is not taken for an overflow of the room.
TEST_F(LhsInMemory, AnOverflowOfAFormulaIsNoOverflowOfTheRoom) {
  add_entries(130);
  qvbas1::intarithproblem = true;
  zgcmnz(request, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(terminal(), Not(HasSubstr("Integer overflow")));
  EXPECT_GE(zgmnz::minmmnz, 310);
  EXPECT_EQ(order_in_store().size(), 130u);
}

// The entries in memory are put aside (and the memory reported) before the room is worked out.
TEST_F(LhsInMemory, TheOverflowIsFoundAfterTheEntriesInMemoryWereKept) {
  zgdebg::debg(95) = true;
  zgmnz::eqnz = 1073741824;
  zgmnz::minmmnz = 1;
  zgmnz::eqrow(1) = 7;
  zgmnz::eqcol(1) = 9;
  zgcmnz(request, status);
  EXPECT_EQ(status.text(), "E-integer overflow");
  const std::string output = terminal();
  const auto report = output.find("before reallocation in ZGCMNZ");
  ASSERT_NE(report, std::string::npos) << output;
  EXPECT_LT(report, output.find("Integer overflow while calculating MMNZUSE."));
  EXPECT_THAT(output, Not(HasSubstr("after reallocation in ZGCMNZ")));
  // The one entry in memory went to the work file, which stands rewound.
  InputRecord record(e2wk.unit);
  const float value = record.real();
  const int row = record.integer();
  const int column = record.integer();
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(std::tuple(value, row, column), std::tuple(-246.123f, 7, 9));
}

// With memory shared, the MA48 routines get one length for all three arrays, the largest of the run.
TEST_F(LhsInMemory, SharedMemoryKeepsTheLargestSizesAndOneLength) {
  zgmemwf::nzshm = true;
  zgnzbg = {.mmnz = 400, .mmnz1 = 500, .mmnz2 = 450};
  add_entries(130);
  zgcmnz(request, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::tuple(zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2), std::tuple(495, 495, 495));  // 450 with headroom
  EXPECT_EQ(order_in_store().size(), 130u);
  EXPECT_EQ(std::tuple(zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2), std::tuple(495, 500, 495));
}

TEST_F(LhsInMemory, TheStepCheckOfTheSizes) {
  zgtzz1("zg", 100, 100, status);
  EXPECT_FALSE(status.failed());
  zgtzz1("zg", 99, 100, status);
  EXPECT_EQ(status.text(), "E-MMNZ1 less than MMNZ");
  EXPECT_THAT(terminal(), HasSubstr("But MMNZ=100 and MMNZ1=99."));
}

// With memory sharing the time of the organisation is the routine's last line; when it cannot be written, the
// routine still writes its own trace line, once.
TEST_F(LhsInMemory, ATimeLineThatCannotBeWrittenIsTracedByTheRoutine) {
  constexpr std::string_view line = "[CPU for putting nonzeros into memory (NZSHM case) is ";
  for (const int entries : {80, 130}) {
    SCOPED_TRACE(entries);
    const auto organise = [&] {
      zgmemwf::nzshm = true;
      request.cpu_report = true;
      add_entries(entries);
      zgcmnz(request, status);
    };
    const std::int64_t room = room_halfway_into(line, [&] { organise(); }, status);
    ASSERT_GE(room, 0);
    reset_all_state();
    zgmnz::allmnz2("p", 100, 100, 100, status);
    e2wk.unit = open_unit("store.e2k", "new", "unformatted");
    e2wk.open = true;
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      organise();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "ZGCMNZ", shown);
    reset_all_state();
    status.clear();
    zgmnz::allmnz2("p", 100, 100, 100, status);
    e2wk.unit = open_unit("store.e2k", "new", "unformatted");
    e2wk.open = true;
    take_terminal();
  }
}

// The organisation makes its messages, the records of the E2K file and the entries it keeps on the heap. Each
// allocation of it refused in turn, in each case (entries on the file, with and without the temporaries, with
// and without simulating, and entries all in memory given more room), is either one it can do without (the
// temporaries, whose entries then go to the file) or its own allocation failure, traced once under its name;
// none comes out of it as std::bad_alloc.
TEST_F(LhsInMemory, EveryAllocationOfTheOrganisationIsItsOwnFailure) {
  const struct {
    const char* what;
    int entries;
    bool simulating;
    bool temporaries;
  } cases[] = {{"entries on the file", 130, true, false},
               {"entries on the file kept in temporaries", 130, true, true},
               {"entries on the file, not simulating", 130, false, false},
               {"entries in memory given room", 80, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int failed = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      zgmnz::allmnz2("p", 100, 100, 100, status);
      e2wk.unit = open_unit("store.e2k", "new", "unformatted");
      e2wk.open = true;
      // Memory shared and CPU times reported, so that the time line is made as well.
      zgmemwf::nzshm = true;
      zgdebg::debg(125) = c.temporaries;
      request.simulating = c.simulating;
      request.cpu_report = true;
      add_entries(c.entries);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgcmnz(request, status); });
      const std::string shown = take_terminal();
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      if (!refusal.used) continue;
      if (!status.failed()) {
        EXPECT_EQ(order_in_store().size(), static_cast<std::size_t>(c.entries));
        continue;
      }
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGCMNZ)"), 1) << shown;
    }
    EXPECT_GT(failed, 0);
  }
}

// The step check's line and the internal-error notice after it are made on the heap: each allocation of them
// refused in turn is the check's own allocation failure, traced once under its name, and does not come out of
// it as std::bad_alloc. A refusal within the notice comes after the notice has marked the internal error, so
// the run still ends as one.
TEST_F(LhsInMemory, EveryAllocationOfAFailedStepCheckIsItsOwnFailure) {
  int in_line = 0;
  int in_notice = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgtzz1("zg", 99, 100, status); });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    if (!refusal.used) continue;
    const bool line_written = shown.find("But MMNZ=100 and MMNZ1=99.") != std::string::npos;
    ++(line_written ? in_notice : in_line);
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGTZZ1)"), 1) << shown;
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, line_written) << shown;
  }
  EXPECT_GT(in_line, 0);
  EXPECT_GT(in_notice, 0);
}

}  // namespace
}  // namespace yarv::test
