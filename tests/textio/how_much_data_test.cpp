/*
 * Checks the line that says how much data follows in a text file: sizes, type, storage order and
 * optional texts. Texts go through parse to txhmdf and requests through write to txphmd, while a
 * few tests call txhmd2, txphmd or txtbgf directly. Tests compare the returned value, the
 * fixture's status and the terminal text. With recovery switched on by qvsrec a faulty line leaves
 * the status blank, so the other two have to show the fault.
 */
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

class HowMuchDataLine : public TextTest {
 protected:
  // With no kind given, data of whatever type is accepted; a kind such as 'i' makes txhmdf refuse
  // a line of another type.
  HowMuchData parse(std::string_view text, std::optional<char> kind = {}) {
    HowMuchData found;
    reading(text, [&](int unit) { found = txhmdf(unit, kind, {}, status); });
    return found;
  }

  // Sets action and unit on its own copy of the request, so callers fill in just what the line
  // should say. The layout is a copy as well, because txphmd can overwrite the string it is given.
  Lines write(HowMuchDataRequest request, std::string dftopt) {
    return written_by([&](int unit) {
      request.action = 'w';
      request.unit = unit;
      txphmd(request, dftopt, status);
    });
  }
};

// Folds a result into one string, such as "4x12 c row [A;, ||]", where an absent text and an empty
// one look the same. The Status is local so that formatting the sizes cannot disturb the fixture's
// status, which tests check afterwards.
std::string summary(const HowMuchData& found) {
  Status status;
  return concat(qvcxsz(found.count, found.sizes, status), " ", std::string(1, found.kind), " ", found.dftopt,
                " [", found.header.value_or(""), "|", found.long_name.value_or(""), "|",
                found.coefficient.value_or(""), "]");
}

