/*
 * Compares, character for character, the lines that qvoare, qvoaie and txsmhd write with the
 * expected text. A test picks the labels, has a vector or heading written to the terminal, to a
 * unit or to both, then reads the lines back and looks at the status. The set tables and the
 * status come from the fixture. Output left on the terminal must be taken before a call, or it
 * would be mixed with that call's lines.
 */
#include <functional>

#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

// Fills a heading to 78 characters with a blank and pluses. The size is read after the blank is
// appended: a heading of 49 characters becomes 50 and gets 28 pluses. The heading may have at most
// 77 characters, since the unsigned subtraction would wrap beyond that.
std::string ruled(std::string heading) { return heading.append(" ").append(78 - heading.size(), '+'); }

class ValueLines : public TextTest {
 protected:
  // With these digits and index, the running labels begin with "!%1=" and the trailer reads
  // "!%2=7". A fixed set of 0 leaves the trailer out.
  VectorLabels labels(int fixed_set, int running_set, bool first) const {
    return {.element_names = false,
            .first = first,
            .fixed_digit = '2',
            .running_digit = '1',
            .fixed_set = fixed_set,
            .fixed_index = 7,
            .running_set = running_set,
            .tables = tables};
  }

  // The status is not cleared here, so a test can read the error after the call, but a second call
  // in the same test starts with what the first one left.
  Lines on_terminal(const VectorLabels* with, int count) {
    take_terminal();
    qvoare('t', 0, values, {.start = 1, .count = count}, with, status);
    return lines_of(take_terminal());
  }

  // Element i holds the value i, so a printed number also tells which position was read.
  std::vector<float> values = one_to<float>(12);
};

TEST_F(ValueLines, PlainVectorsTakeFiveValuesALine) {
  const Lines lines = on_terminal(nullptr, 12);
  // Twelve values split as 5, 5 and 2. A full line has 76 characters: three blanks and nine
  // characters for the first number, then 4 times 16 for the others.
  ASSERT_EQ(lines.size(), 3u) << terminal();
  // The terminal layout puts a blank before each line; trailing blanks are dropped.
  EXPECT_EQ(lines[0].size(), 76u);
  EXPECT_TRUE(lines[1].starts_with("   6.0000000       7.0000000")) << lines[1];
  EXPECT_EQ(lines[2], "   11.000000       12.000000");
  EXPECT_TRUE(status.blank());
}

// A zero of either sign is written 0.0000000: a negative zero that a computation leaves is no negative value.
TEST_F(ValueLines, AZeroIsWrittenWithoutASign) {
  EXPECT_EQ(text_data_real(-0.0f), "  0.0000000    ");
  EXPECT_EQ(text_data_real(0.0f), "  0.0000000    ");
  EXPECT_EQ(text_data_real(-0.5f), "-0.50000000    ");
  values = {-0.0f, 0.0f, -1.5f};
  EXPECT_EQ(on_terminal(nullptr, 3), Lines{"   0.0000000       0.0000000      -1.5000000"});
}

// Labelled lines hold four values, so twelve values give one blank line and three pairs of label
// and data lines, seven in all. The labels appear although `first` is false, because the vector
// needs more than one line.
TEST_F(ValueLines, LabelledVectorsRepeatTheirLabelsAboveEveryLine) {
  const VectorLabels with = labels(0, kUnnamed, false);
  const Lines lines = on_terminal(&with, 12);
  ASSERT_EQ(lines.size(), 7u) << terminal();
  EXPECT_EQ(lines[0], "  ");
  EXPECT_EQ(lines[1], " !%1=      1              2               3               4");
  EXPECT_EQ(lines[3], " !%1=      5              6               7               8");
  EXPECT_EQ(lines[5], " !%1=      9              10              11              12");
  EXPECT_EQ(lines[6], "   9.0000000       10.000000       11.000000       12.000000");
}

TEST_F(ValueLines, AShortVectorIsLabelledOnlyWhenFirst) {
  struct Case {
    bool first;
    Lines expected;
  };
  const std::string data = "   1.0000000       2.0000000       3.0000000     !%2=7";
  for (const Case& c : {Case{false, {data}}, Case{true, {"  ", " !%1=      1              2               3", data}}}) {
    SCOPED_TRACE(c.first);
    const VectorLabels with = labels(kUnnamed, kUnnamed, c.first);
    EXPECT_EQ(on_terminal(&with, 3), c.expected);
    EXPECT_EQ(data.find(" !%2="), 48u);  // column 48, after the terminal's blank
  }
}

