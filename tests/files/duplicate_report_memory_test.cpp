// The check of a new file's headers for duplicates keeps no lists of its own: a refused allocation of the size
// that such lists would take cannot cut its report short or escape past its trace.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <vector>

#include "files/header_array/duplicate_headers.h"
#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using DuplicateReportMemory = HeaderFileTest;

TEST_F(DuplicateReportMemory, ARefusedAllocationLeavesTheReportWhole) {
  const std::vector<std::string> headers{"ABCD", "ONCE", "abcd", "XY", "xy"};
  // The sizes of a list of positions and of a list of such lists, one entry each.
  for (const std::size_t size : {sizeof(std::size_t), sizeof(std::vector<std::size_t>)}) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    bool distinct = true;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { distinct = duphd(headers, status); });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(distinct);
    EXPECT_EQ(status.text(), "W-Duplicate headers");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("        1                  ABCD\n        3                  abcd\n"));
    EXPECT_THAT(said, HasSubstr("        4                  XY\n        5                  xy\n"));
    EXPECT_EQ(occurrences(said, "**** END OF WARNING"), 1) << said;
  }
}

}  // namespace
}  // namespace yarv::test::header_files
