// The range list, the real-array printer and the LOG setter make their texts in memory. Every allocation that
// they make is refused in turn: no std::bad_alloc leaves them; the list and the printer fail under their own
// names, and the LOG setter, which its callers take as unable to fail, goes on.
// (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include <algorithm>
#include <functional>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using MessageMemory = RunTest;

TEST_F(MessageMemory, ARefusedAllocationFailsTheRangeListAndThePrinterUnderTheirNames) {
  const int unit = open_unit("printed values.txt", "new");
  const std::vector<float> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  struct Case {
    std::string_view name;
    std::vector<std::string> routines;  // traced, the last of them
    std::function<void()> call;
  };
  const Case cases[] = {
      {"range list",
       {"QVLSPR"},
       [&] {
         RangeList list{.width = 30};
         for (int value = 100000; value < 100040; value += 3) qvlspr(list, value, value + 1, false, status);
         qvlspr(list, 7, 7, true, status);
       }},
      {"real array on the terminal", {"QVOARE", "QVTOAR"}, [&] { qvtoar('t', 0, values, 1, 12, 1, status); }},
      {"real array on both", {"QVOARE", "QVTOAR"}, [&] { qvtoar('b', unit, values, 1, 12, 1, status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::vector<std::string> routines = traced_routines(said);
      EXPECT_TRUE(routines.size() >= c.routines.size() &&
                  std::equal(c.routines.rbegin(), c.routines.rend(), routines.rbegin()))
          << said;
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(MessageMemory, TheLogSetterGoesOnWhateverAllocationIsRefused) {
  const std::string name = "a LOG file with a name longer than a string holds in place.log";
  const int log = open_unit(name, "new");
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    Status own;
    qvslog(false, 0, 'n', own);
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { qvslog(true, log, 'b', own); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(own.blank()) << own.text();
    EXPECT_EQ(qvlog().mode, 'b');
    EXPECT_EQ(qvlog().unit, log);
  }
  EXPECT_GT(refused, 0);
}

// A routine that fails, with a reason too long to be held in place by a string: its trace lines are made in
// place and ask for no memory, so whatever request is refused, the failure is traced once, and the guard of
// work memory has nothing to catch.
TEST_F(MessageMemory, TheTraceLinesOfAFailureAskForNoMemory) {
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      const Routine routine("EXAMPLE", status);
      routine.fail("E-A reason too long to be held in place by a string");
    });
    const std::string said = take_terminal();
    EXPECT_FALSE(refusal.used);
    EXPECT_EQ(status.text(), "E-A reason too long to be held in place by a string");
    EXPECT_TRUE(traced_last_and_once(said, "EXAMPLE")) << said;
    EXPECT_THAT(said, HasSubstr("(E-A reason too long to be held in place by a string)")) << said;
  }
}

// A reason of several pieces is joined in the status itself: a failure asks for no memory at all, and an
// internal error only for its notice, whatever request is refused; the status is the one that the joined text
// would give, cut at its width.
TEST_F(MessageMemory, AReasonOfSeveralPiecesIsJoinedWithoutMemory) {
  const std::string name(40, 'N');
  const std::string whole = "E-Unexpected ACTION in the example routine: " + name;
  Status expected;
  expected = whole;
  for (const bool internal : {false, true}) {
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(testing::Message() << (internal ? "internal error, " : "failure, ") << size);
      status.clear();
      qvbas1::qvinternalerroroccurred = false;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        const Routine routine("EXAMPLE", status);
        if (internal) return routine.internal_error({"E-Unexpected ACTION in the example routine: ", name});
        routine.fail({"E-Unexpected ACTION in the example routine: ", name});
      });
      const std::string said = take_terminal();
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(traced_last_and_once(said, "EXAMPLE")) << said;
      if (!internal) {
        EXPECT_FALSE(refusal.used);
      }
      if (refusal.used) {
        EXPECT_EQ(status.text(), "E-Insufficient memory");
      } else {
        EXPECT_EQ(status.text(), expected.text());
      }
      EXPECT_EQ(qvbas1::qvinternalerroroccurred, internal);
    }
  }
  qvbas1::qvinternalerroroccurred = false;
}

// The report of a failed allocation or deallocation makes its lines in memory. Memory refused for one of them
// stops the report there, as a failed output call does: the status is the lack of memory, traced once under
// the report's name, and nothing leaves it, so that a routine that reports a refusal outside a guard (an
// array beyond its allocator's limit, which asks for no memory first) still ends in its own status and trace.
TEST_F(MessageMemory, MemoryRefusedForAMemoryReportEndsTheReportNotTheRoutine) {
  const struct {
    std::string_view report;
    std::function<void(Status&)> call;
    std::string_view whole_status;  // when nothing is refused
    const char* traced;
  } cases[] = {
      {"allocation", [](Status& s) { qvaerr(iostat::allocation_failed, s); }, "E-Insufficient memory",
       "QVAERR"},
      {"deallocation, not allocated", [](Status& s) { qvderr(1, s); },
       "E-Trying to deallocate something not allocated", "QVDERR"},
      {"deallocation", [](Status& s) { qvderr(153, s); }, "E-Deallocation error", "QVDERR"},
  };
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(testing::Message() << c.report << ", " << size);
      status.clear();
      qvbas1::qvinternalerroroccurred = false;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        const Routine routine("EXAMPLE", status);
        c.call(status);
        if (status.failed()) routine.fail_as_reported();
      });
      const std::string said = take_terminal();
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) {
        EXPECT_EQ(status.text(), c.whole_status);
        continue;
      }
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(traced_routines(said), ElementsAre(c.traced, "EXAMPLE")) << said;
    }
    EXPECT_GT(refused, 0) << c.report;
  }
  qvbas1::qvinternalerroroccurred = false;
}

// A routine without a guard of its own that finds a fault of the program: memory refused for a line of the
// internal-error notice is that routine's allocation failure, traced once, and the notice has already marked
// the run as ending with an internal error.
TEST_F(MessageMemory, MemoryRefusedForTheInternalErrorNoticeIsTheRoutinesOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      const Routine routine("EXAMPLE", status);
      routine.internal_error("E-Unexpected example");
    });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_TRUE(traced_last_and_once(said, "EXAMPLE")) << said;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  }
  EXPECT_GT(refused, 0);
  qvbas1::qvinternalerroroccurred = false;
}

// The report of a damaged file names the file and the header last found: memory refused for any of its lines
// is its own failure, traced once under CHKFIL, and the reader's refusal then does not come; with the memory,
// the reader's refusal follows the lines.
TEST_F(MessageMemory, TheReportOfADamagedFileIsItsOwnFailureWhateverMemoryIsRefused) {
  const int unit = open_unit("a damaged file with a name longer than a string holds in place.har", "new");
  note_record_read(unit);
  note_header_found(unit, "ABCD");
  const auto refuse = [&] {
    const Routine routine("READER", status);
    refuse_damaged_file("E-A damaged example", routine);
  };
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, refuse);
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    if (lacks_memory(status)) {
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CHKFIL)"), 1) << said;
    } else {
      EXPECT_EQ(status.text(), "E-A damaged example");
    }
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: READER)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  status.clear();
  take_terminal();
  refuse();
  const std::string said = take_terminal();
  EXPECT_EQ(status.text(), "E-A damaged example");
  EXPECT_THAT(said, HasSubstr("At header 'ABCD', before byte 0."));
  EXPECT_LT(said.find("does not fit together"), said.find("(ERROR RETURN FROM ROUTINE: READER)"));
  status.clear();
  close_and_free(unit, "delete", status);
}

}  // namespace
}  // namespace yarv::test
