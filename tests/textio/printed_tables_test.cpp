#include <cstring>
#include <limits>

#include "tests/textio/text_fixture.h"
#include "textio/print/page_state.h"

namespace yarv::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::Ge;
using ::testing::SizeIs;

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

class PrintedTables : public TextTest {
 protected:
  PrintedTables() {
    printer.pages = {.length = 58, .width = 80, .page = 0, .mode = 0, .lines_used = 0, .min_rows = 2};
    printer.numbers = {.width = 9, .decimals = 2, .code = 1, .threshold = 2, .flag = 1};
    printer.tables = tables;
  }

  Lines table(const TableValues& values) {
    return written_by([&](int unit) {
      printer.unit = unit;
      wr2dmt(values, printer, status);
    });
  }

  Lines array(const ArrayPart& part) {
    return written_by([&](int unit) {
      printer.unit = unit;
      wr7dmt(part, printer, status);
    });
  }

  TablePrinter printer;
};

// Rows USA, EU and ROW; columns food and manufactures.
TEST_F(PrintedTables, ALabelledTableWithAllTotals) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6.5f};
  EXPECT_THAT(
      table(
          {.reals = values, .dim1 = 3, .dim2 = 2, .nrows = 3, .ncols = 2, .row_set = kReg, .col_set = kCom}),
      ElementsAre(" ",  //
                  "  COLUMN               1         2      ROW",
                  "  ROW                                   TOTALS", " No. Name           food   manufact..",
                  "   1 USA              1.00      4.00      5.00",
                  "   2 EU               2.00      5.00      7.00",
                  "   3 ROW              3.00      6.50      9.50",  //
                  " ",                                               //
                  "   COLUMN",                                       //
                  "   TOTALS             6.00     15.50     21.50"));
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(printer.pages.lines_used, 1 + 2 + 1 + 3 + 3);
  EXPECT_EQ(printer.form.code, 1);
}

// A block of 40 characters holds three columns of 6 + 1, one of 60 three of 11 + 1: the row totals then need
// a block of their own.
TEST_F(PrintedTables, RowTotalsAloneWhenTheColumnsFillTheBlocks) {
  printer.pages.width = 40;
  printer.numbers = {.width = 3, .decimals = 0, .threshold = 0};
  const std::vector<float> reals{1, 2, 3, 4, 5, 6};
  EXPECT_THAT(table({.reals = reals, .dim1 = 2, .dim2 = 3, .nrows = 2, .ncols = 3}),
              ElementsAre(" ", "  COLUMN             1      2      3", "  ROW",
                          "         1           1.     3.     5.", "         2           2.     4.     6.",
                          " ", "   COLUMN", "   TOTALS            3.     7.    11.", " ",
                          "                  ROW", "  ROW             TOTALS", "         1           9.",
                          "         2          12.", " ", "   MATRIX", "   TOTAL            21."));

  printer.pages.width = 60;
  const std::vector<int> integers{1, 2, 3, 4, 5, 6};
  const std::string row = blanks(9);
  EXPECT_THAT(
      table({.type = 'i', .integers = integers, .dim1 = 2, .dim2 = 3, .nrows = 2, .ncols = 3}),
      ElementsAre(" ", "  COLUMN" + blanks(16) + "1" + blanks(11) + "2" + blanks(11) + "3", "  ROW",
                  row + "1" + blanks(17) + "1" + blanks(11) + "3" + blanks(11) + "5",
                  row + "2" + blanks(17) + "2" + blanks(11) + "4" + blanks(11) + "6", " ", "   COLUMN",
                  "   TOTALS" + blanks(18) + "3" + blanks(11) + "7" + blanks(10) + "11", " ",
                  blanks(21) + "ROW", "  ROW" + blanks(16) + "TOTALS", row + "1" + blanks(17) + "9",
                  row + "2" + blanks(16) + "12", " ", "   MATRIX", "   TOTAL" + blanks(18) + "21"));
  EXPECT_EQ(printer.form.code, 1);
}

