/*
 * Checks the reading and writing of arrays as text by calling rwr7tx for reals and rwi2tx for
 * integers and comparing exact lines, values, prompts and error texts. Most tests build a
 * TextArrayRequest with whole() or named(), change a field or two, and pass it to write() or
 * read(), which add the unit. Arrays lie in memory with the first subscript varying fastest, so a
 * 2x3 array given by rows as 1 2 3, 4 5 6 is expected as 1, 4, 2, 5, 3, 6. The status, the
 * captured terminal text and the file data.txt are shared by the steps of a test, so the order of
 * calls matters. Later tests call the routines directly to cover terminal input, refusals, sizes
 * taken from the file, and the lower-level r7rvtx.
 */
#include <limits>

#include "tests/textio/text_fixture.h"
#include "textio/internal/text_values.h"

namespace yarv::test {
namespace {

class TextArrays : public TextTest {
 protected:
  // The two overloads let the templates below use one name: the element type of the vector picks
  // the real or the integer routine. Both pass on the request by reference, so a routine can
  // change it for its caller.
  static bool transfer(TextArrayRequest& request, std::vector<float>& values, Status& status) {
    return rwr7tx(request, values, status);
  }
  static bool transfer(TextArrayRequest& request, std::vector<int>& values, Status& status) {
    return rwi2tx(request, values, status);
  }

  // The rank is the length of the list, so whole({}) asks for a single value with ndim 0, which
  // differs from whole({0}), a vector without values.
  static TextArrayRequest whole(std::initializer_list<int> sizes, std::string dftopt = "row") {
    return {.ndim = static_cast<int>(sizes.size()),
            .block = ArrayBlock::whole(shape_of(sizes)),
            .dftopt = dftopt};
  }

  // Starts from whole() and adds what labels need: the array's name, one set number for each
  // dimension, and the fixture's tables in which the sets are described.
  TextArrayRequest named(std::initializer_list<int> sizes, const Dimensions7& sets,
                         std::string dftopt) const {
    TextArrayRequest request = whole(sizes, dftopt);
    request.element_names = true;
    request.name = "X";
    request.sets = sets;
    request.tables = tables;
    return request;
  }

  // The lines written after the "how much data" line.
  template <class T>
  Lines write(TextArrayRequest request, std::vector<T> values) {
    // The request is a copy, so setting the action and unit here leaves the caller's request as it
    // was, and a test can go on to read with it.
    Lines lines = written_by([&](int unit) {
      request.action = 'w';
      request.unit = unit;
      EXPECT_TRUE(transfer(request, values, status)) << terminal();
    });
    // Lines up to and including the first that ends with ';' are dropped, so a remark written
    // before that line is lost as well. When no line ends so, all lines are kept. Tests that check
    // the line itself must call written_by directly.
    const auto statement =
        std::find_if(lines.begin(), lines.end(), [](auto& line) { return line.ends_with(';'); });
    if (statement != lines.end()) lines.erase(lines.begin(), statement + 1);
    return lines;
  }

  // The values read from data.txt; none when the read fails.
  template <class T>
  std::vector<T> read(TextArrayRequest request) {
    // The room is that of the whole array even when the block is a section, and it starts at zero,
    // so places that the read does not fill come back as 0.
    std::vector<T> values(static_cast<std::size_t>(value_count(request.block.dims)));
    use_file("old", [&](int unit) {
      request.unit = unit;
      // Clearing makes a refused read visible as an empty vector, which is why tests of failure
      // expect ElementsAre(). For an array without values the two outcomes look alike, so the
      // round trips look at the status too.
      if (!transfer(request, values, status)) values.clear();
    });
    return values;
  }

