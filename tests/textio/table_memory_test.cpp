// The layout of a labelled table keeps each row's total while a run of identical rows is pending, in a list as
// long as the table has rows. A refusal of the memory for that list is the table's own allocation failure,
// reported under its name, and not an end of the run past its trace.
#include "tests/textio/text_fixture.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using TableMemory = TextTest;

TEST_F(TableMemory, WithoutRoomForTheRowTotalsTheTableFailsUnderItsName) {
  constexpr int rows = 1237;
  const std::vector<float> values = one_to<float>(rows * 2);
  TablePrinter printer;
  printer.tables = tables;
  allocations::Refusal refusal;
  const Lines lines = written_by([&](int unit) {
    printer.unit = unit;
    take_terminal();
    // A row total is a real and an integer.
    refusal = allocations::refuse_allocation(rows * (sizeof(float) + sizeof(int)), [&] {
      wr2dmt({.reals = values, .dim1 = rows, .dim2 = 2, .nrows = rows, .ncols = 2}, printer, status);
    });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: WR2DMT)"), 1) << said;
  EXPECT_EQ(printer.form.code, 1);
  EXPECT_THAT(lines, Not(Contains(HasSubstr("TOTALS"))));
}

}  // namespace
}  // namespace yarv::test
