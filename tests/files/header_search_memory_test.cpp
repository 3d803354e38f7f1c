// The searches of a file for a header or a record hold texts in memory: a version-2 header's full name, the
// lines that say a search failed, and what a search found, kept for the next search. Every allocation that such
// a search makes is refused in turn: no std::bad_alloc leaves the routine, which fails under its own name.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <functional>

#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using HeaderSearchMemory = HeaderFileTest;

TEST_F(HeaderSearchMemory, ARefusedAllocationIsTheRoutinesOwnFailure) {
  qvbas1::writehav2char = 'y';
  const std::string long_header = "A header longer than a string holds";
  with_file("new", [&](int unit) {
    put_number(unit, "HEAD", 1);
    put_number(unit, long_header, 2);
  });
  write_file("cut", words({4}) + "HEAD" + words({4, 100}) + "cut short");
  ASSERT_EQ(status.text(), "") << terminal();
  struct Case {
    std::string_view what;
    std::string_view file;
    std::string_view type;
    std::string_view routine;
    std::string own_error;                  // the routine's own failure, when the call has one; else blank
    std::function<bool(int unit)> call;     // true when the call did what a sound search does
  };
  const Case cases[] = {
      {"next header", "a.har", "header", "GetNextHeaderOn4BFile", "",
       [&](int unit) {
         std::optional<FoundHeader> next = getnextheaderon4bfile(unit, true, status);
         if (status.failed()) return false;
         next = getnextheaderon4bfile(unit, true, status);
         return next && next->header == long_header;
       }},
      {"long header", "a.har", "header", "PS4BFS", "", [&](int unit) { return ps4bfs(unit, long_header, status); }},
      {"record found", "a.har", "unformatted", "PSFILS", "", [&](int unit) { return psfils(unit, "HEAD", status); }},
      {"unreadable record", "cut", "unformatted", "PSFILS", "E-Read error",
       [&](int unit) { return !psfils(unit, "A text longer than a string holds in place", status); }},
      {"record missing", "a.har", "unformatted", "POSFIL", R"(E-Header "NONE" not found)",
       [&](int unit) {
         posfil(unit, "NONE", status);
         return false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      const int unit = open_binary(c.file, "old", c.type);
      ASSERT_EQ(status.text(), "") << terminal();
      take_terminal();
      bool sound = false;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { sound = c.call(unit); });
      const std::string said = take_terminal();
      const std::string outcome(status.text());
      status.clear();
      close_and_free(unit, "keep", status);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      // A lack of memory once the routine's own error is set ends the run as any lack of memory does: only
      // then may std::bad_alloc come out.
      EXPECT_TRUE(!refusal.thrown || (!c.own_error.empty() && outcome == c.own_error)) << outcome;
      if (refusal.thrown) continue;
      // A refusal that leaves the search done is no failure.
      if (outcome.empty()) {
        EXPECT_TRUE(sound);
        continue;
      }
      if (outcome != c.own_error) {
        EXPECT_EQ(outcome, "E-Insufficient memory");
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      }
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test::header_files
