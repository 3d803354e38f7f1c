// Work memory of the text writers: a labelled table keeps each row's total while a run of identical rows is
// pending, and the array writers hold the part they move packed. A refusal of that memory is the routine's own
// allocation failure, reported under its name, and not an end of the run past its trace.
#include <functional>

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

// The page is too short for the headings: the reason is also the caller's copy of the error text, whose
// memory is the table's own.
TEST_F(TableMemory, WithoutRoomForTheCopyOfItsErrorTheTableFailsUnderItsName) {
  const std::vector<float> values = one_to<float>(4);
  TablePrinter printer;
  printer.tables = tables;
  printer.pages.length = 15;
  printer.headings.top.count = 5;   // 15 - 5 - 2 leaves 8 lines, less than 2 rows and the 8 part lines
  printer.headings.part.count = 8;
  const std::string_view reason = "E-Page length too small";
  // What the copy asks for: the capacity that an empty text takes on for the reason, and its terminating null.
  std::string copy;
  copy = reason;
  const std::size_t copy_size = copy.capacity() + 1;
  allocations::Refusal refusal;
  written_by([&](int unit) {
    printer.unit = unit;
    take_terminal();
    refusal = allocations::refuse_allocation(copy_size, [&] {
      wr2dmt({.reals = values, .dim1 = 2, .dim2 = 2, .nrows = 2, .ncols = 2}, printer, status);
    });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: WR2DMT)"), 1) << said;
  EXPECT_EQ(printer.form.code, 1);

  // With the memory, both the status and the copy say why.
  status.clear();
  written_by([&](int unit) {
    printer.unit = unit;
    wr2dmt({.reals = values, .dim1 = 2, .dim2 = 2, .nrows = 2, .ncols = 2}, printer, status);
  });
  EXPECT_EQ(status.text(), reason);
  EXPECT_EQ(printer.error_text, reason);
}

// The packed part of an array of 1237 values, reals or integers, is a size that nothing else of the write asks
// for; no value of the array is written.
TEST_F(TableMemory, WithoutRoomForThePackedPartAnArrayIsNotWritten) {
  constexpr int count = 1237;
  std::vector<float> reals = one_to<float>(count);
  std::vector<int> integers = one_to<int>(count);
  const struct {
    const char* kind;
    std::size_t refused;
    std::function<bool(TextArrayRequest&)> write;
    const char* trace;
  } cases[] = {
      {"reals", count * sizeof(float), [&](TextArrayRequest& r) { return rwr7tx(r, reals, status); }, "RWR7TX"},
      {"integers", count * sizeof(int), [&](TextArrayRequest& r) { return rwi2tx(r, integers, status); }, "RWI2TX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    status.clear();
    TextArrayRequest request{.ndim = 1, .block = ArrayBlock::whole(shape_of({count})), .dftopt = "row"};
    request.action = 'w';
    allocations::Refusal refusal;
    bool done = true;
    const Lines lines = written_by([&](int unit) {
      request.unit = unit;
      take_terminal();
      refusal = allocations::refuse_allocation(c.refused, [&] { done = c.write(request); });
    });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(done);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")), 1) << said;
    // Only the line that says how much data follows, and no value.
    EXPECT_THAT(lines, Each(Not(HasSubstr("1.0"))));
    EXPECT_LE(lines.size(), 2U);
  }
}

// Each table of a printed array is copied into a work array of its size, reals or integers: a table of 1237 rows
// and 3 columns is a size that nothing else of the printing asks for. Without that room no table is printed.
TEST_F(TableMemory, WithoutRoomForTheCopyOfATableThePrintedArrayFailsUnderItsName) {
  constexpr int rows = 1237, cols = 3;
  const std::vector<float> reals = one_to<float>(rows * cols);
  const std::vector<int> integers = one_to<int>(rows * cols);
  const struct {
    char type;
    std::size_t refused;
  } cases[] = {{'r', rows * cols * sizeof(float)}, {'i', rows * cols * sizeof(int)}};
  for (const auto& [type, refused] : cases) {
    SCOPED_TRACE(type);
    status.clear();
    TablePrinter printer;
    printer.use_labels = false;
    allocations::Refusal refusal;
    const Lines lines = written_by([&](int unit) {
      printer.unit = unit;
      take_terminal();
      refusal = allocations::refuse_allocation(refused, [&] {
        wr7dmt({.type = type,
                .reals = reals,
                .integers = integers,
                .dims = shape_of({rows, cols}),
                .sizes = shape_of({rows, cols}),
                .name = "BIG"},
               printer, status);
      });
    });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)")) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: WR7DMT)"), 1) << said;
    EXPECT_THAT(lines, Each(Not(HasSubstr("1237"))));
  }
}

}  // namespace
}  // namespace yarv::test