TEST_F(PrintedTables, FormsFitTheShapeAndComeBack) {
  const std::vector<float> values{2, 3};
  printer.form.code = 1;
  EXPECT_THAT(table({.reals = values, .dim1 = 1, .dim2 = 1, .nrows = 1, .ncols = 1}),
              ElementsAre(" ", "  COLUMN               1", "  ROW", "         1            2.00"));
  EXPECT_EQ(printer.form.code, 1);
  printer.form.code = 3;
  EXPECT_THAT(
      table({.reals = values, .dim1 = 2, .dim2 = 1, .nrows = 2, .ncols = 1}),
      ElementsAre(" ", "                    ROW", "  ROW               TOTALS", "         1            2.00",
                  "         2            3.00", " ", "   MATRIX", "   TOTAL              5.00"));
  printer.form.code = 5;  // one row: row totals, no column totals
  EXPECT_THAT(table({.reals = values, .dim1 = 1, .dim2 = 2, .nrows = 1, .ncols = 2}),
              ElementsAre(" ", "  COLUMN               1         2      ROW",
                          "  ROW                                   TOTALS",
                          "         1            2.00      3.00      5.00"));
  EXPECT_EQ(printer.form.code, 5);
}

TEST_F(PrintedTables, IdenticalRowsAreCollapsedFromTheThreshold) {
  printer.form.code = 2;
  const std::vector<float> values{1, 1, 2, 2, 2, 3, 3, 3};
  const TableValues eight{.reals = values, .dim1 = 8, .dim2 = 1, .nrows = 8, .ncols = 1};
  const std::string next = blanks(22) + "NEXT";
  EXPECT_THAT(table(eight),
              ElementsAre(" ", "  COLUMN               1", "  ROW", "         1            1.00",
                          "         2            1.00", "         3            2.00",
                          next + " 2 ROWS ARE IDENTICAL WITH ROW 3.", "         6            3.00",
                          next + " 2 ROWS ARE IDENTICAL WITH ROW 6."));
  printer.numbers.threshold = 3;
  EXPECT_THAT(table(eight), ElementsAre(" ", "  COLUMN               1", "  ROW",
                                        "         1            1.00", "         2            1.00",
                                        "         3            2.00", "         4            2.00",
                                        "         5            2.00", "         6            3.00",
                                        "         7            3.00", "         8            3.00"));
  printer.numbers.threshold = 0;
  EXPECT_THAT(table(eight), SizeIs(3 + 8));
}

TEST_F(PrintedTables, ExactZerosAreMarkedAndLargeValuesTakeTheGeneralForm) {
  printer.form.code = 2;
  const std::vector<float> values{0.0f, -0.0f, 0.001f, 123456789.0f, -0.5f};
  EXPECT_THAT(table({.reals = values, .dim1 = 1, .dim2 = 5, .nrows = 1, .ncols = 5}).back(),
              "         1            0.0*      0.0*      0.00  0.12E+09     -0.50");
  printer.numbers.decimals = 0;
  EXPECT_THAT(table({.reals = values, .dim1 = 1, .dim2 = 5, .nrows = 1, .ncols = 5}).back(),
              "         1              0.*       0.*       0.   0.1E+09       -0.");
  // Values that are not numbers fail both bounds and take the fixed-point form, which names them.
  printer.numbers.decimals = 2;
  const float infinity = std::numeric_limits<float>::infinity();
  const std::vector<float> odd{std::numeric_limits<float>::quiet_NaN(), infinity, -infinity};
  EXPECT_THAT(table({.reals = odd, .dim1 = 1, .dim2 = 3, .nrows = 1, .ncols = 3}).back(),
              "         1             NaN  Infinity -Infinity");
  EXPECT_TRUE(status.blank());
}

// A page of 20 lines with a header of one line and a footer of one leaves 16 for the body. After row 10 two
// lines are left, and rows 11 and 12, equal to row 10, are pending when row 13 finds that it would leave too
// few rows.
TEST_F(PrintedTables, PagesBreakWithFootersHeadersAndPendingRuns) {
  printer.pages = {.length = 20, .width = 80, .page = 4, .mode = 3, .lines_used = 0, .min_rows = 2};
  printer.form.code = 2;
  printer.headings.top = {{"Page %1 top"}, 1};
  printer.headings.bottom = {{"bottom of %1"}, 1};
  std::vector<float> values = one_to<float>(16);
  values[10] = values[11] = 10.0f;
  const Lines lines = table({.reals = values, .dim1 = 16, .dim2 = 1, .nrows = 16, .ncols = 1});
  EXPECT_FALSE(status.failed()) << status.text();
  Lines expected{"\f", "Page 5 top", " ", "  COLUMN               1", "  ROW"};
  const auto row = [](int number, const char* value) {
    return concat(edit_i(number, 10), blanks(13 - static_cast<int>(std::strlen(value))), value, ".00");
  };
  for (int r = 1; r <= 10; ++r) expected.push_back(row(r, std::to_string(r).c_str()));
  expected.insert(expected.end(),
                  {" ", " ", " ", " ", "bottom of 5", "\f", "Page 6 top", " ", "  COLUMN               1",
                   "  ROW", blanks(22) + "NEXT 2 ROWS ARE IDENTICAL WITH ROW 10."});
  for (int r = 13; r <= 16; ++r) expected.push_back(row(r, std::to_string(r).c_str()));
  for (int n = 0; n < 9; ++n) expected.push_back(" ");
  expected.push_back("bottom of 6");
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(printer.pages.page, 6);
}