  template <class T>
  void expect_round_trips(std::initializer_list<int> sizes, const std::vector<T>& values) {
    // Three layouts by three variants give nine files for each shape. Variant 0 has names and
    // record length 0, variant 1 has numbers and length 33, variant 2 is plain with length 66.
    for (const std::string layout : {"row", "col", "sso"}) {
      for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(::testing::PrintToString(std::tuple(shape_of(sizes), layout, variant)));
        TextArrayRequest request =
            variant == 0 ? named(sizes, {1, 2, 4, 1, 2, 4, 1}, layout) : whole(sizes, layout);
        request.plain = variant == 2;
        request.record_length = variant * 33;
        write(request, values);
        // The reading request has the default "row" layout and no names, whatever was written. The
        // values match only if the layout is taken from the file and the labels are passed over.
        EXPECT_EQ(read<T>(whole(sizes)), values);
        EXPECT_TRUE(status.blank()) << terminal();
      }
    }
  }
};

// The function call is sequenced after the first append, so the size already counts the added
// blank and the result is 78 characters long: a heading of 50 gets one blank and 27 plus signs.
// The heading may have at most 77 characters, since the unsigned subtraction would wrap round
// beyond that.
std::string with_rule(std::string heading) { return heading.append(" ").append(78 - heading.size(), '+'); }

TEST_F(TextArrays, RealsOfEveryRankReadBack) {
  // The shapes run from rank 0 to rank 7, and include sizes of 0 and 1, where loops over rows,
  // columns or matrices are easiest to get wrong.
  const std::initializer_list<std::initializer_list<int>> shapes{{},
                                                                 {0},
                                                                 {13},
                                                                 {1, 6},
                                                                 {7, 6},
                                                                 {2, 0, 3},
                                                                 {2, 3, 4},
                                                                 {3, 1, 6, 2},
                                                                 {2, 2, 3, 2, 2},
                                                                 {1, 2, 3, 1, 2, 5},
                                                                 {2, 3, 2, 2, 2, 3, 2}};
  for (const auto& sizes : shapes) {
    std::vector<float> values = one_to<float>(value_count(shape_of(sizes)));
    // Every third value, from the second on, is moved far out of the ordinary range, so that short
    // and exponent forms mix within a line. The value 2 at i = 1 becomes -2.5e-20 and the value 5
    // at i = 4 becomes 1.75e21. The comparison is exact, so the text must carry enough digits to
    // restore each float.
    for (std::size_t i = 1; i < values.size(); i += 3) values[i] *= i % 2 ? -1.25e-20f : 3.5e20f;
    expect_round_trips(sizes, values);
  }
}

TEST_F(TextArrays, IntegersReadBack) {
  const std::initializer_list<std::initializer_list<int>> shapes{{},     {0},    {12},  {1, 7},
                                                                 {7, 1}, {6, 7}, {0, 3}};
  for (const auto& sizes : shapes) {
    std::vector<int> values = one_to<int>(value_count(shape_of(sizes)));
    // The last value becomes -2147483647, which needs eleven characters with its sign and so tries
    // the width of the fields. The check for an empty vector is needed because the shape {0} has
    // no last element.
    if (!values.empty()) values.back() = -std::numeric_limits<int>::max();
    expect_round_trips(sizes, values);
  }
}

TEST_F(TextArrays, LongRowsAndWrappedCommentsReadBack) {
  // A row of 300 values runs over many lines, and the reader has to go on collecting until the row
  // is full.
  expect_round_trips({2, 300}, one_to<float>(600));

  TextArrayRequest request = named({2, 2, 2, 2, 2, 2, 2}, {kCom, kCom, kCom, kCom, kCom, kCom, kCom}, "row");
  std::vector<float> values = one_to<float>(128);
  // The label is longer than a line of comment and consists of digits, so any part of it that
  // ended up outside a comment would be taken for data.
  const std::string label(125, '7');
  written_by([&](int unit) {
    zghwct(unit, {.name = "A_LONG_NAME_15C", .label = label}, tables, status);
    request.action = 'w';
    request.unit = unit;
    rwr7tx(request, values, status);
  });
  // The same request is used for both directions here, and read() does not set the action, so it
  // has to be turned back to 'r' first.
  request.action = 'r';
  EXPECT_EQ(read<float>(request), values) << terminal();
}

TEST_F(TextArrays, ValueEdit) {
  TextArrayRequest request = whole({7});
  request.plain = true;
  // The values lie on both sides of the change of form: 0.5 and 12345678 are written out in fixed
  // form, while 0.015625 and 1e8 take an exponent. Five values fill the first line, the other two
  // go to the next, and a blank line ends the array.
  EXPECT_THAT(write<float>(request, {1.5f, 0, -0.015625f, 0.5f, 1e8f, 12345678, -1234.5f}),
              ElementsAre("   1.5000000       0.0000000     -1.56250000E-02  0.50000000      1.00000000E+08",
                          "   12345678.      -1234.5000", " "));
}

TEST_F(TextArrays, ArraysWithoutValuesSayNoMore) {
  // The sizes are an argument of each call: a list kept in a table would not outlive the line that made it.
  const auto expect_lines = [&](std::initializer_list<int> sizes, const std::string& layout, const Lines& lines) {
    EXPECT_EQ(write(whole(sizes, layout), std::vector<float>{}), lines) << layout;
  };
  expect_lines({2, 0}, "row", {" ! (Is no data to show.)"});
  expect_lines({2, 0, 3}, "col", {" ! (This array is shown as 3 matrices - each of size 2x0.)", " ! (Is no data to show.)"});
  // A plain spreadsheet tells of its matrices before its "how much data" line only.
  expect_lines({2, 0, 3}, "sso", {" ! (Is no data to show.)"});
}

TEST_F(TextArrays, ArraysOfMoreThanTwoDimensionsAreWrittenMatrixByMatrix) {
  const Lines lines = write(whole({2, 3, 4}), one_to<float>(24));
  // One line tells of the four matrices, then each takes six: its heading, a blank line, the
  // column labels, two rows and a closing blank line. That makes 25, and matrix 3 begins at index
  // 1 + 2 * 6 = 13.
  ASSERT_EQ(lines.size(), 1u + 4 * 6);
  EXPECT_EQ(lines[0], " ! (This array is shown as 4 matrices - each of size 2x3.)");
  for (int matrix = 1; matrix <= 4; ++matrix) {
    const auto first = lines.begin() + 1 + (matrix - 1) * 6;
    EXPECT_EQ(first[0], with_rule(concat(" ! The (%1, %2, ", qvaitc(matrix), ") submatrix with %1=1-2, %2=1-3.")));
    EXPECT_EQ(first[5], " ");
  }
  // The fourth matrix comes after 3 * 6 = 18 values, so its first column is 19, 20 and its first
  // row 19, 21, 23.
  EXPECT_THAT(Lines(lines.end() - 5, lines.end()),
              ElementsAre(" ", " !%2=      1              2               3",
                          "   19.000000       21.000000       23.000000     !%1=1",
                          "   20.000000       22.000000       24.000000     !%1=2", " "));
}

TEST_F(TextArrays, RealsLabelledByName) {
  // In "col" layout a line holds one column of the matrix, so the three regions stand across the
  // top and the commodities label the lines. The third dimension is fixed for each matrix and
  // appears by its element name in the heading.
  TextArrayRequest request = named({3, 2, 2}, {kReg, kCom, kCom}, "col");
  const Lines lines = write(request, one_to<float>(12));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_THAT(
      Lines(lines.begin(), lines.begin() + 8),
      ElementsAre(" ! (This array is shown as 2 matrices - each of size 3x2.)",
                  with_rule(" ! The matrix X(%1,%2,\"food\") with %1 in REG and %2 in COM."), " ",
                  " !%1= USA            EU              ROW",
                  "   1.0000000       2.0000000       3.0000000     !%2=food",
                  "   4.0000000       5.0000000       6.0000000     !%2=manufactures", " ",
                  with_rule(" ! The matrix X(%1,%2,\"manufactures\") with %1 in REG and %2 in COM.")));
}

TEST_F(TextArrays, RealSectionLabelledByNumber) {
  TextArrayRequest request = whole({3, 5, 2});
  // The section takes rows 2 to 3, columns 1 to 5 and matrix 2 of a 3x5x2 array. Element (i, j, k)
  // holds i + 3(j-1) + 15(k-1), so the first value is 2 + 0 + 15 = 17 and the last 3 + 12 + 15 =
  // 30. The heading counts within the section and says %1=1-2.
  request.block.starts = shape_of({2, 1, 2});
  request.block.counts = shape_of({2, 5, 1});
  const Lines lines = write(request, one_to<float>(30));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_THAT(Lines(lines.begin(), lines.begin() + 6),
              ElementsAre(with_rule(" ! The (%1, %2, 2) submatrix with %1=1-2, %2=1-5."), " ",
                          " !%2=      1              2               3               4",
                          "   17.000000       20.000000       23.000000       26.000000     !%1=2",
                          " !%2=      5", "   29.000000"));
  std::vector<float> expected(30);
  // Reading with the same section must put the ten values back in their own places, at index value
  // - 1, and leave the other twenty at the 0 that read() started with.
  for (const int value : {17, 18, 20, 21, 23, 24, 26, 27, 29, 30})
    expected[value - 1] = static_cast<float>(value);
  EXPECT_EQ(read<float>(request), expected);
}

TEST_F(TextArrays, Spreadsheets) {
  TextArrayRequest plain = whole({2, 3}, "sso");
  // This record length breaks a row of three values after the second. A continued row has no mark
  // of its own, so a reader must know the row length to tell it from a new row.
  plain.record_length = 33;
  EXPECT_THAT(write(plain, one_to<float>(6)),
              ElementsAre("1.0000000,3.0000000", "5.0000000", "2.0000000,4.0000000", "6.0000000", " "));
  TextArrayRequest labelled = named({2, 3}, {kUnnamed, kReg}, "sse");
  labelled.record_length = 84;
  // A row carried over starts with an empty cell in place of its label, so 5.0000000 stands under
  // ROW. The heading is split at the same column and repeats its first cell.
  EXPECT_THAT(write(labelled, one_to<float>(6)),
              ElementsAre("X(UNNAMED:REG),USA,EU", "X(UNNAMED:REG),ROW", "#1,1.0000000,3.0000000",
                          ",5.0000000", "#2,2.0000000,4.0000000", ",6.0000000", " "));
  EXPECT_THAT(write(named({2}, {kCom}, "sse"), one_to<float>(2)),
              ElementsAre("food,1.0000000", "manufactures,2.0000000", " "));
  EXPECT_THAT(write(whole({2, 2}, "sso"), one_to<int>(4)),
              ElementsAre("          1,         3,", "          2,         4,"));
}

// Integers have no labels among their values: a spreadsheet with labels is written as a plain one, with its
// "how much data" line, and reads back.
TEST_F(TextArrays, AnIntegerSpreadsheetWithLabelsIsWrittenAsAPlainOne) {
  // Unlike write(), this keeps the "how much data" line, because the comparison below is of
  // complete files.
  const auto whole_file = [&](std::string layout, std::initializer_list<int> sizes) {
    return written_by([&](int unit) {
      TextArrayRequest request = named(sizes, {kReg, kCom}, layout);
      request.action = 'w';
      request.unit = unit;
      std::vector<int> values = one_to<int>(value_count(shape_of(sizes)));
      EXPECT_TRUE(rwi2tx(request, values, status)) << terminal();
    });
  };
  for (const auto sizes : {std::initializer_list<int>{3, 2}, {3}, {}}) {
    SCOPED_TRACE(::testing::PrintToString(shape_of(sizes)));
    const Lines lines = whole_file("sse", sizes);
    EXPECT_EQ(lines, whole_file("sso", sizes));
    EXPECT_EQ(read<int>(whole(sizes)), one_to<int>(value_count(shape_of(sizes)))) << terminal();
  }
  EXPECT_THAT(whole_file("sse", {3, 2}),
              ElementsAre(" ", " 3,2, integer spreadsheet;", "          1,         4,",
                          "          2,         5,", "          3,         6,"));
  EXPECT_TRUE(status.blank()) << terminal();
}

TEST_F(TextArrays, IntegerLines) {
  // std::vector{7} is a vector of one integer with the value 7, not seven zeros, which fits the
  // single value that whole({}) asks for.
  EXPECT_THAT(write(whole({}), std::vector{7}), ElementsAre("           7"));
  EXPECT_THAT(write(named({3, 2}, {kReg, kCom}, "col"), one_to<int>(6)),
              ElementsAre(with_rule(" ! The matrix X(%1,%2) with %1 in REG and %2 in COM."), " ",
                          " !%1=        USA          EU         ROW",
                          "               1           2           3  !%2=food",
                          "               4           5           6  !%2=manufactures"));
  const Lines lines = write(named({6}, {kUnnamed}, "row"), one_to<int>(6));
  // The three lines skipped are the blank line, the labels #1 to #5 and their values. The sixth
  // value gets a label line of its own.
  EXPECT_THAT(Lines(lines.begin() + 3, lines.end()), ElementsAre(" !            #6", "               6"));
}

TEST_F(TextArrays, ReadsWhatPeopleWrite) {
  // The trailing size 1 does not stop the file from matching a 2x3 room. The first row goes on
  // over a comment and a line end, and 3*0.5 is a repeat count that gives the whole second row.
  write_file("data.txt", "2 3 1 ;\n1, 2 ! split row\n3\n3*0.5\n");
  EXPECT_THAT(read<float>(whole({2, 3})), ElementsAre(1, 0.5, 2, 0.5, 3, 0.5));
  // Once the first row has its two values, the rest of the line is not looked at, so even a word
  // there does no harm. The second row is still collected from two lines.
  write_file("data.txt", "2 2 integer spreadsheet;\n1,2,skipped\n3\n4\n");
  EXPECT_THAT(read<int>(whole({2, 2})), ElementsAre(1, 3, 2, 4));
  write_file("data.txt", "3 1 integer row_order;\n1\n2\n3\n");
  EXPECT_THAT(read<int>(whole({1, 3})), ElementsAre(1, 2, 3));
}

// A file's vector fills a row or a column of the room alike, and each row of a spreadsheet begins on a new line.
TEST_F(TextArrays, IntegersFillTheRoomByTheFilesShape) {
  write_file("data.txt", "10 integer;\n1 2 3 4 5 6 7 8 9 10\n");
  EXPECT_EQ(read<int>(whole({1, 10})), one_to<int>(10));
  EXPECT_EQ(read<int>(whole({10, 1})), one_to<int>(10));
  write_file("data.txt", "2 3 integer spreadsheet;\n1,2,3,7,8\n4,5,6\n");
  EXPECT_THAT(read<int>(whole({2, 3})), ElementsAre(1, 4, 2, 5, 3, 6));
  EXPECT_TRUE(status.blank()) << terminal();
}

// A row whose file gives it in another shape: in column order its values are read in one go, over as many lines
// as they take; in row order each stands on its own line.
TEST_F(TextArrays, AnIntegerRowGivenInAnotherShapeIsReadByItsLayout) {
  const struct {
    std::string_view file;
    std::vector<int> sizes;
  } cases[] = {
      {"4 1 integer col_order;\n1 2\n3 4\n", {1, 4}},
      {"4 1 integer row_order;\n1\n2\n3\n4\n", {1, 4}},
      {"1 4 integer col_order;\n1\n2\n3\n4\n", {4, 1}},
      {"1 4 integer row_order;\n1 2\n3 4\n", {4, 1}},
      // A spreadsheet: a row one value a line (the rest of each line unread), a column in one go.
      {"4 1 integer spreadsheet;\n1,9\n2,9\n3\n4\n", {1, 4}},
      {"1 4 integer spreadsheet;\n1,2\n3,4\n", {4, 1}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.file);
    write_file("data.txt", each.file);
    // The request says "row" for all cases, so the differences in reading come from the order word
    // in the file.
    TextArrayRequest request = whole({each.sizes[0], each.sizes[1]}, "row");
    EXPECT_EQ(read<int>(request), one_to<int>(4)) << terminal();
    EXPECT_TRUE(status.blank()) << status.text();
    // The status is shared by the cases, so it is cleared to keep a failure in one from being
    // reported again in the next.
    status.clear();
  }
}

// A single list of integers written as a spreadsheet says so on its "how much data" line, although a list
// in row or column order has no order word: its values stand on one line of more than 500 characters, which
// a list read free-form takes, and a list read by lines, as one without the word is, does not.
TEST_F(TextArrays, ASingleIntegerListWrittenAsASpreadsheetSaysSoAndReadsBack) {
  TextArrayRequest request = whole({100}, "sso");
  const Lines lines = written_by([&](int unit) {
    request.action = 'w';
    request.unit = unit;
    std::vector<int> values = one_to<int>(100);
    EXPECT_TRUE(rwi2tx(request, values, status)) << terminal();
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], " 100, integer spreadsheet;");
  EXPECT_GT(lines[2].size(), 500u);
  EXPECT_EQ(read<int>(whole({100})), one_to<int>(100)) << terminal();
  EXPECT_TRUE(status.blank()) << status.text();

  // The same values under a line without the word are not read back.
  write_file("data.txt", concat(" 100 integer ;\n", lines[2], "\n"));
  take_terminal();
  qvsrec(true);
  EXPECT_THAT(read<int>(whole({100})), ElementsAre());
  EXPECT_THAT(terminal(), HasSubstr("Line is too long."));
}

// A record length of 80 holds 6 integers of a spreadsheet row; with none the row stays on one line.
TEST_F(TextArrays, IntegerSpreadsheetRowsKeepWithinTheRecordLength) {
  TextArrayRequest request = whole({1, 7}, "sso");
  request.record_length = 80;
  EXPECT_THAT(write(request, one_to<int>(7)),
              ElementsAre("          1,         2,         3,         4,         5,         6,",
                          "          7,"));
  request.record_length = 0;
  EXPECT_THAT(write(request, one_to<int>(7)),
              ElementsAre("          1,         2,         3,         4,         5,         6,         7,"));
}

// A single integer from the terminal is asked for as a vector of one.
TEST_F(TextArrays, TerminalInputOfASingleIntegerIsPromptedAsIntegers) {
  for (const auto& sizes : {std::vector<int>{1, 1}, std::vector<int>{}}) {
    type("7\n");
    // No unit is set in the request, and the input then comes from what type() supplied. Both a
    // 1x1 matrix and a single value of rank 0 must lead to the same prompt.
    TextArrayRequest request = sizes.empty() ? whole({}) : whole({1, 1});
    std::vector<int> integers(1);
    EXPECT_TRUE(rwi2tx(request, integers, status)) << terminal();
    EXPECT_THAT(integers, ElementsAre(7));
    EXPECT_THAT(take_terminal(), HasSubstr("Please input the 1 integers.")) << sizes.size();
  }
}

TEST_F(TextArrays, TerminalInputOfAnIntegerVectorIsPromptedOnce) {
  type("1 2 3\n");
  TextArrayRequest request = whole({1, 3});
  std::vector<int> integers(3);
  EXPECT_TRUE(rwi2tx(request, integers, status));
  EXPECT_THAT(integers, ElementsAre(1, 2, 3));
  // The three numbers typed on one line answer one prompt, so the text must occur once and not
  // once for each value.
  EXPECT_EQ(occurrences(terminal(), "Please input the"), 1) << terminal();
  EXPECT_THAT(terminal(), HasSubstr("Please input the 3 integers."));
}

// Labels go on numbering from line to line of a long vector; only the first label line has a blank line before it.
TEST_F(TextArrays, ALongLabelledIntegerVectorHasALabelLineForEachLine) {
  EXPECT_THAT(write(named({12}, {kUnnamed}, "row"), one_to<int>(12)),
              ElementsAre(" ", " !            #1          #2          #3          #4          #5",
                          "               1           2           3           4           5",
                          " !            #6          #7          #8          #9         #10",
                          "               6           7           8           9          10",
                          " !           #11         #12", "              11          12"));
}

TEST_F(TextArrays, RefusesDataThatDoNotFit) {
  qvsrec(false);
  // All cases are read into a room of 2x3. The file of 3x2 is refused although it also has six
  // values, since only the shapes of vectors are interchangeable. The other cases have no sizes,
  // an extra size of 0, a fourth value on a row's line, a file that ends within a row, and a cell
  // that is not a number.
  const std::pair<std::string, std::string> cases[] = {
      {"! empty\n", "There is no \"how much data\" information on the file."},
      {"3 2;\n", "Expecting data of size 2x3"},
      {"2 3 0;\n", "data of size 2x3x0 on the file."},
      {"2 3;\n1 2 3 4\n5 6\n", "Expecting 3 real numbers but found (at least) 4."},
      {"2 3 spreadsheet;\n1,2,3\n4,5\n", "End of file reached unexpectedly"},
      {"2 3 spreadsheet;\n1,x,3\n4,5,6\n", "There was an error reading"},
  };
  for (const auto& [text, message] : cases) {
    write_file("data.txt", text);
    EXPECT_THAT(read<float>(whole({2, 3})), ElementsAre()) << text;
    EXPECT_THAT(take_terminal(), HasSubstr(message));
  }
}

// The values read are placed in the array before the read is echoed: an echo that cannot be written fails the
// read, and the array holds the values read all the same.
TEST_F(TextArrays, ValuesReadArePlacedBeforeTheEcho) {
  write_file("data.txt", "2 3 real row_order ;\n1 2 3\n4 5 6\n");
  qvseha("on", status);
  // The file has to exist before it can be opened as "old" on the next line.
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  // The setup must have succeeded, or the failure expected further down could come from here
  // instead of from the echo.
  ASSERT_FALSE(status.failed()) << status.text();
  TextArrayRequest request = whole({2, 3});
  request.echo = true;
  // The value -1 does not occur in the file, so the check at the end can tell values that were
  // placed from room that was never touched.
  std::vector<float> values(6, -1.0f);
  use_file("old", [&](int unit) {
    request.unit = unit;
    EXPECT_FALSE(rwr7tx(request, values, status));
  });
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(traced_routines(take_terminal()), testing::Contains("RPRWHS"));
  EXPECT_THAT(values, ElementsAre(1, 4, 2, 5, 3, 6));
}

TEST_F(TextArrays, SizesFromTheFileMustFitTheRoom) {
  std::vector<float> vector(5);
  TextArrayRequest request;
  const auto read_packed = [&](std::string_view text, int start) {
    bool done = false;
    reading(text, [&](int unit) {
      // The request is declared outside the lambda because the call writes the sizes and the
      // layout it found back into it, and these are checked afterwards.
      request = {.unit = unit, .sizes_known = false, .echo = true};
      done = rwr7tx(request, PackedValues{vector, "DWA", start}, status);
    });
    // The status stays blank even when the array does not fit, so the returned value is what tells
    // the caller of a refusal.
    EXPECT_TRUE(status.blank());
    return done;
  };
  // The start counts from 1: four values from position 2 fill positions 2 to 5 and leave the first
  // at 0.
  EXPECT_TRUE(read_packed("2 2 col_order;\n1 2\n3 4\n", 2));
  EXPECT_THAT(vector, ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(request.block.counts, shape_of({2, 2}));
  EXPECT_EQ(request.dftopt, "col");
  EXPECT_THAT(terminal(), HasSubstr("(Read real array, size 2x2.)"));
  // Four values from position 3 would end at 3 + 4 - 1 = 6, one beyond the room of 5. The sizes
  // alone decide this, as the text has no values to read.
  EXPECT_FALSE(read_packed("2 2;\n", 3));
  EXPECT_THAT(terminal(), HasSubstr("present value of 5 to at least 6."));
  // The product 65536 * 65536 is 4294967296, which no longer fits in 32 bits and must still be
  // reported in full. Five such sizes give 2 to the power 80, too much even for 64 bits, and must
  // be refused rather than wrap round to a small number.
  EXPECT_FALSE(read_packed("65536 65536;\n", 1));
  EXPECT_THAT(terminal(), HasSubstr("to at least 4294967296."));
  EXPECT_FALSE(read_packed("65536 65536 65536 65536 65536;\n", 1));

  write_file("data.txt", "3;\n1 2 3\n");
  TextArrayRequest small = whole({2});
  small.sizes_known = false;
  EXPECT_THAT(read<float>(small), ElementsAre());
  EXPECT_THAT(terminal(), HasSubstr("The array in subroutine 'RWR7TX' is not large"));
}

// The values after a "how much data" line, as the reading half takes them: an empty array reads nothing
// whatever its layout; one list from a file is read free-form in "sso" and line by line in any other layout;
// several dimensions need a layout that can be read.
TEST_F(TextArrays, TheReadingHalfJudgesTheLayoutOnlyWhereItReadsByIt) {
  // The count is the number of dimensions in use. With a count of 1 the later sizes must all be 1,
  // so both {3, 2} and {3, 1, 2} are refused. The expected values also set the size of the room,
  // and the zeros in refused cases show that nothing was stored.
  const struct {
    std::string layout;
    int count;
    Dimensions7 sizes;
    std::string text;
    bool done;
    std::vector<float> values;
    std::string status;
  } cases[] = {
      {"sse", 1, shape_of({0}), "", true, {}, ""},
      {"xxx", 2, shape_of({2, 0}), "", true, {}, ""},
      {"sse", 1, shape_of({3}), "11 12\n13\n", true, {11, 12, 13}, ""},
      {"sse", 1, shape_of({3}), "11 12 13 14\n", false, {0, 0, 0}, "E-Unexpected input in non-recovery mode"},
      {"row", 1, shape_of({3}), "11 12 13\n", true, {11, 12, 13}, ""},
      {"sso", 1, shape_of({3}), "11,\n\n12 13 14 ! after the last\n", true, {11, 12, 13}, ""},
      {"row", 1, shape_of({3, 2}), "11 12 13\n21 22 23\n", false, {0, 0, 0}, "E-Unexpected RDSZ(2..7)"},
      {"row", 1, shape_of({3, 1, 2}), "11 12 13\n21 22 23\n", false, {0, 0, 0}, "E-Unexpected RDSZ(2..7)"},
      {"sse", 2, shape_of({1, 2}), "11 12\n", false, {0, 0}, "E- Bad value of data format option DFTOPT on file"},
      {"row", 2, shape_of({1, 2}), "11 12\n", true, {11, 12}, ""},
  };
  qvsrec(false);
  for (const auto& [layout, count, sizes, text, done, values, outcome] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(layout, sizes, text)));
    const RetainedDimensions shape{.count = count, .sizes = sizes};
    std::vector<float> read_in(values.size());
    // Starting from the opposite of the expected outcome makes the check fail if the lambda is
    // never run.
    bool read_done = !done;
    // A structured binding is named in the lambda through a variable of its own: clang 14 cannot capture one.
    const std::string_view dftopt = layout;
    reading(text, [&](int unit) { read_done = r7rvtx(unit, dftopt, shape, read_in, status); });
    EXPECT_EQ(read_done, done);
    EXPECT_EQ(read_in, values);
    EXPECT_EQ(status.text(), outcome) << terminal();
    // This flag is global and would otherwise carry over from a refused case into the next one.
    qvbas1::qvinternalerroroccurred = false;
  }
}

