// The details of a unit, the report of a unit without a file and the reports of failed input and output are
// lines made in memory. Every allocation that they make is refused in turn: no std::bad_alloc leaves their
// lines, the details are cut short at most, and the report still fails under its own name, or, in clean-up,
// keeps the first error.
// (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using UnitDetailsMemory = RunTest;

TEST_F(UnitDetailsMemory, ARefusedAllocationStaysInsideTheReport) {
  const int unit = open_unit("a file with a name longer than a string holds in place.txt", "new");
  const int no_file = new_unit("NOFILE", status);
  take_terminal();
  qvtun(unit);
  const std::string details = take_terminal();
  ASSERT_THAT(details, HasSubstr("File is: a file with a name"));
  struct Case {
    std::string_view routine;
    std::string first_error;  // the status on entry
    std::function<void()> call;
  };
  const Case cases[] = {
      {"QVTUN", "", [&] { qvtun(unit); }},
      {"QVFLATUN", "", [&] { qvflatun(no_file, true, "fatal", status); }},
      {"QVFLATUN", "E-First", [&] { qvflatun(no_file, true, "fatal", status); }},
      // Another kind also writes the internal-error notice, whose lines are made in memory too.
      {"QVFLATUN", "", [&] { qvflatun(no_file, true, "internal", status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.first_error));
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status = c.first_error;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      // A lack of memory once the report's error is set ends the run as any lack of memory does: only then
      // may std::bad_alloc come out.
      EXPECT_TRUE(!refusal.thrown || status.text() == "E-No file connected to unit") << status.text();
      if (refusal.thrown) continue;
      if (c.routine == "QVTUN") {
        EXPECT_TRUE(details.starts_with(said)) << said;
      } else if (c.first_error.empty()) {
        EXPECT_TRUE(status.failed());
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVFLATUN)"), 1) << said;
      } else {
        EXPECT_EQ(status.text(), c.first_error);
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE:"), 0) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
  close_and_free(unit, "keep", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// The reports of failed input and output make their lines in memory too. Every allocation that they make is
// refused in turn: the report is cut short at most, the status it sets is set, and the routines that trace
// their failure trace it once; only a lack of memory once the status is set may let std::bad_alloc out, as it
// ends the run like any lack of memory.
TEST_F(UnitDetailsMemory, ARefusedAllocationCutsAnInputOutputReportShortButNotItsFailure) {
  const std::string name = "a file with a name longer than a string holds in place.txt";
  const int unit = open_unit(name, "new");
  const int no_file = new_unit("NOFILE", status);
  const int text_file = open_unit("comments.txt", "new");
  const std::string long_prefix(40, 'p');
  struct Case {
    std::string_view call_name;
    std::string set;            // the status the report sets; empty: none
    std::string_view routine;   // the trace line, if any
    std::function<void()> call;
  };
  const Case cases[] = {
      {"qvrerr", "E-Read error", "", [&] { qvrerr(unit, 5, status); }},
      {"qveofe", "E--END OF FILE DURING READ", "", [&] { qveofe(unit, status); }},
      {"qvwerr", "E-WRITE ERROR", "", [&] { qvwerr(unit, 5, status); }},
      {"qviwer", "E-Internal write error", "", [&] { qviwer(5, status); }},
      {"qvrew", "E-ERROR REWINDING FILE", "QVREW", [&] { qvrew(no_file, status); }},
      {"qvbsp", "E-ERROR backspacing file", "QVBSP", [&] { qvbsp(no_file, 2, status); }},
      {"qvefer", "E-ENDFILE error", "", [&] { qvefer(unit, 5, status); }},
      {"qvwndf", "E-ENDFILE error", "QVWNDF", [&] { qvwndf(no_file, status); }},
      // A text file walked as a binary one: a read of the wrong form.
      {"endseq", "E-Read error", "ENDSEQ", [&] { endseq(unit, "unformatted", status); }},
      {"qviefn without a file", "E-INQUIRE ERROR", "QVIEFN",
       [&] { qviefn(0, no_file, "Equations file is", status); }},
      {"qviefn on the terminal", "", "QVIEFN", [&] { qviefn(0, unit, long_prefix, status); }},
      {"qviefn in a file", "", "QVIEFN", [&] { qviefn(text_file, unit, long_prefix, status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call_name);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      if (!c.set.empty()) {
        EXPECT_EQ(status.text(), c.set);
      } else if (status.failed()) {
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      }
      if (refusal.thrown) {
        EXPECT_TRUE(status.failed() && !c.routine.empty()) << status.text();
        continue;
      }
      if (!c.routine.empty() && status.failed()) {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
  close_and_free(unit, "delete", status);
  close_and_free(text_file, "delete", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// The walk to the end of a text file passes its lines over where they are read, without copying them: whatever
// allocation is refused meanwhile, no std::bad_alloc leaves it, and the file stands after its last line.
TEST_F(UnitDetailsMemory, AWalkToTheEndOfATextFileMakesNothingInMemory) {
  write_file("lines.txt", concat(std::string(100, 'a'), "\n", std::string(300, 'b'), "\nlast\n"));
  const int unit = open_unit("lines.txt", "old");
  // A first walk fills the unit's buffer, which the walks below find in place.
  ASSERT_TRUE(endseq(unit, "formatted", status)) << status.text();
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    bool done = false;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { done = endseq(unit, "formatted", status); });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(done);
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(connection(unit)->position(), connection(unit)->size());
  }
  status.clear();
  close_and_free(unit, "keep", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// A close makes nothing in memory that could be refused: whatever allocation is refused meanwhile, the file
// is closed and kept, no std::bad_alloc leaves it, and the status is the one it had.
TEST_F(UnitDetailsMemory, AFileIsClosedWhateverAllocationIsRefused) {
  const std::string name = "a closed file with a name longer than a string holds in place.txt";
  struct Case {
    std::string_view first_error;
    std::string_view disposition;  // another word than "keep" is kept, with two lines, in clean-up
  };
  for (const Case& c : {Case{"", "keep"}, Case{"E-First", "keep"}, Case{"E-First", "close"}}) {
    const std::string_view first_error = c.first_error;
    SCOPED_TRACE(concat(first_error, " ", c.disposition));
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const int unit = open_unit(name, "new");
      ASSERT_TRUE(status.blank()) << status.text();
      status = first_error;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { clfile(unit, c.disposition, status); });
      take_terminal();
      Status freeing;
      free_unit(unit, freeing);
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(connection(unit), nullptr);
      EXPECT_EQ(status.text(), first_error);
      EXPECT_TRUE(file_exists(name));
    }
  }
}

// A close that fails four times is reported in lines made in memory. Every allocation that the close makes is
// refused in turn: the report is cut short at most, the error is set and traced once, and in clean-up the
// failure stays silent and the first error stays. The file is let go either way.
TEST_F(UnitDetailsMemory, AFailedCloseIsReportedWhateverAllocationIsRefused) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  for (const std::string_view first_error : {"", "E-First"}) {
    SCOPED_TRACE(first_error);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      // Records kept in the buffer past the size that a file may have cannot be written at the close.
      const int unit = open_unit("too large", "new");
      ASSERT_EQ(write_line(unit, std::string(100000, 'x')), 0);
      status = first_error;
      take_terminal();
      limit.rlim_cur = 50000;  // more than the terminal output of the close
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { clfile(unit, "keep", status); });
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
      const std::string said = take_terminal();
      Status freeing;
      free_unit(unit, freeing);
      SCOPED_TRACE(size);
      EXPECT_EQ(connection(unit), nullptr);
      if (!first_error.empty()) {
        EXPECT_FALSE(refusal.thrown);
        EXPECT_EQ(status.text(), first_error);
        EXPECT_EQ(said, "");
        continue;
      }
      if (!refusal.used) continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Error closing unit");
      // Only a lack of memory once the error is set may let std::bad_alloc out.
      if (!refusal.thrown) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLFILE)"), 1) << said;
      }
    }
    EXPECT_TRUE(!first_error.empty() || refused > 0);
  }
}

// A word other than "keep" or "delete" outside clean-up is reported in lines made in memory too: whatever
// allocation is refused, the error is set and traced once, and the file stays open.
TEST_F(UnitDetailsMemory, AnUnexpectedWordIsAnErrorWhateverAllocationIsRefused) {
  const int unit = open_unit("kept open.txt", "new");
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { clfile(unit, "close", status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_EQ(status.text(), "E-Unexpected status");
    EXPECT_NE(connection(unit), nullptr);
    // Only a lack of memory once the error is set may let std::bad_alloc out.
    if (!refusal.thrown) {
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLFILE)"), 1) << said;
    }
  }
  EXPECT_GT(refused, 0);
  status.clear();
  close_and_free(unit, "delete", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

}  // namespace
}  // namespace yarv::test