// On the terminal a page break pauses: 'n' switches pauses and footers off, 'f' ends the table at once.
TEST_F(PrintedTables, PausesOnTheTerminal) {
  printer.unit = 0;
  printer.form.code = 2;
  printer.pause_on = true;
  printer.headings.top = {{"Page %1 top"}, 1};
  printer.headings.bottom = {{"bottom of %1"}, 1};
  const std::vector<float> values = one_to<float>(40);
  const TableValues forty{.reals = values, .dim1 = 40, .dim2 = 1, .nrows = 40, .ncols = 1};
  printer.pages = {.length = 20, .width = 80, .mode = 1, .min_rows = 2};
  type("n\n");
  wr2dmt(forty, printer, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(printer.pause_answer, 'c');
  EXPECT_FALSE(printer.pause_on);
  EXPECT_EQ(printer.headings.bottom.count, 0);
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Page 3 top"));
  EXPECT_THAT(shown, Not(HasSubstr("bottom of")));
  EXPECT_THAT(shown, HasSubstr("\n         40           40.00\n"));  // terminal lines begin with a blank

  printer.pause_on = true;
  printer.headings.bottom.count = 1;
  printer.pages = {.length = 20, .width = 80, .mode = 1, .min_rows = 2};
  type("F\n");
  wr2dmt(forty, printer, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(printer.pause_answer, 'f');
  EXPECT_EQ(printer.pages.page, 1);
  EXPECT_THAT(take_terminal(), Not(HasSubstr("Page 1 top")));
}

TEST_F(PrintedTables, BadTablesAreRefused) {
  const std::vector<float> values{1, 2};
  const std::pair<TableValues, const char*> cases[] = {
      {{.type = 'x', .reals = values}, "E-Unexpected DTYPE"},
      {{.reals = values, .dim1 = 0}, "E - Array dimensions non positive"},
      {{.reals = values, .nrows = -1}, "E - Sub array dimensions non positive"},
      {{.reals = values, .row1 = 0}, "E - Start positions non positive"},
      {{.reals = values, .dim1 = 2, .nrows = 2, .ncols = 2}, "E - End positions outside real array bounds"},
      {{.reals = values, .dim1 = 3, .nrows = 1, .ncols = 1}, "E - End positions outside real array bounds"},
      {{.type = 'i', .dim1 = 1, .nrows = 1, .ncols = 1}, "E - End positions outside integer array bounds"}};
  for (const auto& [values, reason] : cases) {
    status.clear();
    table(values);
    EXPECT_EQ(status.text(), reason);
  }
  status.clear();
  EXPECT_THAT(table({.reals = values, .dim1 = 2, .nrows = 0, .ncols = 1}),
              ElementsAre(" ", " ", " This array has a zero dimension and hence contains no data.", " "));
  printer.pages = {.length = 15, .width = 80, .min_rows = 9};
  printer.headings.part = {{"a", "b", "c", "d", "e", "f", "g", "h"}, 8};
  table({.reals = values, .dim1 = 2, .nrows = 2, .ncols = 1});
  EXPECT_EQ(status.text(), "E-Page length too small");
  EXPECT_EQ(printer.error_text, "E-Page length too small");
}

// A row or column shown beyond its set would take the label of the next set's first element ("food" after
// the three regions, "only" after the two goods): the table is refused before that line, as a fault of its
// caller. The column labels are formed before the block's heading, so that case writes nothing at all.
TEST_F(PrintedTables, ALabelBeyondItsSetIsRefused) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6};
  struct Case {
    int first_row;
    int first_column;
    const char* reason;
    std::size_t lines;      // written before the refusal
    const char* last_line;  // the last of them
  };
  const Case cases[] = {
      {2, 1, "E-ROWINT problem", 6, "   3 ROW              2.00      5.00      7.00"},
      {1, 2, "E-Column label out of range", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    status.clear();
    printer.form.first_row = c.first_row;
    printer.form.first_column = c.first_column;
    const Lines lines = table(
        {.reals = values, .dim1 = 3, .dim2 = 2, .nrows = 3, .ncols = 2, .row_set = kReg, .col_set = kCom});
    EXPECT_EQ(status.text(), c.reason);
    ASSERT_THAT(lines, SizeIs(c.lines));
    if (c.lines > 0) {
      EXPECT_EQ(lines.back(), c.last_line);
    }
    EXPECT_THAT(lines, Each(Not(HasSubstr("4 food"))));
  }
}

// A block that is neither the last one with its row totals nor the row totals alone has no column headings
// in the form of the row totals; the page check says so once in the trace.
TEST_F(PrintedTables, ABlockThatFitsNoHeadingIsRefused) {
  const std::pair<ColumnBlock, const char*> cases[] = {
      {{.first = 1, .last = 2}, "E-Invalid format mix"},
      {{.first = 1, .last = 2, .with_totals = true}, "E-Invalid format mix with last column"}};
  for (const auto& [block, reason] : cases) {
    SCOPED_TRACE(reason);
    printer.form.code = 3;
    PageState state{.body_limit = 40, .last_row = 3, .ncols = 2, .column_width = 9, .nclast = 1, .block = block};
    written_by([&](int unit) {
      printer.unit = unit;
      chknpg(1, state, printer, status);
    });
    EXPECT_EQ(status.text(), reason);
    const std::string shown = take_terminal();
    const std::string trace = "(ERROR RETURN FROM ROUTINE: CHKNPG)";
    ASSERT_THAT(shown, HasSubstr(trace));
    EXPECT_EQ(shown.find(trace), shown.rfind(trace));
  }
}

// The numbers that headings show are never negative: one that is, from a caller's numbering, is refused before
// anything of the page is written.
TEST_F(PrintedTables, ANegativeNumberForTheHeadingsIsRefused) {
  printer.form.code = 2;
  printer.form.first_row = -3;
  PageState state{.body_limit = 40, .last_row = 3, .ncols = 1, .column_width = 9, .nclast = 1,
                  .block = {.first = 1, .last = 1}};
  const Lines lines = written_by([&](int unit) {
    printer.unit = unit;
    chknpg(1, state, printer, status);
  });
  EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
  EXPECT_THAT(lines, SizeIs(0));
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CHKNPG)"));
}

