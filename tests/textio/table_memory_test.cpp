// Work memory of the text writers: a labelled table keeps each row's total while a run of identical rows is
// pending, and the array writers hold the part they move packed. A refusal of that memory is the routine's own
// allocation failure, reported under its name, and not an end of the run past its trace.
#include <algorithm>
#include <functional>

#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "tests/textio/text_fixture.h"
#include "textio/internal/text_values.h"
#include "textio/print/page_state.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

class TableMemory : public TextTest {
 protected:
  // The refusal of an allocation of `size` bytes while `call` writes to the file data.txt.
  allocations::Refusal refused_while_writing(std::size_t size, const std::function<void(int)>& call) {
    allocations::Refusal refusal;
    written_by([&](int unit) {
      take_terminal();
      refusal = allocations::refuse_allocation(size, [&] { call(unit); });
    });
    return refusal;
  }

  // Refuses in turn each allocation of 1 to 512 bytes through `refused_at`, which makes the call with that size
  // refused: each refusal used must be the routine's own allocation failure, traced once under its name, and no
  // std::bad_alloc may leave the routine. The count of refusals used.
  int expect_each_refusal_its_own(std::string_view routine,
                                  const std::function<allocations::Refusal(std::size_t)>& refused_at) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const allocations::Refusal refusal = refused_at(size);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
    }
    return refused;
  }

  // A matrix of 2 x 3 values typed at the terminal is asked for row by row by `read` (the reader `routine`):
  // every allocation that the reading makes, of its prompts and of the lines typed, is refused in turn, and
  // each refusal is the reader's own allocation failure, traced under its name. With the memory, the rows are
  // read.
  template <class Value, class Read>
  void expect_terminal_rows_read_or_their_readers_failure(std::string_view routine, Read read) {
    const RetainedDimensions shape{.count = 2, .sizes = {2, 3, 1, 1, 1, 1, 1}, .map = {1, 2, 0, 0, 0, 0, 0}};
    std::vector<Value> values(6);
    const int refused = expect_each_refusal_its_own(routine, [&](std::size_t size) {
      status.clear();
      type("1 2 3\n4 5 6\n");
      take_terminal();
      return allocations::refuse_allocation(size, [&] { read(shape, values, status); });
    });
    EXPECT_GT(refused, 0);
    status.clear();
    type("1 2 3\n4 5 6\n");
    EXPECT_TRUE(read(shape, values, status));
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_THAT(values, ElementsAre(1, 4, 2, 5, 3, 6));
  }

  // The same for a call that writes to the file data.txt and makes texts longer than a string holds in place,
  // so that some refusal is used; with the memory, the call succeeds.
  void expect_each_refusal_while_writing_its_own(std::string_view routine, const std::function<void(int)>& call) {
    EXPECT_GT(expect_each_refusal_its_own(
                  routine, [&](std::size_t size) { return refused_while_writing(size, call); }),
              0);
    written_by([&](int unit) { call(unit); });
    EXPECT_TRUE(status.blank()) << status.text();
  }
};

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

