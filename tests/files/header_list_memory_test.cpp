// The check of an input file for repeated headers lists its headers first, in a list that grows as they are
// read. A refusal of the memory for that list is the check's own allocation failure, reported under its name.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include "files/header_array/duplicate_headers.h"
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

}  // namespace
}  // namespace yarv::test::header_files
