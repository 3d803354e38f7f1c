// The sequential opening holds the file's name, its messages and the record that proves a new file writable in
// memory. Every allocation that an opening makes is refused in turn, for each status word: each refusal goes up
// as std::bad_alloc, for the caller's guard of its work memory to report as its own allocation failure, with
// nothing said or set on the way; it is never told as a file that cannot be opened or written. The unit is left
// without a file.
// (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using OpenCloseMemory = RunTest;

TEST_F(OpenCloseMemory, EveryRefusalInAnOpeningGoesUpAsALackOfMemory) {
  // Names longer than a string holds in place.
  const std::string existing = "an existing file whose name is long.txt";
  const std::string fresh = "a fresh file whose name is long.dat";
  const struct {
    std::string_view word, form;
    bool exists;  // the file is there before the opening
    int requested_record_length;
  } cases[] = {
      {"new", "formatted", true, 0},   {"new", "unformatted", false, 0}, {"nwk", "formatted", false, 40},
      {"tmp", "unformatted", false, 0}, {"res", "formatted", true, 0},    {"old", "formatted", true, 0},
      {"wro", "unformatted", true, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.word, " ", c.form));
    const std::string& name = c.exists ? existing : fresh;
    const auto prepare = [&] {
      std::filesystem::remove(fresh);
      write_file(existing, "the old contents\n");
      status.clear();
      take_terminal();
      return new_unit("OPENED", status);
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      const int unit = prepare();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { opseq2(unit, name, c.word, c.form, c.requested_record_length, status); });
      const std::string said = take_terminal();
      const bool has_file = connection(unit) != nullptr;
      const Status failure = status;
      status.clear();
      close_and_free(unit, "keep", status);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_TRUE(refusal.thrown) << said;
      EXPECT_TRUE(failure.blank()) << failure.text() << said;
      EXPECT_THAT(said, Not(HasSubstr("ERROR RETURN"))) << said;
      EXPECT_FALSE(has_file);
    }
    EXPECT_GT(refused, 0);
    // With the memory, the file is opened.
    const int unit = prepare();
    EXPECT_TRUE(opseq2(unit, name, c.word, c.form, c.requested_record_length, status)) << take_terminal();
    EXPECT_TRUE(status.blank()) << status.text();
    close_and_free(unit, "keep", status);
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// A unit's buffer that is refused memory while a line is written is a lack of memory, whoever writes the
// line: the shared line writer of the file writers makes it the writing routine's allocation failure, and the
// formatter's line writer lets it go up as std::bad_alloc, as it does a refusal of the line itself. Neither
// is told as a write error that asks whether the disk is full. Every allocation of ten long lines is refused
// in turn, the buffer's growths among them.
TEST_F(OpenCloseMemory, ABufferRefusedForALineIsALackOfMemoryNotAWriteError) {
  const std::string line(70, 'x');
  for (const bool formatter : {false, true}) {
    SCOPED_TRACE(formatter ? "qvtow" : "write_line");
    int failed = 0;
    for (std::size_t size = 1; size <= 4096; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      const int unit = open_unit("lines.txt", "new");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        const Routine routine("WRITER", status);
        for (int k = 0; k < 10 && !status.failed(); ++k) {
          if (formatter) {
            qvtow('f', unit, 'x', line, status);
          } else if (!write_line(unit, line, routine)) {
            break;
          }
        }
      });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "delete", closing);
      if (!refusal.used) continue;
      EXPECT_THAT(said, Not(HasSubstr("Is the disk full?"))) << said;
      EXPECT_NE(status.text(), "E-WRITE ERROR");
      EXPECT_NE(status.text(), "E-WRITE ERROR in QVTOW");
      if (formatter) {
        failed += refusal.thrown ? 1 : 0;
        EXPECT_FALSE(status.failed()) << status.text();
      } else {
        EXPECT_FALSE(refusal.thrown);
        if (!status.failed()) continue;
        ++failed;
        EXPECT_EQ(status.text(), "E-Insufficient memory");
        EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: WRITER)")) << said;
      }
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace yarv::test
