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

}  // namespace
}  // namespace yarv::test
