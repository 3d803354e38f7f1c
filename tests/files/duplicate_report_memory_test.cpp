// The check of a new file's headers for duplicates keeps no lists of its own: a refused allocation of the size
// that such lists would take cannot cut its report short or escape past its trace. The lines of its report and
// of the policy's verdict are made in memory: a refusal there is the closing's own allocation failure.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <filesystem>
#include <vector>

#include "files/header_array/duplicate_headers.h"
#include "frame/end_of_run.h"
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

// Every allocation of the closing of a file with duplicates is refused in turn, under each policy: none goes up
// as std::bad_alloc, and a refusal that fails the closing is traced through it once. A verdict that the
// duplicates are fatal still closes the file as the policy says; a lack of memory before it leaves the file
// open, as a failed listing does.
TEST_F(DuplicateReportMemory, ALackOfMemoryIsTheClosingsOwnFailure) {
  const std::string name = "a new Header Array file whose name is longer than the line of the verdict.har";
  for (const char policy : {'w', 'k', 'd'}) {
    SCOPED_TRACE(policy);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      char policy_letter = policy;
      char occurred = 'n';
      qvdphs("s", policy_letter, occurred, 0, status);
      const int unit = open_binary(name, "new");
      for (const std::string_view header : {"ABCD", "ONCE", "abcd"}) put_number(unit, header, 1);
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { clnwhf(unit, "keep", status); });
      const std::string said = take_terminal();
      const bool left_open = connection(unit) != nullptr;
      Status tidying;
      if (left_open) clseq(unit, "delete", tidying);
      free_unit(unit, tidying);
      std::filesystem::remove(name);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!status.failed()) continue;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLNWHF)"), 1) << said;
      EXPECT_EQ(left_open, !status.text().starts_with("E-Duplicate headers")) << status.text();
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test::header_files