// A page break on a unit that holds no file: the first line that cannot be written ends it, traced under the
// page check alone, whether that line is a blank above the footer or the form feed of the next page.
TEST_F(PrintedTables, APageBreakThatCannotBeWrittenStopsAtItsFirstLine) {
  struct Case {
    const char* name;
    bool footer_due;
  };
  for (const Case& c : {Case{"footer", true}, Case{"next page", false}}) {
    SCOPED_TRACE(c.name);
    status = Status();
    printer.headings.top = {{"Page %1 top"}, 1};
    printer.headings.bottom = {{"bottom of %1"}, 1};
    printer.unit = new_unit("NOFILE", status);
    ASSERT_FALSE(status.failed());
    PageState state{.request = PageRequest::new_page, .footer_due = c.footer_due, .body_limit = 40, .last_row = 3,
                    .ncols = 1, .column_width = 9, .nclast = 1};
    take_terminal();
    chknpg(1, state, printer, status);
    EXPECT_TRUE(status.failed());
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, Not(HasSubstr("ROUTINE: WRPARL)")));
    const std::string trace = "(ERROR RETURN FROM ROUTINE: CHKNPG)";
    ASSERT_THAT(shown, HasSubstr(trace));
    EXPECT_EQ(shown.find(trace), shown.rfind(trace)) << shown;
    Status freeing;
    free_unit(printer.unit, freeing);
  }
}

