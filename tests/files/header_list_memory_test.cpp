// The check of an input file for repeated headers lists its headers first, in a list that grows as they are
// read. A refusal of the memory for that list is the check's own allocation failure, reported under its name.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include "files/header_array/duplicate_headers.h"
#include "files/header_array/header_checksums.h"
#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using HeaderListMemory = HeaderFileTest;

TEST_F(HeaderListMemory, WithoutRoomForTheListTheCheckFailsUnderItsName) {
  with_file("new", [&](int unit) {
    for (int number = 1; number <= 9; ++number) put_number(unit, concat("H", std::to_string(number)), number);
  });
  ASSERT_EQ(status.text(), "") << terminal();
  const int unit = open_binary("a.har", "old");
  take_terminal();
  bool checked = true;
  // The ninth header makes the list grow from room for eight names to room for sixteen.
  const allocations::Refusal refusal = allocations::refuse_allocation(
      16 * sizeof(std::string), [&] { checked = check_input_headers(unit, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(checked);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CHKIHD)"), 1) << said;
}

// The headers are then grouped to find those that repeat, in a map and lists of their own: whichever of the
// check's allocations is refused, that is its own allocation failure too, and nothing is thrown past it.
TEST_F(HeaderListMemory, WithoutRoomAnywhereInTheCheckItFailsUnderItsName) {
  with_file("new", [&](int unit) {
    for (int number = 1; number <= 3; ++number) put_number(unit, concat("H", std::to_string(number)), number);
  });
  ASSERT_EQ(status.text(), "") << terminal();
  const int unit = open_binary("a.har", "old");
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    bool checked = true;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { checked = check_input_headers(unit, status); });
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(checked);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(take_terminal(), "(ERROR RETURN FROM ROUTINE: CHKIHD)"), 1);
  }
  EXPECT_GT(refused, 0);
}

// Writing the checksums of a file reads its headers back first, and checking them reads them all: a record
// that had no memory to be read into is the lack of memory that it is, not a file that cannot be read (a
// fault of the program) nor a damaged file. Every allocation of both is refused in turn; one that goes up as
// std::bad_alloc is left to the caller's guard of its work memory.
TEST_F(HeaderListMemory, ARecordWithoutMemoryIsALackOfMemoryOfTheChecksums) {
  const auto write_headers = [&](int unit) {
    for (int number = 1; number <= 3; ++number) put_number(unit, concat("H", std::to_string(number)), number);
  };
  for (const bool checking : {false, true}) {
    SCOPED_TRACE(checking ? "check" : "write");
    int failed = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      qvbas1::qvinternalerroroccurred = false;
      allocations::Refusal refusal;
      const auto call = [&](int unit) {
        take_terminal();
        refusal = allocations::refuse_allocation(size, [&] {
          checking ? check_header_checksums(unit, "Equations", status) : write_header_checksums(unit, status);
        });
      };
      if (checking) {
        with_file("new", [&](int unit) {
          write_headers(unit);
          write_header_checksums(unit, status);
        });
        ASSERT_EQ(status.text(), "") << terminal();
        with_file("old", call);
      } else {
        with_file("new", [&](int unit) {
          write_headers(unit);
          call(unit);
        });
      }
      const std::string said = take_terminal();
      if (!refusal.used || refusal.thrown || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << said;
      EXPECT_THAT(said, Not(HasSubstr("damaged"))) << said;
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace yarv::test::header_files
