// A regrowth of a stack group copies the old elements out before it allocates the group anew: without room
// for those copies the group is left as it was; without room at the new size it is retried at the fallback
// size.
#include <algorithm>
#include <array>
#include <new>

#include "exprs/exprs.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using StackMemory = RunTest;

TEST_F(StackMemory, ARegrowthWithoutRoomForItsCopiesLeavesTheGroupAsItWas) {
  constexpr int kOld = 1000;
  const struct {
    std::string_view refused;  // the allocation that finds no memory
    std::size_t bytes;
    int fallback;
    std::string_view reason;
    int capacity;  // afterwards
  } cases[] = {
      {"copy of the names", kOld * 12, 2000, "E-Insufficient memory", kOld},
      {"copy of the counts", kOld * sizeof(int), 2000, "E-Insufficient memory", kOld},
      {"copy of the type characters", kOld, 2000, "E-Insufficient memory", kOld},
      {"names at the new size", 3003 * 12, 2000, "", 2000},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.refused);
    reset_all_state();
    zbdqim::zbafskzbrwof("p", kOld, kOld, status);
    ASSERT_EQ(status.text(), "");
    for (int k = 1; k <= kOld; ++k) {
      zbdqim::fnskzbrwof.at(k) = concat("F", std::to_string(k));
      zbdqim::fnnaskzbrwof.at(k) = k;
      zbdqim::fnvtskzbrwof.at(k) = static_cast<char>('a' + k % 26);
    }
    zbdqim::tpfskzbrwof = kOld;
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(each.bytes, [&] { zbdqim::zbafskzbrwof("d", 3003, each.fallback, status); });
    EXPECT_TRUE(refusal.used) << "no allocation of " << each.bytes << " bytes";
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), each.reason);
    const std::string lines = take_terminal();
    if (!each.reason.empty()) {
      EXPECT_THAT(lines, HasSubstr("Unable to allocate sufficient memory."));
      EXPECT_THAT(lines, HasSubstr("(IOSTAT value is 5014.)"));
      EXPECT_THAT(lines, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBAFSKZBRWOF)"));
    }
    EXPECT_EQ(zbdqim::mmfskzbrwof, each.capacity);
    EXPECT_TRUE(zbdqim::allocated_fnskzbrwof());
    EXPECT_EQ(zbdqim::tpfskzbrwof, kOld);
    ASSERT_EQ(zbdqim::fnskzbrwof.elements().size(), static_cast<std::size_t>(each.capacity));
    ASSERT_EQ(zbdqim::fnnaskzbrwof.elements().size(), static_cast<std::size_t>(each.capacity));
    ASSERT_EQ(zbdqim::fnvtskzbrwof.elements().size(), static_cast<std::size_t>(each.capacity));
    for (int k = 1; k <= kOld; ++k) {
      EXPECT_EQ(zbdqim::fnskzbrwof.at(k), concat("F", std::to_string(k)));
      EXPECT_EQ(zbdqim::fnnaskzbrwof.at(k), k);
      EXPECT_EQ(zbdqim::fnvtskzbrwof.at(k), static_cast<char>('a' + k % 26));
    }
    status.clear();
  }
}

// A token is written from the characters where its caller holds them: writing a long character token asks for
// no memory, so a run that is short of it still gets the token (or the routine's own report), never a lack of
// memory from inside the writer.
TEST_F(StackMemory, WritingACharacterTokenAsksForNoMemory) {
  constexpr std::string_view kName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const std::size_t length : {std::size_t{40}, std::size_t{72}}) {
    SCOPED_TRACE(length);
    std::array<TokenWord, 30> records;
    int used = 0;
    // The size that a copy of the characters as a string of their own would take.
    const allocations::Refusal refusal = allocations::refuse_allocation(
        length + 1, [&] { used = zbttk0(records, "MMREC", 1, "lg", 0, kName.substr(0, length), false, status); });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "");
    ASSERT_EQ(used, static_cast<int>((length - 1) / 3 + 1));
    EXPECT_EQ(records[0], "LABC");
    EXPECT_EQ(records[static_cast<std::size_t>(used - 1)][0], '*');
  }
}