// Two lines are left on the page and at least two rows are kept together: a row within a block stays on the
// page unless the rows after it would spill over, fewer than two, onto the next one. The first row of a block
// needs room for the block heading as well.
TEST_F(PrintedTables, ARowStaysOnThePageUnlessTooFewRowsWouldFollowIt) {
  printer.form.code = 2;
  printer.headings.top = {{"Page %1 top"}, 1};
  const struct {
    int row, rows_after, lines_used;
    bool breaks;
  } cases[] = {{10, 5, 38, false}, {10, 3, 38, true}, {10, 2, 38, true}, {10, 1, 38, false},
               {10, 0, 39, false}, {10, 0, 40, true}, {1, 9, 36, false}, {1, 9, 37, true}};
  for (const auto& [row, rows_after, lines_used, breaks] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(row, rows_after, lines_used)));
    printer.pages.page = 0;
    PageState state{.lines_used = lines_used,
                    .body_limit = 40,
                    .row1 = 1,
                    .last_row = row + rows_after,
                    .ncols = 1,
                    .column_width = 9,
                    .nclast = 1,
                    .block = {.first = 1, .last = 1}};
    const int checked_row = row;
    const Lines lines = written_by([&](int unit) {
      printer.unit = unit;
      chknpg(checked_row, state, printer, status);
    });
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(state.request, breaks ? PageRequest::new_page : PageRequest::check);
    EXPECT_EQ(printer.pages.page, breaks ? 1 : 0);
    if (breaks) {
      EXPECT_EQ(state.lines_used, 1 + 1 + 2);
      EXPECT_THAT(lines, Contains("Page 1 top"));
    } else if (row == 1) {
      EXPECT_EQ(lines, (Lines{" ", "  COLUMN               1", "  ROW"}));
    } else {
      EXPECT_THAT(lines, SizeIs(0));
    }
  }
}

// A page break within a block: after the footer, the new page repeats the block heading below its header, with
// the part heading shown only from the line after those printed once. On the terminal, without pauses or a
// footer, the break is a single blank line.
TEST_F(PrintedTables, APageBreakWithinABlockRepeatsTheBlockHeading) {
  printer.form.code = 2;
  printer.headings.top = {{"Page %1 top"}, 1};
  printer.headings.part = {{"once", "row %2 of %4 to %5", "last"}, 3};
  printer.print_once = 1;
  const std::string labels = " No. Name     food";
  const auto full_page = [&] {
    return PageState{.lines_used = 40,
                     .body_limit = 40,
                     .print_all = false,
                     .row1 = 1,
                     .last_row = 9,
                     .ncols = 1,
                     .column_width = 9,
                     .nclast = 1,
                     .block = {.first = 1, .last = 1, .labels = labels}};
  };
  printer.headings.bottom = {{"bottom %1"}, 1};
  PageState state = full_page();
  const Lines lines = written_by([&](int unit) {
    printer.unit = unit;
    chknpg(5, state, printer, status);
  });
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lines, (Lines{" ", " ", "bottom 0", "\f", "Page 1 top", " ", "row 5 of 1 to 1", "last", " ",
                          "  COLUMN               1", "  ROW", labels}));
  EXPECT_EQ(state.lines_used, 1 + 3 + 1 + 2 + 1);
  EXPECT_EQ(state.request, PageRequest::new_page);

  printer.unit = 0;
  printer.headings.bottom.count = 0;
  state = full_page();
  take_terminal();
  chknpg(5, state, printer, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(take_terminal(), concat("  \n Page 2 top\n  \n row 5 of 1 to 1\n last\n  \n   COLUMN               1\n",
                                    "   ROW\n ", labels, "\n"));
}

TEST_F(PrintedTables, HeadingLinesReplacePlaceholdersAndPlaceGroups) {
  const std::vector<std::string> texts{"12", "x"};
  const std::pair<const char*, std::string> cases[] = {
      {"Page %1 of this file", "Page 12 of this file"},
      {"%7 and %2 and %1. and 5%", "%7 and x and %1. and 5%"},
      {"%0002 %0 %99999999999999999999 %02x", "x %0 %99999999999999999999 %02x"},
      {"%C(Title%C)", blanks(17) + "Title"},
      {"left %R(Page %1%R)", "left" + blanks(28) + "Page 12"},
      {"%L(a%L)%L(b%L) %C(%C)end", "ab end"},
      {"%C(open", "%C(open"}};
  for (const auto& [text, line] : cases) EXPECT_EQ(heading_line(text, texts, 40), line) << text;
  EXPECT_EQ(heading_line(std::string(60, '+'), texts, 40), std::string(39, '+'));
}