TEST_F(HowMuchDataLine, ValidLines) {
  // A line without type or order counts as real data by rows. A doubled ! inside quotes stands for
  // one, and ; or , inside quotes is plain text. The coefficient keeps 12 characters, so
  // A_VERY_LONG_NAME becomes A_VERY_LONG_. The 500 blanks in the last case follow the closing ;
  // and so do not make the line too long.
  const std::pair<std::string, std::string> cases[] = {
      {"2 3;", "2x3 r row [||]"},
      {"2,3 INTEGER Col_Order ; ignored", "2x3 i col [||]"},
      {"0 spreadsheet;", "0 r sso [||]"},
      {"! note\n\n1 2 3 4 ! more\n5 6 7\nrow_order real\n;", "1x2x3x4x5x6x7 r row [||]"},
      {"4 string length 12 header \"A;, \";", "4x12 c row [A;, ||]"},
      {"4 longname\n\"Look!! here\" header \"H\";", "4 r row [H|Look! here|]"},
      {"4 coefficient A_VERY_LONG_NAME(COM,REG) extra col_order;", "4 r col [||A_VERY_LONG_]"},
      {"2 2 coefficient X(REG,REG) col_order, real;", "2x2 r col [||X]"},
      {"4;" + std::string(500, ' ') + "! a long comment", "4 r row [||]"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(summary(parse(line + "\n")), expected) << line;
    EXPECT_TRUE(status.blank()) << line;
  }
  parse("4 coefficient X (COM, REG);\n");
  EXPECT_THAT(terminal(), HasSubstr("Coefficient = X (COM, REG)."));
}

TEST_F(HowMuchDataLine, FaultyLines) {
  // Several cases sit one step past a limit: 8 sizes for 7, 5 header characters for 4, 71 long
  // name characters for 70. 2147483648 is one more than a 32-bit int holds and is refused as an
  // unknown word rather than wrapped.
  const std::pair<std::string, std::string> cases[] = {
      {"real;", "no sizes were specified"},
      {"strings length 3;", "no sizes were specified"},
      {"1 2 3 4 5 6 7 8;", "found more than 7 sizes"},
      {"1 2 3 integer;", "more than 2 sizes were specified for integer data"},
      {"1 2 strings length 3;", "more than one size was given before the word 'strings'"},
      {"1 real 2;", "found an integer after one of order, type etc was specified"},
      {"1 real integer;", "type was specified twice"},
      {"1 real strings;", "Type already specified in character case"},
      {"1 row_order spreadsheet;", "order found specified twice"},
      {"1 strings 3;", "expecting 'length'"},
      {"1 strings length;", "expecting integer to indicate length of each string"},
      {"1 header ABCD;", "was expecting \"."},
      {"1 longname \"cut! off\";", "was expecting closing \""},
      {"1 header \"\";", "did not expect two adjacent \""},
      {"1 header \"ABCDE\";", "found header name with more than 4 characters"},
      {"1 longname \"" + std::string(71, 'x') + "\";", "found a long name with more than 70 characters"},
      {"1 coefficient;", "no coefficient name was specified"},
      {"1 coefficient X(A;", "Expecting closing )"},
      {"1 coefficient X();", "Did not expect adjacent brackets ()"},
      {"1 row;", "encoutered unexpected word 'row'"},
      {"-1;", "encoutered unexpected word '-1'"},
      {"2147483648;", "encoutered unexpected word '2147483648'"},
      {"1 real", "End of file reached unexpectedly while reading data from a text file."},
      {std::string(500, ' ') + "1;", "above line from the file has more than 500 characters."},
  };
  for (const auto& [line, message] : cases) {
    // Recovery changes the status but neither the message nor the failed result, so a caller in
    // recovery mode has to test success.
    for (const bool recovery : {false, true}) {
      qvsrec(recovery);
      const HowMuchData found = parse(line + "\n");
      EXPECT_THAT(terminal(), HasSubstr(message));
      EXPECT_FALSE(found.success) << line;
      EXPECT_EQ(status.text(), recovery ? "" : "E-Unexpected input in non-recovery mode") << line;
    }
  }
}

TEST_F(HowMuchDataLine, HelpAndChecksFollowTheKind) {
  parse("1 oops;\n", 'r');
  EXPECT_THAT(terminal(), HasSubstr("For real or integer data"));
  EXPECT_THAT(terminal(), Not(HasSubstr("For character string data")));
  EXPECT_THAT(terminal(), HasSubstr("Line: 1 oops;"));
  // The line is well formed, but a bare size means real data, so asking for 'i' makes it fail.
  EXPECT_FALSE(parse("1;\n", 'i').success);
  EXPECT_THAT(terminal(), HasSubstr("Expected integer data but found real data on the file."));
}

// The help text on the form of the line ends with the line, and the way out shows it once more; a fault that
// is not one of the line's words has no help text, and the line is shown once.
TEST_F(HowMuchDataLine, TheLineEndsTheHelpTextAndTheWayOut) {
  const auto times_shown = [](const std::string& output, std::string_view line) {
    int count = 0;
    for (auto at = output.find(concat("Line: ", line)); at != std::string::npos;
         at = output.find(concat("Line: ", line), at + 1)) {
      ++count;
    }
    return count;
  };
  const struct {
    std::string_view line;
    std::optional<char> kind;
    int shown;
  } cases[] = {
      {"1 oops;", {}, 2},       {"1 real real;", 'r', 2}, {"1 header \"ABCDE\";", {}, 2},
      {"1 coefficient X(A;", {}, 1}, {"1 coefficient X();", {}, 1}, {"1;", 'i', 1},
      {"1 real", {}, 1},
  };
  for (const auto& [line, kind, shown] : cases) {
    EXPECT_FALSE(parse(concat(line, "\n"), kind).success) << line;
    // A search for "Line: 1 real" would also match the earlier "Line: 1 real real;", so the counts
    // hold only if each output covers its own case.
    const std::string output = terminal();
    EXPECT_EQ(times_shown(output, line), shown) << line << "\n" << output;
    // The positions are those of first occurrences, so both copies of the line come after the two
    // texts. A missing text fails as well: find then gives npos, the largest value, which is below
    // nothing.
    if (shown == 2) {
      const std::size_t help = output.find("The documentation has syntax details and examples.");
      const std::size_t told = output.find("When reading \"amount of data\" information from a");
      EXPECT_LT(help, told) << line;
      EXPECT_LT(told, output.find(concat("Line: ", line))) << line;
    }
  }
}

TEST_F(HowMuchDataLine, ControlCharactersOnlyWarn) {
  // Tabs separate the sizes as blanks do. The message counts both of them, yet the status carries
  // a warning and not an error.
  EXPECT_EQ(summary(parse("2\t3\t;\n")), "2x3 r row [||]");
  EXPECT_EQ(status.text(), "W-Is this really a text file?");
  EXPECT_THAT(terminal(), HasSubstr("contains 2 control characters"));
  EXPECT_EQ(qvwrn("hm"), 1);
}

TEST_F(HowMuchDataLine, AFileWithoutOne) {
  // txhmdf reports a file of comments and blank lines silently through nothing_read, while txhmd2
  // turns the same case into an error.
  EXPECT_TRUE(parse("! nothing\n\n").nothing_read);
  EXPECT_EQ(terminal(), "");
  reading("! nothing\n", [&](int unit) { txhmd2(unit, 'r', status); });
  EXPECT_EQ(status.text(), "E-Error reading how much data is on text file");
  reading("1 header \"ABCDE\";\n", [&](int unit) { EXPECT_EQ(txhmd2(unit, 'r', status).header, "ABCDE"); });
}

TEST_F(HowMuchDataLine, WrittenColumns) {
  EXPECT_THAT(write({.sizes = shape_of({5})}, "row"), ElementsAre(" ", " 5  real ;"));
  EXPECT_THAT(write({.sizes = shape_of({3, 1, 4}), .show_shape = true, .element_names = true}, "row"),
              ElementsAre(" ", " ! Showing this as an array of size 3x4", " ",
                          " ! (Entries are written one \"row\" at a time - maximum of 4 per line.)", " ",
                          " 3 4  real row_order;"));
  EXPECT_THAT(write({.kind = 'i', .sizes = shape_of({2, 3}), .element_names = true}, "col"),
              ElementsAre(" ", " ! (Entries are written one \"column\" at a time - maximum of 5 per line.)",
                          " ", " 2 3  integer col_order;"));
  // The first two sizes make a matrix and the others count the matrices: 4 * 5 = 20 of size 2x3.
  EXPECT_THAT(write({.sizes = shape_of({2, 3, 4, 5})}, "sso"),
              ElementsAre(" ", " ! (The next array is shown as 20 matrices - each of size 2x3.)", " ",
                          " 2,3,4,5, real spreadsheet;"));
  EXPECT_THAT(write({.sizes = shape_of({2, 3})}, "sse"), ElementsAre());
}

// Only sizes of 0 and above 1 are shown: a size of 1, or one below 0, is left out of the line and the shape.
TEST_F(HowMuchDataLine, OnlySizesOfZeroAndAboveOneAreShown) {
  EXPECT_THAT(write({.sizes = shape_of({3, -1, 0, 4}), .show_shape = true}, "col"),
              ElementsAre(" ", " ! Showing this as an array of size 3x0x4", " ",
                          " ! (Entries are written one \"column\" at a time - maximum of 5 per line.)", " ",
                          " 3 0 4  real col_order;"));
  // Both sizes are left out here, and a single 1 is written so that the line still has a size.
  EXPECT_THAT(write({.sizes = shape_of({1, -2})}, "row"), ElementsAre(" ", " 1  real ;"));
}

// A line that cannot be read leaves the layout "xxx", in recovery mode and outside it, also when it is
// refused before its first word (longer than 500 characters); a file without a line leaves it as it was, and
// only that is told as a file without the information.
TEST_F(HowMuchDataLine, AFaultyLineLeavesNoLayout) {
  const std::string too_long = std::string(501, 'x') + " 1;\n";
  const struct {
    std::string_view text;
    bool recovery;
    std::string_view layout;
    bool none;  // told that there is no how-much-data information
  } cases[] = {
      {"2 3 col_order oops;\n", true, "xxx", false},
      {"2 3 col_order oops;\n", false, "xxx", false},
      {"1 real\n", true, "xxx", false},
      {too_long, true, "xxx", false},
      {too_long, false, "xxx", false},
      {"! nothing\n", true, "sso", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    qvsrec(c.recovery);
    // Starts from a layout other than "xxx", so that one left alone can be told from one that was
    // overwritten.
    std::string dftopt = "sso";
    reading(c.text, [&](int unit) { EXPECT_FALSE(txphmd({.action = 'r', .unit = unit}, dftopt, status)); });
    EXPECT_EQ(dftopt, c.layout);
    EXPECT_EQ(status.text(), c.recovery ? "" : "E-Unexpected input in non-recovery mode");
    EXPECT_EQ(terminal().find("There is no \"how much data\" information on the file.") != std::string::npos,
              c.none);
  }
}

// The shape goes out before the layout is looked at.
TEST_F(HowMuchDataLine, AnUnknownLayoutIsRefusedAfterTheShape) {
  EXPECT_THAT(write({.sizes = shape_of({2, 1, 3}), .show_shape = true}, "abc"),
              ElementsAre(" ", " ! Showing this as an array of size 2x3"));
  EXPECT_EQ(status.text(), "E-Unexpected DFTOPT");
  EXPECT_THAT(write({.sizes = shape_of({2, 3})}, "abc"), ElementsAre());
  EXPECT_EQ(status.text(), "E-Unexpected DFTOPT");
}

TEST_F(HowMuchDataLine, HeadingOfAGamsFile) {
  const Lines lines = written_by([&](int unit) { txtbgf("top", unit, status); });
  // Has to end the test on a short file, since begin() + 4 could otherwise run past the end. The
  // last five lines make ! the GAMS end-of-line comment character.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_THAT(Lines(lines.begin() + 4, lines.end()), ElementsAre("*", " ", "$offeolcom", "$eolcom !", " "));
}

}  // namespace
}  // namespace yarv::test