// A token that the writers refuse is reported in lines and an internal-error notice that are made on the
// heap: whatever memory is refused, the writer fails (with its own reason or as a lack of memory), its trace
// line comes once and no exception leaves it.
TEST_F(StackMemory, ARefusedTokenIsTracedOnceWhateverMemoryIsRefused) {
  const struct {
    std::string_view name;
    std::string_view routine;
    int (*write)(std::span<TokenWord>, Status&);
    std::string_view reason;
  } cases[] = {
      {"no room in the records", "ZBTTK",
       [](std::span<TokenWord> r, Status& s) { return zbttk("MMREC", r, 3, "hd", 0, "ABCD", s); },
       "E-Not enough room in REC [declared in ZGPE3T?]"},
      {"unexpected kind", "ZBTTK0",
       [](std::span<TokenWord> r, Status& s) { return zbttk0(r, "MMREC", 1, "zz", 0, "A", false, s); },
       "E-Unexpected TKTP"},
      {"impossible start", "ZBTTK0",
       [](std::span<TokenWord> r, Status& s) { return zbttk0(r, "MMREC", 9, "in", 1, " ", false, s); },
       "E-Impossible starting position"},
      {"integer too large", "ZBTTK1",
       [](std::span<TokenWord> r, Status& s) { return zbttk1(r, "MMREC", 1, "st", 1000000, " ", s); },
       "E-TKINT too large"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      status.clear();
      take_terminal();
      std::vector<TokenWord> records(3, TokenWord("    "));
      int used = -1;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { used = each.write(records, status); });
      EXPECT_FALSE(refusal.thrown) << size;
      EXPECT_EQ(used, 0) << size;
      const std::string shown = take_terminal();
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", each.routine, ")")), 1)
          << size << shown;
      if (!refusal.used) {
        EXPECT_EQ(status.text(), each.reason) << size;
        continue;
      }
      ++refused;
      if (status.text() != each.reason) {
        EXPECT_EQ(status.text(), "E-Insufficient memory") << size;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

// An intersection set takes its label as a string, and its internal errors are reported in messages: every
// allocation that an addition makes is refused in turn, and each refusal is the routine's own allocation
// failure, traced once under its name, never an exception out of it. The name of the intersection of sets of
// long numbers, "S100000INTS10000", is a string of 16 characters that grows to room for 30 and its
// terminating null: the first allocation of that size, for the label grows to it only later. An array beyond
// its allocator's limit is refused without a request for memory, outside the guard of the group's allocation:
// memory refused then for a line of the report is still the allocator's own failure.
TEST_F(StackMemory, AnArrayBeyondItsLimitIsTheAllocatorsFailureWhateverMemoryIsRefused) {
  constexpr int kBeyond = 1073741824;  // integers whose byte count needs more than 32 bits
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    reset_all_state();
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgbas1::zgasetexparray(kBeyond, status); });
    const std::string said = take_terminal();
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_TRUE(traced_last_and_once(said, "ZGASetExpArray")) << said;
    EXPECT_FALSE(zgbas1::setexparray.allocated());
    if (refusal.used) ++refused;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(StackMemory, EveryAllocationOfAnAddedIntersectionIsItsOwnFailure) {
  struct Case {
    std::string_view what;
    int first, second;
    int room;                  // for the set expressions
    std::size_t only_refused;  // when not 0, the one size refused
  };
  const Case cases[] = {
      {"sets 1 and 2", 1, 2, 8, 0},
      {"no room for its expression", 2, 1, 2, 0},
      {"the name of sets of long numbers", 100000, 10000, 100003, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      if (c.only_refused != 0 && size != c.only_refused) continue;
      reset_all_state();
      status.clear();
      const int sets = std::max(c.first, c.second);
      table::zbalst("p", sets, sets, status);
      table::zbalss("p", 4, 4, status);
      zgbas1::zgantermnsing(c.room, status);
      zgbas1::zgasetexparray(2, status);
      table::numst = sets;
      table::stnam.at(c.first) = "COMMODITIES";
      table::stnam.at(c.second) = "REGIONS";
      ASSERT_EQ(status.text(), "");
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { table::zbaddsetint(c.first, c.second, status); });
      const std::string said = take_terminal();
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      // A regrowth of the set expressions that is refused its new size is retried at a smaller one.
      if (!refusal.used || !status.failed()) continue;
      ++refused;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBADDSetINT)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