// A range of heading lines whose first is above its last writes nothing, wherever it lies; a range that
// would take a line from outside the table of lines is refused.
TEST_F(PrintedTables, EmptyRangesOfHeadingLinesWriteNothing) {
  const std::vector<std::string> lines{"one"};
  const std::tuple<int, int, const char*> cases[] = {
      {3, 2, ""}, {0, -1, ""}, {1, 1, ""}, {1, 2, "E-Heading line out of range"}, {0, 1, "E-Heading line out of range"}};
  for (const auto& [first_line, last_line, reason] : cases) {
    const int first = first_line, last = last_line;
    SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
    const Lines written = written_by([&](int unit) { wrparl(unit, lines, first, last, {}, 80, status); });
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(written.size(), first == 1 && last == 1 ? 1U : 0U);
  }
}

TEST_F(PrintedTables, ArraysAreCutIntoTablesWithTheirHeadings) {
  printer.use_labels = false;
  printer.form.code = 2;
  const std::vector<float> values = one_to<float>(24);
  const Lines lines = array({.reals = values, .dims = shape_of({3, 4, 2}), .sizes = shape_of({3, 4, 2})});
  EXPECT_THAT(lines, Contains("Next submatrix contains numbers from (1-3, 1-4, 1)"));
  EXPECT_THAT(lines, Contains("Next submatrix contains numbers from (1-3, 1-4, 2)"));
  EXPECT_THAT(lines, Contains("         3           15.00     18.00     21.00     24.00"));
  EXPECT_EQ(printer.headings.part.count, 0);

  // The first dimension fixed at 2: rows are the second, columns the third.
  const Lines fixed = array({.reals = values,
                             .dims = shape_of({3, 4, 2}),
                             .sizes = shape_of({1, 4, 2}),
                             .starts = shape_of({2, 1, 1})});
  EXPECT_THAT(fixed, Contains("Next submatrix contains numbers from (2, 1-4, 1-2)"));
  EXPECT_THAT(fixed, Contains("         4           11.00     23.00"));
}

// The positions that a submatrix heading shows are numbers of 0 or more: a selected element with a negative
// number is refused before any table, and the heading lines are given back.
TEST_F(PrintedTables, ANegativeSelectedElementIsRefusedInTheHeadings) {
  printer.form.code = 2;
  const std::vector<float> values = one_to<float>(12);
  const Lines lines = array({.reals = values,
                             .dims = shape_of({3, 2, 2}),
                             .sizes = shape_of({3, 2, 1}),
                             .starts = shape_of({1, 1, 2}),
                             .name = "V",
                             .sets = shape_of({1, 2, 2}),
                             .elements = shape_of({0, 0, -1})});
  EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
  EXPECT_THAT(lines, SizeIs(0));
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: WR7DMT)"));
  EXPECT_EQ(printer.headings.part.count, 0);
}

TEST_F(PrintedTables, OneDimensionRunsAcrossThePageWhenAsked) {
  printer.form.code = 2;
  const std::vector<float> values{1, 2, 3};
  const ArrayPart part{.reals = values,
                       .dims = shape_of({3}),
                       .sizes = shape_of({3}),
                       .ndims = 1,
                       .name = "X",
                       .sets = shape_of({kReg}),
                       .one_row = true};
  EXPECT_THAT(array(part),
              ElementsAre(" ", " Next submatrix contains numbers from X(REG) part, which are",
                          "  positions (1-3) of X(REG).", " ", "  COLUMN               1         2         3",
                          "  ROW", " No.                USA        EU       ROW",
                          "         1            1.00      2.00      3.00"));
  ArrayPart column = part;
  column.one_row = false;
  const Lines lines = array(column);
  EXPECT_THAT(lines, SizeIs(6 + 3));
  EXPECT_EQ(lines.back(), "   3 ROW              3.00");
}

TEST_F(PrintedTables, TablesOfAnArrayShareThePageMode) {
  printer.use_labels = false;
  printer.form.code = 2;
  printer.pages = {.length = 40, .width = 80, .page = 0, .mode = 3, .lines_used = 0, .min_rows = 2};
  printer.headings.bottom = {{"bottom of %1"}, 1};
  const std::vector<float> values = one_to<float>(12);
  const Lines lines = array({.reals = values, .dims = shape_of({2, 2, 3}), .sizes = shape_of({2, 2, 3})});
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::ranges::count(lines, "\f"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.front(), "\f");
  EXPECT_EQ(std::ranges::count(lines, "bottom of 1"), 1);
  EXPECT_EQ(lines.back(), "bottom of 1");
  EXPECT_EQ(printer.pages.mode, 2);  // as set for the last table
  EXPECT_EQ(printer.headings.bottom.count, 1);
}

