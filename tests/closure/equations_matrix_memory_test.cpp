// The structure check of the whole equation system sorts the entries into column order first, in a copy that
// is as long as the entries: a refusal of that memory is the check's own allocation failure, with its trace,
// not an exception out of the routine.
#include <string>
#include <vector>

#include "closure/equations_file.h"
#include "tests/solve/small_system.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using EquationsMatrixMemory = SmallSystem;

TEST_F(EquationsMatrixMemory, WithoutRoomForTheSortedEntriesTheCheckFailsWithItsTrace) {
  // So many entries that their copy takes a size of its own.
  constexpr int kRows = 1237;
  describe(kRows, std::vector<int>(kRows, 1), std::string(kRows, 'n'));
  std::vector<SystemEntry> diagonal;
  for (int r = kRows; r >= 1; --r) diagonal.push_back({r, r, 2.0f});
  fill(diagonal, kRows);
  take_terminal();
  EquationsMatrixFindings found;
  const bool thrown = allocations::throws_when_refused(kRows * sizeof(float), [&] {
    found = eqrcz2_equations(kRows, kRows, status);
  });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: EQRCZ2)"), 1) << shown;

  // With the memory, the same entries are sorted into column order and have nothing to report.
  status.clear();
  take_terminal();
  found = eqrcz2_equations(kRows, kRows, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(found.row_without_entries || found.row_all_zero || found.column_without_entries ||
               found.column_all_zero);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(dqinc5::colptr(1), 1);
  EXPECT_EQ(dqinc5::colptr(kRows + 1), kRows + 1);
  EXPECT_EQ(std::tuple(zgmnz::eqrow(1), zgmnz::eqcol(1)), std::tuple(1, 1));
  EXPECT_EQ(std::tuple(zgmnz::eqrow(kRows), zgmnz::eqcol(kRows)), std::tuple(kRows, kRows));
}

}  // namespace
}  // namespace yarv::test