// A table refuses a type of values it does not know and a part beyond its array with the internal-error
// notice, and more columns to a block than its limit of 100 (which only a page wider than any caller gives
// asks for) with the parameter check's message; both are made of strings. Every allocation of them is refused
// in turn, and each refusal is the table's own failure, traced once under its name, without a std::bad_alloc
// leaving it.
TEST_F(TableMemory, EveryAllocationOfTheReportsOfARefusedTableIsTheTablesOwnFailure) {
  constexpr int columns = 150;
  const std::vector<float> values = one_to<float>(columns);
  struct Case {
    TableValues table;
    int width;
    std::string_view reason;
  };
  const Case cases[] = {
      {{.type = 'x', .reals = values, .dim1 = 1, .dim2 = columns, .nrows = 1, .ncols = 1},
       80,
       "E-Unexpected DTYPE"},
      {{.reals = values, .dim1 = 1, .dim2 = columns, .nrows = 2, .ncols = 1},
       80,
       "E - End positions outside real array bounds"},
      {{.reals = values, .dim1 = 1, .dim2 = columns, .nrows = 1, .ncols = columns},
       2000,
       "E-Parameter value problem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TablePrinter printer;
    printer.tables = tables;
    const auto run = [&](std::size_t size) {
      status.clear();
      printer.pages.width = c.width;
      return refused_while_writing(size, [&](int unit) {
        printer.unit = unit;
        wr2dmt(c.table, printer, status);
      });
    };
    EXPECT_GT(expect_each_refusal_its_own("WR2DMT", run), 0);
    // With the memory, the table is refused for its reason.
    run(0);
    EXPECT_EQ(status.text(), c.reason);
    take_terminal();
  }
}

// The headings of a display are made as strings: a refusal of memory for one is the display's own allocation
// failure, and nothing is written.
TEST_F(TableMemory, WithoutRoomForItsHeadingsTheDisplayFailsUnderItsName) {
  zgdspi = {.width = 80, .length = 58, .decimals = 1, .page = 3, .lines_used = 10};
  const std::vector<float> values = one_to<float>(6);
  const NamedValues x{
      .reals = values, .dims = shape_of({3, 2}), .name = "X", .narg = 2, .sets = shape_of({kReg, kCom})};
  const DisplayedPart whole{
      .counts = shape_of({3, 2}), .full_sizes = shape_of({3, 2}), .range_sets = shape_of({kReg, kCom})};
  allocations::Refusal refusal;
  const Lines lines = written_by([&](int unit) {
    take_terminal();
    // The rule of 200 plus signs that opens the part heading.
    refusal = allocations::refuse_allocation(201, [&] { zgdsp(unit, x, whole, tables, status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGDSP)"), 1) << said;
  EXPECT_THAT(lines, ElementsAre());
  EXPECT_EQ(zgdspi.lines_used, 10);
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

// A reader of a text array gathers each column (or row) of values before it places them: a column of 1237
// values, reals or integers, is a size that nothing else of the read asks for (the packed part of a matrix of two
// such columns is twice that). Without that room the reader fails under its name and the array keeps its values.
TEST_F(TableMemory, WithoutRoomForAColumnOfValuesTheReaderFailsUnderItsName) {
  constexpr int rows = 1237, cols = 2;
  std::string text;
  // Each column begins on a line of its own.
  for (int value = 1; value <= rows * cols; ++value) {
    text += concat(" ", std::to_string(value), value % 10 == 0 || value % rows == 0 ? "\n" : "");
  }
  std::vector<float> reals(rows * cols, -1.0f);
  std::vector<int> integers(rows * cols, -1);
  const struct {
    const char* kind;
    std::size_t refused;
    std::function<bool(TextArrayRequest&)> read;
    const char* trace;
    std::function<bool()> untouched;
  } cases[] = {
      {"real", rows * sizeof(float), [&](TextArrayRequest& r) { return rwr7tx(r, reals, status); }, "R7RVTX",
       [&] { return std::ranges::all_of(reals, [](float v) { return v == -1.0f; }); }},
      {"integer", rows * sizeof(int), [&](TextArrayRequest& r) { return rwi2tx(r, integers, status); }, "R2IATX",
       [&] { return std::ranges::all_of(integers, [](int v) { return v == -1; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TextArrayRequest request{.ndim = 2, .block = ArrayBlock::whole(shape_of({rows, cols})), .dftopt = "row"};
    allocations::Refusal refusal;
    bool done = true;
    reading(concat(std::to_string(rows), " ", std::to_string(cols), " ", c.kind, " col_order;\n", text),
            [&](int unit) {
              request.unit = unit;
              refusal = allocations::refuse_allocation(c.refused, [&] { done = c.read(request); });
            });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(done);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")), 1) << said;
    EXPECT_TRUE(c.untouched());

    // With the memory, the values are read.
    reading(concat(std::to_string(rows), " ", std::to_string(cols), " ", c.kind, " col_order;\n", text),
            [&](int unit) {
              request.unit = unit;
              EXPECT_TRUE(c.read(request));
            });
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_FALSE(c.untouched());
  }
  EXPECT_EQ(integers[rows], rows + 1);
  EXPECT_EQ(reals[rows * cols - 1], float{rows * cols});
}

// The parser of a "how much data" line reads each line of the file whole before it looks at its first 512
// characters: a line of 1008 characters, most of them trailing blanks, takes a string of that length and its
// terminating null, which nothing else of the parse asks for (the file, which holds a further line, is read in
// pieces of another size). Without that room the parser fails under its name.
TEST_F(TableMemory, WithoutRoomForALongLineTheHowMuchDataParserFailsUnderItsName) {
  const std::string line = "3 real ;" + std::string(1000, ' ') + "\n1 2 3\n";
  allocations::Refusal refusal;
  HowMuchData found;
  reading(line, [&](int unit) {
    refusal = allocations::refuse_allocation(1009, [&] { found = txhmdf(unit, 'r', {}, status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(found.success);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: TXHMDF)"), 1) << said;

  // With the memory, the line is read.
  reading(line, [&](int unit) { found = txhmdf(unit, 'r', {}, status); });
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(found.success);
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[0], 3);
}

// The message that tells a kind of data found from the one expected is made of strings: every allocation that it
// makes is refused in turn, and each refusal is the check's own allocation failure, traced under its name.
TEST_F(TableMemory, EveryAllocationOfTheMessageOfTheKindCheckIsItsOwnFailure) {
  const int refused = expect_each_refusal_its_own("QVCDT", [&](std::size_t size) {
    status.clear();
    take_terminal();
    return allocations::refuse_allocation(size, [&] { EXPECT_FALSE(qvcdt('i', 'r', status)); });
  });
  EXPECT_GT(refused, 0);
  // With the memory, the kinds are told apart and no error is set.
  status.clear();
  take_terminal();
  EXPECT_FALSE(qvcdt('i', 'r', status));
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(take_terminal(), HasSubstr("Expected integer data but found real data on the file."));
}

// Without a record length, a spreadsheet line of integers holds the whole vector: 1237 values make a line of
// 13608 characters, whose string grows to room for 15360 and its terminating null, a size that nothing else of
// the write asks for. Without that room the writer fails under its name and writes no line.
TEST_F(TableMemory, WithoutRoomForItsLineTheSpreadsheetWriterOfIntegersFailsUnderItsName) {
  constexpr int count = 1237;
  const std::vector<int> values = one_to<int>(count);
  allocations::Refusal refusal;
  bool done = true;
  const Lines lines = written_by([&](int unit) {
    take_terminal();
    refusal = allocations::refuse_allocation(
        15361, [&] { done = txwiss(unit, values, {1, count, 1}, 0, ',', status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(done);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: TXWISS)"), 1) << said;
  EXPECT_THAT(lines, ElementsAre());

  // With the memory, the line is written.
  const Lines written =
      written_by([&](int unit) { EXPECT_TRUE(txwiss(unit, values, {1, count, 1}, 0, ',', status)); });
  EXPECT_TRUE(status.blank()) << status.text();
  ASSERT_THAT(written, testing::SizeIs(1));
  EXPECT_EQ(written[0].size(), std::size_t{1 + count * 11});
}

// The writers of sets, mappings and the variable list make their quoted texts, comments and lines as strings.
// Every allocation that one of them makes is refused in turn: each refusal is the writer's own allocation
// failure, traced under its name, and no std::bad_alloc leaves the writer.
TEST_F(TableMemory, EveryAllocationOfTheWritersOfModelListsIsTheirOwnFailure) {
  const std::vector<int> images{2, 1, 2};
  const std::vector<FixedText<15>> names{"qo", "pm", "walras"};
  const std::vector<FixedText<80>> labels{"output of everything supplied", "price", "check"};
  const std::vector<int> arguments{1, 2, 0}, components{3, 6, 1}, sets{1, 2, 1};
  const std::vector<char> states{'c', 'B', 'o'};
  const VariableTablesView variables{3, names, arguments, labels, components, states, sets};
  struct Case {
    std::string_view routine;
    std::function<void(int)> call;
  };
  const Case cases[] = {
      {"TXWCAR", [&](int unit) { txwcar(unit, stel, 4, 2, 12, {{"AB  ", "The traded goods of the model"}}, status); }},
      {"WRMPTX", [&](int unit) { wrmptx('c', unit, {"MAP", images, kReg, kCom}, tables, status); }},
      {"WRMPTX", [&](int unit) { wrmptx('i', unit, {"MAP", images, kReg, kUnnamed}, tables, status); }},
      {"VNCSVI", [&](int unit) { vncsvi("svi", unit, variables, status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expect_each_refusal_while_writing_its_own(c.routine, c.call);
  }
}

// The writer of the "how much data" line of an array makes its comments and its line as strings: every
// allocation that it makes is refused in turn, and each refusal is its own allocation failure, traced under its
// name.
TEST_F(TableMemory, EveryAllocationOfTheWritersOfHowMuchDataLinesIsTheirOwnFailure) {
  struct Case {
    std::string_view routine;
    std::function<void(int)> call;
  };
  const Case cases[] = {
      {"TXPHMD",
       [&](int unit) {
         std::string dftopt = "sso";
         txphmd({.action = 'w', .unit = unit, .sizes = shape_of({2, 3, 4}), .show_shape = true}, dftopt, status);
       }},
      {"TXPHMD",
       [&](int unit) {
         std::string dftopt = "col";
         txphmd({.action = 'w', .unit = unit, .kind = 'i', .sizes = shape_of({2, 3})}, dftopt, status);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expect_each_refusal_while_writing_its_own(c.routine, c.call);
  }
}

// The question of the order of a matrix typed at the terminal is made of strings: every allocation that it
// makes is refused in turn, and each refusal is the asker's own allocation failure, traced under its name.
TEST_F(TableMemory, EveryAllocationOfTheQuestionOfTheOrderIsItsOwnFailure) {
  const int refused = expect_each_refusal_its_own("TXORTR", [&](std::size_t size) {
    status.clear();
    type("c\n");
    take_terminal();
    return allocations::refuse_allocation(size, [&] { txortr(2, status); });
  });
  EXPECT_GT(refused, 0);
  // With the memory, the answer is taken.
  status.clear();
  type("c\n");
  EXPECT_EQ(txortr(2, status), "col");
  EXPECT_TRUE(status.blank()) << status.text();
}

TEST_F(TableMemory, EveryAllocationOfTheTerminalInputOfIntegersIsTheReadersOwnFailure) {
  expect_terminal_rows_read_or_their_readers_failure<int>(
      "R2IATX", [](const RetainedDimensions& shape, std::vector<int>& values, Status& status) {
        return r2iatx(0, "row", shape, values, status);
      });
}

TEST_F(TableMemory, EveryAllocationOfTheTerminalInputOfRealsIsTheReadersOwnFailure) {
  expect_terminal_rows_read_or_their_readers_failure<float>(
      "R7RVTX", [](const RetainedDimensions& shape, std::vector<float>& values, Status& status) {
        return r7rvtx(0, "row", shape, values, status);
      });
}

// A vector or an array too small for the values is reported in lines of text, which are strings: every
// allocation that the report makes is refused in turn, and each refusal is the routine's own failure, traced
// under its name. With the memory, the report ends the transfer without an error.
TEST_F(TableMemory, EveryAllocationOfTheReportsOfRoomTooSmallForTheValuesIsTheRoutinesOwnFailure) {
  std::vector<float> values = one_to<float>(6);
  const struct {
    std::string_view what;
    std::function<bool(int)> call;
    std::string_view report;
  } cases[] = {
      {"a vector too short",
       [&](int unit) {
         TextArrayRequest request{.action = 'w', .unit = unit, .ndim = 2, .block = {.counts = shape_of({2, 3})}};
         return rwr7tx(request, PackedValues{.values = std::span(values).first(5), .capacity_name = "MMVEC"},
                       status);
       },
       "be increased from its present value of 5 to at least 6."},
      {"an array too small",
       [&](int unit) {
         TextArrayRequest request{.action = 'w',
                                  .unit = unit,
                                  .ndim = 2,
                                  .block = {.dims = shape_of({2, 3}), .starts = shape_of({2}),
                                            .counts = shape_of({2, 3})}};
         return rwr7tx(request, values, status);
       },
       "dimensions would need to be increased."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    bool done = true;
    const int refused = expect_each_refusal_its_own("RWR7TX", [&](std::size_t size) {
      return refused_while_writing(size, [&](int unit) { done = each.call(unit); });
    });
    EXPECT_GT(refused, 0);
    written_by([&](int unit) { done = each.call(unit); });
    EXPECT_FALSE(done);
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_THAT(take_terminal(), HasSubstr(std::string(each.report)));
  }
}

// The writer of a real array makes its comments, its labels and the lines of a spreadsheet as strings. Every
// allocation that it makes is refused in turn: each refusal is the writer's own failure, traced under its name
// (a lack of memory, or a line of the formatter that could not be written), or, when the refusal is met by the
// write of a spreadsheet line, the failed write of that line, which is reported without an error; no
// std::bad_alloc leaves the writer.
TEST_F(TableMemory, EveryAllocationOfTheWriterOfRealArraysIsItsOwnFailure) {
  const auto request = [&](int unit, std::initializer_list<int> sizes, std::string_view dftopt) {
    TextArrayRequest made{.action = 'w',
                          .unit = unit,
                          .ndim = static_cast<int>(sizes.size()),
                          .block = ArrayBlock::whole(shape_of(sizes)),
                          .dftopt = std::string(dftopt),
                          .element_names = true,
                          .name = "X",
                          .sets = {kReg, kCom, kReg, 0, 0, 0, 0},
                          .tables = tables};
    return made;
  };
  const struct {
    std::string_view what;
    std::initializer_list<int> sizes;
    std::string_view dftopt;
    int record_length;
  } cases[] = {
      {"a labelled spreadsheet in pieces", {3, 2}, "sse", 68},
      {"a labelled spreadsheet of matrices", {3, 2, 3}, "sse", 0},
      {"rows of matrices", {3, 2, 3}, "row", 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    std::vector<float> values = one_to<float>(value_count(shape_of(each.sizes)));
    bool done = false;
    const auto call = [&](int unit) {
      TextArrayRequest made = request(unit, each.sizes, each.dftopt);
      made.record_length = each.record_length;
      done = rwr7tx(made, values, status);
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const allocations::Refusal refusal = refused_while_writing(size, call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_FALSE(done);
      if (status.failed()) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RWR7TX)"), 1) << said;
      } else {
        EXPECT_THAT(said, HasSubstr("** ERROR during write to unit number")) << said;
        EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)")) << said;
      }
    }
    EXPECT_GT(refused, 0);
    // With the memory, the array is written.
    written_by(call);
    EXPECT_TRUE(done);
    EXPECT_TRUE(status.blank()) << status.text();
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
  for (const auto& each : cases) {
    SCOPED_TRACE(each.type);
    status.clear();
    TablePrinter printer;
    printer.use_labels = false;
    allocations::Refusal refusal;
    const Lines lines = written_by([&](int unit) {
      printer.unit = unit;
      take_terminal();
      refusal = allocations::refuse_allocation(each.refused, [&] {
        wr7dmt({.type = each.type,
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

// The writers of lines of values, headings, size texts and placed texts make their texts as strings. Every
// allocation that one of them makes is refused in turn: each refusal is the writer's own allocation failure,
// traced under its name, and no std::bad_alloc leaves the writer.
TEST_F(TableMemory, EveryAllocationOfTheLineWritersIsTheirOwnFailure) {
  const std::vector<float> values = one_to<float>(12);
  const VectorLabels labels{
      .first = true, .fixed_digit = '2', .running_digit = '1', .fixed_set = kReg, .fixed_index = 2,
      .running_set = kUnnamed, .tables = tables};
  const Dimensions7 big_sizes{1000000, 2000000, 3000000, 4000000, 5000000, 6000000, 7000000};
  struct Case {
    std::string_view routine;
    std::function<void(int)> call;  // the unit of a file it may write to
  };
  const Case cases[] = {
      {"QVOARE", [&](int) { qvoare('t', 0, values, {.start = 1, .count = 12}, &labels, status); }},
      {"QVOARE", [&](int unit) { qvoare('f', unit, values, {.start = 1, .count = 12}, nullptr, status); }},
      {"TXSMHD",
       [&](int unit) {
         txsmhd(true, unit,
                {.ndim = 3,
                 .element_names = true,
                 .name = "VIMS",
                 .sets = {kCom, kReg, kReg, 0, 0, 0, 0},
                 .indices = {0, 0, 2, 0, 0, 0, 0},
                 .retained = {.count = 3, .sizes = {2, 3, 3, 1, 1, 1, 1}, .map = {1, 2, 3, 0, 0, 0, 0}},
                 .tables = tables},
                status);
       }},
      {"QVCXSZ", [&](int) { qvcxsz(7, big_sizes, status); }},
      {"QVPTCS2", [&](int) { qvptcs2('l', "manufactures", 40, 'r', status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expect_each_refusal_while_writing_its_own(c.routine, c.call);
  }
}

// The printers of labelled tables make their row labels, lines of values, headings and work copies as strings
// and vectors. Every allocation that one of them makes is refused in turn: each refusal is the printer's own
// allocation failure, traced under its name, and no std::bad_alloc leaves the printer.
TEST_F(TableMemory, EveryAllocationOfTheTablePrintersIsTheirOwnFailure) {
  const std::vector<float> reals = one_to<float>(12);
  // The printer's heading lines are made once, outside the refusals; each call starts from its first page.
  TablePrinter printer;
  printer.tables = tables;
  struct Case {
    std::string_view routine;
    std::function<void(int)> call;  // the unit of the file it writes to
  };
  const Case cases[] = {
      {"WR2DRS", [&](int) { wr2drs(2, kCom, false, true, tables, status); }},
      {"WR2D1R", [&](int unit) { wr2d1r('r', unit, 2, 9, "   2 manufactures", reals, {}, status); }},
      {"WR2DMT",
       [&](int unit) {
         printer.unit = unit;
         printer.pages = {};
         printer.form = {};
         wr2dmt({.reals = reals, .dim1 = 3, .dim2 = 2, .nrows = 3, .ncols = 2, .row_set = kReg,
                 .col_set = kCom},
                printer, status);
       }},
      {"WR2DMT",  // a table with no rows has only its notice
       [&](int unit) {
         printer.unit = unit;
         wr2dmt({.reals = reals, .dim1 = 3, .dim2 = 2, .nrows = 0, .ncols = 2}, printer, status);
       }},
      {"WR7DMT",
       [&](int unit) {
         printer.unit = unit;
         printer.pages = {};
         printer.form = {};
         printer.print_all = true;
         wr7dmt({.reals = reals,
                 .dims = shape_of({3, 2, 2}),
                 .sizes = shape_of({3, 2, 2}),
                 .name = "X",
                 .sets = shape_of({kReg, kCom, kReg})},
                printer, status);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expect_each_refusal_while_writing_its_own(c.routine, c.call);
  }
}

// The part heading has no room for the array's two heading lines: the reason is also the caller's copy of the
// error text, whose memory is the printed array's own.
TEST_F(TableMemory, WithoutRoomForTheCopyOfItsErrorThePrintedArrayFailsUnderItsName) {
  const std::vector<float> values = one_to<float>(6);
  const std::string_view reason = "E-Too many matrix headers already defined";
  // The printer's heading lines are made outside the refusal.
  TablePrinter printer;
  printer.tables = tables;
  printer.headings.part.count = 7;  // one of its 8 lines left, and a labelled array needs two
  const auto print = [&](int unit) {
    printer.unit = unit;
    wr7dmt({.reals = values, .dims = shape_of({3, 2}), .sizes = shape_of({3, 2}), .name = "X",
            .sets = shape_of({kReg, kCom})},
           printer, status);
  };
  // What the copy asks for: the capacity that an empty text takes on for the reason, and its terminating null.
  std::string copy;
  copy = reason;
  allocations::Refusal refusal;
  written_by([&](int unit) {
    take_terminal();
    refusal = allocations::refuse_allocation(copy.capacity() + 1, [&] { print(unit); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: WR7DMT)"), 1) << said;

  // With the memory, both the status and the copy say why.
  written_by(print);
  EXPECT_EQ(status.text(), reason);
  EXPECT_EQ(printer.error_text, reason);
  EXPECT_EQ(printer.headings.part.count, 7);
}

// A count of dimensions that the size text does not keep is reported before it fails: every allocation of that
// report is refused in turn, and each refusal is the routine's own allocation failure, traced under its name.
TEST_F(TableMemory, EveryAllocationOfTheReportOfACountNotKeptIsTheSizeTextsOwnFailure) {
  const Dimensions7 sizes = shape_of({3, 1, 4});
  const int refused = expect_each_refusal_its_own("QVCXSZ", [&](std::size_t size) {
    status.clear();
    return allocations::refuse_allocation(size, [&] { qvcxsz(-1, sizes, status); });
  });
  EXPECT_GT(refused, 0);
  status.clear();
  take_terminal();
  qvcxsz(-1, sizes, status);
  EXPECT_EQ(status.text(), "E-LocalAcdim problem");
  EXPECT_THAT(take_terminal(), HasSubstr("ACDIM=-1 but LocalAcdim=1. Expect these equal."));
}

// The GAMS and set writers make their lines as strings, and the check of a header's labels lists what it finds
// in memory. Every allocation that one of them makes is refused in turn: each refusal is the routine's own
// allocation failure, traced under its name, and no std::bad_alloc leaves the routine.
TEST_F(TableMemory, EveryAllocationOfTheGamsSetAndLabelWritersIsTheirOwnFailure) {
  const std::vector<float> values = one_to<float>(6);
  const NamedValues x{
      .reals = values, .dims = shape_of({3, 2}), .name = "X23456789012", .narg = 2, .sets = shape_of({kReg, kCom})};
  const std::vector<FixedText<80>> labels{"regions", "goods", "one", "unnamed"};
  const std::vector<FixedText<4>> element_headers{"", "0001", "", ""};
  const std::vector<char> postsim{'n', 'n', 'y', 'n'};
  const SetDetailsView details{4, labels, element_headers, postsim};
  const ArrayLabels found{.coefficient = "Y",
                          .arguments = {{"reg", 'k', 0, 1}, {"COM", 'k', 0, 4}},
                          .stel = {"usa", "ROW", "EU", "food", "manufactures"}};
  ExpectedLabels expected{.name = "X", .narg = 2, .sets = {kReg, kCom}, .numst = 4, .tables = tables};
  struct Case {
    std::string_view routine;
    bool header_file;  // writes to a Header Array file rather than a text file
    Zgchel checks;
    std::function<void(int)> call;  // the unit of the file it may write to
  };
  const Case cases[] = {
      {"ZGWRIG", false, {}, [&](int unit) { zgwrig(unit, x, tables, false, "", status); }},
      {"ZGWSEG", false, {}, [&](int unit) { zgwseg(unit, kCom, tables, status); }},
      {"ZGWASE", true, {}, [&](int unit) { zgwase('h', unit, true, false, tables, details, status); }},
      {"ZGCSE", false, {'f', 'f', 'f', 'n'},
       [&](int) { zgcse("DATA", expected, found, shape_of({3, 2}), status); }},
      {"ZGCSE", false, {'w', 'w', 'w', 'y'},
       [&](int) { zgcse("DATA", expected, found, shape_of({3, 2}), status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expected.checks = c.checks;
    const auto run = [&](std::size_t size) {
      if (!c.header_file) return refused_while_writing(size, c.call);
      status.clear();
      const int unit = new_unit("TEST", status);
      EXPECT_TRUE(opflpn(unit, "sets.har", "new", "header", status));
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(unit); });
      Status closing;
      close_and_free(unit, "delete", closing);
      return refusal;
    };
    EXPECT_GT(expect_each_refusal_its_own(c.routine, run), 0);
    // With the memory, the call ends as it would: a write succeeds, a check gives its report.
    run(0);
    if (c.routine != "ZGCSE") {
      EXPECT_TRUE(status.blank()) << status.text();
    } else {
      EXPECT_EQ(status.text(), c.checks.sets == 'f' ? "E:Check-on-read fatal error" : "W-Check-on-read warning");
    }
  }
}

// The WRITE of one set makes the reason of its refusal of a set whose elements are not known as a string, and
// hands a set in the GAMS form to the writer of SET statements. Every allocation made on either path is
// refused in turn: each refusal is the routine's own allocation failure, traced once under its name, and no
// std::bad_alloc leaves the routine.
TEST_F(TableMemory, EveryAllocationOfTheWriteOfOneSetIsItsOwnFailure) {
  for (const int set : {int{kUnnamed}, int{kCom}}) {
    SCOPED_TRACE(set);
    const auto run = [&](std::size_t size) {
      status.clear();
      return refused_while_writing(size, [&](int unit) { zgwse('g', unit, set, tables, "", "", status); });
    };
    EXPECT_GT(expect_each_refusal_its_own("ZGWSE", run), 0);
    // With the memory, a set whose elements are not known is refused, and a known one is written.
    run(0);
    EXPECT_EQ(status.text(), set == kUnnamed ? "E-Unexpected STELST u" : "");
  }
}

// The actual name of a data file, the heading of an array on a text file, the page check, the heading lines
// and the subscripts of headings are made as strings. Every allocation that one of these routines makes is
// refused in turn: each refusal is the routine's own allocation failure, traced under its name, and no
// std::bad_alloc leaves the routine.
TEST_F(TableMemory, EveryAllocationOfTheNameHeadingAndPageWritersIsTheirOwnFailure) {
  Array<FixedText<512>, 2> afn(2, 9);
  afn(2, 3) = "a data file with a long name.har";
  TablePrinter printer;
  printer.tables = tables;
  printer.form.code = 2;
  printer.headings.part = {{"Part of the array X"}, 1};
  const std::vector<std::string> heading_lines{"Page %1 of the display of %2 %R(right%R)"};
  const std::vector<std::string> texts{"12", "the array VDGA"};
  struct Case {
    std::string_view routine;
    std::function<void(int)> call;  // the unit of a file it may write to
  };
  const Case cases[] = {
      {"ZGCFN", [&](int) { zgcfn(afn, 2, 3, status); }},
      {"ZGHWCT",
       [&](int unit) {
         zghwct(unit, {"VDGA", 2, shape_of({3, 2}), {kReg, kCom}, {0, 2}, ',', "Domestic purchases by firms"},
                tables, status);
       }},
      {"CHKNPG",
       [&](int unit) {
         printer.unit = unit;
         PageState state{.body_limit = 40, .last_row = 3, .ncols = 2, .column_width = 9,
                         .block = {.first = 1, .last = 2, .labels = " No.  food"}};
         chknpg(1, state, printer, status);
       }},
      {"WRPARL", [&](int unit) { wrparl(unit, heading_lines, 1, 1, texts, 80, status); }},
      {"QVSESZ",
       [&](int) { qvsesz(3, shape_of({kReg, kCom, kReg}), shape_of({1, 2, 3}), tables, status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    expect_each_refusal_while_writing_its_own(c.routine, c.call);
  }
}

}  // namespace
}  // namespace yarv::test