TEST_F(TextArrays, TerminalInputIsPrompted) {
  type("c\n1 2\n3 4\n5 6\n7 8\n\n1 2 3\n4 5 6\n");
  TextArrayRequest request = whole({2, 2, 2});
  std::vector<float> reals(8);
  EXPECT_TRUE(rwr7tx(request, reals, status));
  EXPECT_EQ(reals, one_to<float>(8));
  EXPECT_THAT(terminal(), HasSubstr("Expecting input of an array of size 2x2x2"));
  EXPECT_THAT(terminal(), HasSubstr("Please input the (1-2, 1, 2) entries."));

  request = whole({2, 3});
  std::vector<int> integers(6);
  EXPECT_TRUE(rwi2tx(request, integers, status));
  EXPECT_THAT(integers, ElementsAre(1, 4, 2, 5, 3, 6));
  EXPECT_THAT(terminal(), HasSubstr("Please input the 3 entries in row 2 of this matrix."));
}

TEST_F(TextArrays, BadRequests) {
  const auto refusal = [&](TextArrayRequest request, auto values) {
    // A status of its own gives each refusal a blank start, so the text returned belongs to this
    // call alone. With no unit set, the write goes to the terminal.
    Status own;
    request.action = 'w';
    EXPECT_FALSE(transfer(request, values, own));
    return std::string(own.text());
  };
  EXPECT_EQ(refusal(whole({2}, "sso"), one_to<float>(2)), "E - bad call to RWR7TX");
  EXPECT_EQ(refusal(whole({2}, "sse"), one_to<int>(2)), "E-Spreadsheet to terminal not allowed");
  // The layout of an integer array is judged once its "how much data" line has been dealt with.
  take_terminal();
  EXPECT_EQ(refusal(whole({2}, "sso"), one_to<int>(2)), "E-Spreadsheet to terminal not allowed");
  const std::string shown = take_terminal();
  // The position of the two texts shows the order of events: the line with the size is already out
  // when the layout is refused.
  EXPECT_LT(shown.find("2, integer spreadsheet;"), shown.find("E-Spreadsheet to terminal not allowed")) << shown;
  EXPECT_EQ(refusal(whole({2}, "abc"), one_to<int>(2)), "E-Unexpected DFTOPT");
  // The request describes three values but the vector holds two, so the block reaches past its
  // end.
  EXPECT_EQ(refusal(whole({3}), one_to<float>(2)), "E-Index outside the array");
  TextArrayRequest request = named({2}, {kCom}, "row");
  // Naming one element of a dimension fixes it, which contradicts the block's count of 2 there.
  request.elements[0] = 1;
  EXPECT_EQ(refusal(request, one_to<float>(2)), "E-Expect ORSZ=1");
  // A start of 2 with a count of 2 ends at position 3 in a dimension of size 2. The element set
  // above is still in the request, but the integer routine reports the end position.
  request.block.starts[0] = 2;
  EXPECT_EQ(refusal(request, one_to<int>(2)), "E-End pos error");
}

TEST_F(TextArrays, PlacingTextsInFields) {
  // Of the five spare blanks two go to the left and three to the right. In the next line the
  // trailing blanks of the text are dropped before it is placed.
  EXPECT_EQ(qvptcs('c', "AB", 7, status), "  AB   ");
  EXPECT_EQ(qvptcs('r', "AB  ", 3, status), " AB");
  // Seven characters do not fit in six, so four are kept and two dots mark the cut. The variant
  // below cuts in the middle, 3 + 3 + 3 characters, and so keeps the file extension.
  EXPECT_EQ(qvptcs('l', "ABCDEFG", 6, status), "ABCD..");
  EXPECT_EQ(qvptcs2('l', "longname.har", 9, 'd', status), "lon...har");
  // The width is refused for being below the least allowed, although the one letter would fit in
  // it.
  qvptcs('l', "A", 2, status);
  EXPECT_EQ(status.text(), "E-WIDTH too small");
}

}  // namespace
}  // namespace yarv::test