TEST_F(PrintedTables, AnArrayWithAZeroDimensionHasNoTables) {
  const std::vector<float> values(3);
  EXPECT_EQ(array({.reals = values, .dims = shape_of({3, 1}), .sizes = shape_of({3, 0})}),
            Lines({" ", " ", " This array has a zero dimension and hence contains no data.", " "}));
  EXPECT_FALSE(status.failed()) << status.text();
}

// An integer array may be declared with a size of 0 and shows the same notice; a real one may not.
TEST_F(PrintedTables, AnIntegerArrayDeclaredWithASizeOfZeroHasNoTables) {
  const std::vector<int> integers(3);
  EXPECT_EQ(array({.type = 'i', .integers = integers, .dims = shape_of({3, 0}), .sizes = shape_of({3, 0})}),
            Lines({" ", " ", " This array has a zero dimension and hence contains no data.", " "}));
  EXPECT_FALSE(status.failed()) << status.text();
  const std::vector<float> reals(3);
  EXPECT_THAT(array({.reals = reals, .dims = shape_of({3, 0}), .sizes = shape_of({3, 0})}), ::testing::IsEmpty());
  EXPECT_EQ(status.text(), "E-Check failure on inputs");
}

TEST_F(PrintedTables, AStopAtAPauseEndsTheArray) {
  printer.use_labels = false;
  printer.form.code = 2;
  printer.pause_on = true;
  printer.pages = {.length = 20, .width = 80, .mode = 0, .min_rows = 2};
  const std::vector<float> values = one_to<float>(120);
  type("f\n");
  wr7dmt({.reals = values, .dims = shape_of({30, 2, 2}), .sizes = shape_of({30, 2, 2})}, printer, status);
  EXPECT_FALSE(status.failed()) << status.text();
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Next submatrix contains numbers from (1-30, 1-2, 1)"));
  EXPECT_THAT(shown, Not(HasSubstr("(1-30, 1-2, 2)")));
  EXPECT_EQ(printer.headings.part.count, 0);
}

// A scalar names no dimension: one table of one value and no submatrix heading, so short heading lines do not
// matter.
TEST_F(PrintedTables, AScalarIsOneTableWithoutASubmatrixHeading) {
  printer.form.code = 2;
  printer.headings.line_length = 60;
  const std::vector<float> values{2.5f};
  const Lines lines = array({.reals = values, .name = "S"});
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(lines, Each(Not(HasSubstr("Next submatrix"))));
  const auto shows_value = [](const std::string& line) { return line.find("2.50") != std::string::npos; };
  EXPECT_EQ(std::ranges::count_if(lines, shows_value), 1);
  EXPECT_EQ(printer.headings.part.count, 0);
}

TEST_F(PrintedTables, ArrayInputsAreChecked) {
  printer.use_labels = false;
  const std::vector<float> values(6);
  array({.reals = values, .dims = shape_of({3, 2}), .sizes = shape_of({3, 2}), .starts = shape_of({2})});
  EXPECT_EQ(status.text(), "E-Check failure on inputs");
  status.clear();
  array({.reals = values, .dims = shape_of({3, 3}), .sizes = shape_of({3, 3})});
  EXPECT_EQ(status.text(), "E-Check failure on inputs");
  status.clear();
  printer.headings.line_length = 60;
  array({.reals = values, .dims = shape_of({3, 2}), .sizes = shape_of({3, 2})});
  EXPECT_EQ(status.text(), "E-Matrix headers too short");
  EXPECT_EQ(printer.error_text, "E-Matrix headers too short");
  printer.error_text.clear();
  status.clear();
  printer.headings.line_length = 200;
  printer.headings.part.count = 8;
  array({.reals = values, .dims = shape_of({3, 2}), .sizes = shape_of({3, 2})});
  EXPECT_EQ(status.text(), "E-Too many matrix headers already defined");
  EXPECT_EQ(printer.headings.part.count, 8);
}

}  // namespace
}  // namespace yarv::test