TEST_F(ValueLines, LinesOnAUnitBeginWithABlank) {
  const VectorLabels with = labels(kUnnamed, kUnnamed, true);
  const Lines lines = written_by([&](int unit) {
    take_terminal();
    // Start 2 and stride 3 pick elements 2 and 5, yet the labels count 1 and 2: they number the
    // values written, not their places in storage. 'b' sends the lines to the unit and the
    // terminal, and the expected texts differ just in the blank line.
    qvoare('b', unit, values, {.start = 2, .count = 2, .stride = 3}, &with, status);
  });
  EXPECT_EQ(lines, Lines({" ", " !%1=      1              2", "   2.0000000       5.0000000     !%2=7"}));
  EXPECT_EQ(lines_of(take_terminal()),
            Lines({"  ", " !%1=      1              2", "   2.0000000       5.0000000     !%2=7"}));
}

TEST_F(ValueLines, NegativeSetNumbersAreAFaultOfTheProgram) {
  const VectorLabels with = labels(-1, kUnnamed, true);
  on_terminal(&with, 3);
  EXPECT_EQ(status.text(), "E-Bad SETNO");
}

// The fixed element's index in the trailer is a position, never below 0: a negative one is refused rather
// than written with its sign, by the real and the integer writer alike.
TEST_F(ValueLines, ANegativeFixedIndexIsAFaultOfTheProgram) {
  // The fixed set is a valid one here, so that the index alone causes the refusal.
  VectorLabels with = labels(kUnnamed, kUnnamed, false);
  with.fixed_index = -7;
  const std::vector<int> integers = one_to<int>(3);
  struct Case {
    const char* trace;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"(ERROR RETURN FROM ROUTINE: QVOARE)",
       [&] { qvoare('t', 0, values, {.count = 3}, &with, status); }},
      {"(ERROR RETURN FROM ROUTINE: QVOAIE)",
       [&] { qvoaie('t', 0, integers, {.count = 3}, &with, status); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Without this the second case could pass on the message left by the first.
    status.clear();
    take_terminal();
    c.write();
    EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(c.trace));
    // The refusal must come before any part of the trailer is shown.
    EXPECT_THAT(shown, Not(HasSubstr("!%2=")));
  }
}

TEST_F(ValueLines, SubmatrixHeadings) {
  Submatrix matrix{.ndim = 3, .name = "X", .sets = {kReg, kCom, kCom}, .indices = {1, 1, 2},
                   .retained = {}, .tables = tables};
  matrix.retained.map = {1, 2, 3};
  // The sizes 3 and 2 appear in the heading as the ranges 1-3 and 1-2, while the fixed third index
  // is written as the number 2.
  matrix.retained.sizes = {3, 2, 2};
  const Lines numbered = written_by([&](int unit) { txsmhd(true, unit, matrix, status); });
  ASSERT_EQ(numbered.size(), 1u);
  EXPECT_EQ(numbered[0], ruled(" ! The (%1, %2, 2) submatrix with %1=1-3, %2=1-2."));

  matrix.element_names = true;
  matrix.name = "A_LONG_NAME";
  matrix.indices = {1, 1, 2};
  std::string corner;
  // With element names on, index 2 of COM is looked up in the tables: COM starts at position 4, so
  // its second element is at position 5, "manufactures". The returned corner text has set names
  // where the heading has %1 and %2.
  const Lines named = written_by([&](int unit) { corner = txsmhd(true, unit, matrix, status); });
  EXPECT_EQ(named, Lines({" ! The matrix A_LONG_NAME(%1,%2,\"manufactures\")",
                          ruled(" !   with %1 in REG and %2 in COM.")}));
  EXPECT_EQ(corner, "A_LONG_NAME(REG,COM,\"manufactures\")");
  EXPECT_TRUE(status.blank());

  matrix.element_names = false;
  matrix.ndim = 7;
  matrix.sets = {kReg, kCom, kCom, kCom, kCom, kCom, kCom};
  // Five fixed indices of four digits take 28 characters with their separators, where the first
  // heading needed one. They also lie far beyond the two elements of COM, but the error expected
  // is the length.
  matrix.indices = {1, 1, 2222, 2222, 2222, 2222, 2222};
  written_by([&](int unit) { txsmhd(true, unit, matrix, status); });
  EXPECT_EQ(status.text(), "E-Line too long");
}

}  // namespace
}  // namespace yarv::test
