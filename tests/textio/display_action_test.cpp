#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "tests/support/nearly_full_log.h"
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

class DisplayAction : public TextTest {
 protected:
  DisplayAction() { zgdspi = {.width = 80, .length = 58, .decimals = 1, .page = 3, .lines_used = 10}; }

  Lines display(const NamedValues& values, const DisplayedPart& part) {
    return written_by([&](int unit) { zgdsp(unit, values, part, tables, status); });
  }

  // X(REG,COM) with the values 1 to 6.
  std::vector<float> values = one_to<float>(6);
  NamedValues x{
      .reals = values, .dims = shape_of({3, 2}), .name = "X", .narg = 2, .sets = shape_of({kReg, kCom})};
  DisplayedPart whole{.counts = shape_of({3, 2}),
                      .full_sizes = shape_of({3, 2}),
                      .range_sets = shape_of({kReg, kCom}),
                      .label = "the label of X"};
};

TEST_F(DisplayAction, AWholeCoefficientContinuesTheDisplayFile) {
  const Lines lines = display(x, whole);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(
      lines,
      ElementsAre(
          " ", std::string(79, '+'), "Display of (all of) 'X(REG,COM)'.", " This coefficient is of size 3x2.",
          "the label of X", " ", " Next submatrix contains numbers from X(REG,COM) part, which are",
          "  positions (1-3, 1-2) of X(REG,COM).", " ", "  COLUMN               1         2      ROW",
          "  ROW                                   TOTALS", " No. Name           food   manufact..",
          "   1 USA               1.0       4.0       5.0", "   2 EU                2.0       5.0       7.0",
          "   3 ROW               3.0       6.0       9.0", " ", "   COLUMN",
          "   TOTALS              6.0      15.0      21.0"));
  EXPECT_EQ(zgdspi.page, 3);
  EXPECT_EQ(zgdspi.lines_used, 10 + std::ssize(lines));

  // The next display finds too few lines left and begins page 4.
  zgdspi.lines_used = 50;
  const Lines next = display(x, whole);
  EXPECT_THAT(next, IsSupersetOf(Lines{"\f", "Page 4 of this Display file", std::string(76, '-')}));
  EXPECT_EQ(next.front(), "\f");
  EXPECT_EQ(zgdspi.page, 4);
}

TEST_F(DisplayAction, APartIsNamedWithItsElements) {
  const DisplayedPart eu{.starts = shape_of({2, 1}),
                         .counts = shape_of({1, 2}),
                         .full_sizes = shape_of({3, 2}),
                         .range_sets = shape_of({kReg, kCom}),
                         .elements = shape_of({2, 0})};
  zgdspl.vectors_as_rows = false;
  const Lines lines = display(x, eu);
  EXPECT_THAT(lines, IsSupersetOf({R"(Display of the X("EU",COM) part of)",
                                   " 'X(REG,COM)'. This part is of size 1x2.",
                                   R"( Next submatrix contains numbers from X("EU",COM) part, which are)",
                                   "  positions (2, 1-2) of X(REG,COM).", "   1 food              2.0",
                                   "   2 manufactures      5.0"}));
  // One element of a set of one is still a part.
  const std::vector<float> one{7.5f};
  const NamedValues y{.reals = one, .name = "Y", .narg = 1, .sets = shape_of({kOne})};
  EXPECT_THAT(display(y, {.full_sizes = kOnes7, .range_sets = shape_of({kOne}), .elements = shape_of({1})}),
              Contains(R"(Display of the Y("only") part of)"));
}

// The whole coefficient is shown only when the part's seven set numbers are the coefficient's own.
TEST_F(DisplayAction, APartWithAnotherSetBeyondTheArgumentsIsNotTheWhole) {
  DisplayedPart other = whole;
  other.range_sets[2] = kOne;
  EXPECT_THAT(display(x, other),
              IsSupersetOf({"Display of the X(REG,COM) part of", " 'X(REG,COM)'. This part is of size 3x2."}));
  EXPECT_FALSE(status.failed()) << status.text();
}

// Over an empty set no value is shown, so the type of the values is not looked at.
TEST_F(DisplayAction, TheNoticeOfAnEmptySetIsGivenWhateverTheTypeOfTheValues) {
  NamedValues untyped = x;
  untyped.type = 'x';
  DisplayedPart empty = whole;
  empty.counts = shape_of({3, 0});
  EXPECT_THAT(display(untyped, empty), Contains("  (There is no data to show since one of the sets is empty.)"));
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(display(untyped, whole), ElementsAre());
  EXPECT_EQ(status.text(), "E-Unexpected DTYPE");
}

TEST_F(DisplayAction, EachCoefficientOnPagesOfItsOwn) {
  zgdspl.new_page_each = true;
  const Lines lines = display(x, whole);
  const std::string naming = "Page 1 of Display of (all of) 'X(REG,COM)'.";
  EXPECT_THAT(lines, IsSupersetOf(Lines{naming, " This coefficient is of size 3x2.", "the label of X"}));
  EXPECT_EQ(lines.front(), "\f");
  EXPECT_EQ(lines.back(), naming);
  EXPECT_EQ(lines[lines.size() - 2], std::string(76, '-'));
  // The body holds 58 - 4 - 2 - 2 lines, counted from the header on; the padding fills it and two more.
  EXPECT_THAT(lines, SizeIs(1 + 50 + 2 + 2));
  EXPECT_EQ(zgdspi.page, 3);
}

TEST_F(DisplayAction, ScalarsAndEmptySets) {
  const std::vector<float> one{0.3f};
  const Lines scalar = display({.reals = one, .name = "S"}, {.full_sizes = kOnes7});
  EXPECT_THAT(scalar, IsSupersetOf({"Display of (all of) 'S'.", " This coefficient is of size 1."}));
  EXPECT_THAT(scalar, Not(Contains(StartsWith(" Next submatrix"))));
  EXPECT_EQ(scalar.back(), "         1             0.3");

  zgdspi.lines_used = 10;
  DisplayedPart empty = whole;
  empty.counts = shape_of({3, 0});
  const Lines lines = display(x, empty);
  EXPECT_THAT(lines, Contains("  (There is no data to show since one of the sets is empty.)"));
  // Four lines stand before the part heading, of which the count of lines used takes three.
  EXPECT_EQ(zgdspi.lines_used, 10 + 3 + 5 + 5);
  EXPECT_THAT(lines, SizeIs(4 + 5 + 5));
  EXPECT_THAT(Lines(lines.begin(), lines.begin() + 5), ElementsAre(" ", " ", " ", " ", StartsWith("+++")));
}

// The notice of an empty set on a page of its own fills the page with blank lines up to its footer, and the
// page and the lines written are handed back.
TEST_F(DisplayAction, TheNoticeOfAnEmptySetOnAPageOfItsOwnEndsWithTheFooter) {
  zgdspl.new_page_each = true;
  DisplayedPart empty = whole;
  empty.counts = shape_of({3, 0});
  const Lines lines = display(x, empty);
  ASSERT_FALSE(status.failed()) << status.text();
  // With a set shown empty the display is of a part.
  const std::string naming = "Page 1 of Display of the X(REG,COM) part of";
  // The form feed, the header of four lines, the notice of five, 58 - 9 - 3 blank lines and the footer of two.
  ASSERT_THAT(lines, SizeIs(1 + 4 + 5 + 46 + 2));
  EXPECT_EQ(lines.front(), "\f");
  EXPECT_THAT(Lines(lines.begin() + 1, lines.begin() + 5),
              ElementsAre(naming, " 'X(REG,COM)'. This part is of size 3x0.", "the label of X", std::string(76, '-')));
  EXPECT_EQ(lines[7], "  (There is no data to show since one of the sets is empty.)");
  EXPECT_THAT(Lines(lines.begin() + 10, lines.begin() + 56), Each(" "));
  EXPECT_THAT(Lines(lines.end() - 2, lines.end()), ElementsAre(std::string(76, '-'), naming));
  EXPECT_EQ(zgdspi.page, 1);
  EXPECT_EQ(zgdspi.lines_used, 4 + 5);
}

// The notice of an empty set on a page of its own stops at its page break when that cannot be written.
TEST_F(DisplayAction, TheNoticeOfAnEmptySetStopsAtAPageBreakThatCannotBeWritten) {
  zgdspl.new_page_each = true;
  DisplayedPart empty = whole;
  empty.counts = shape_of({3, 0});
  open_unit("display.txt", "new");
  const int unit = open_unit("display.txt", "old");  // opened for reading only
  take_terminal();
  zgdsp(unit, x, empty, tables, status);
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGDSP"));
  EXPECT_THAT(shown, Not(HasSubstr("WRPARL"))) << shown;
  EXPECT_EQ(zgdspi.page, 3);
}

// The notice of an empty set that cannot be written ends the display under its name. The Display file is the
// terminal here, whose copy in the LOG has room for the part heading but not for the notice.
TEST_F(DisplayAction, TheNoticeOfAnEmptySetThatCannotBeWrittenIsTracedThroughTheDisplay) {
  DisplayedPart empty = whole;
  empty.counts = shape_of({3, 0});
  const std::string_view notice = "  (There is no data to show since one of the sets is empty.)";
  const Zgdspi settings = zgdspi;
  const std::int64_t room = room_halfway_into(notice, [&] { zgdsp(0, x, empty, tables, status); }, status);
  ASSERT_GE(room, 0);
  zgdspi = settings;
  take_terminal();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgdsp(0, x, empty, tables, status);
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, notice), "ZGDSP", shown);
}

TEST_F(DisplayAction, SettingsAreCheckedAndCorrected) {
  for (const auto& [width, length] : {std::pair{69, 58}, {201, 58}, {80, 19}}) {
    zgdspi.width = width;
    zgdspi.length = length;
    status.clear();
    EXPECT_THAT(display(x, whole), ElementsAre());
    EXPECT_EQ(status.text(), "E-DSPWID or DSPLPG not as expected");
  }
  zgdspi = {.width = 80, .length = 58, .decimals = 12};
  status.clear();
  EXPECT_THAT(display(x, whole),
              Contains("   1 USA             1.0000000000     4.0000000000     5.0000000000"));
  EXPECT_EQ(zgdspi.decimals, 10);
  zgdspi.decimals = -1;
  display(x, whole);
  EXPECT_EQ(zgdspi.decimals, 0);
}

TEST_F(DisplayAction, IdenticalRowsAreCollapsedUnlessAllAreAsked) {
  std::vector<float> same(6, 2.0f);
  const NamedValues flat{
      .reals = same, .dims = shape_of({3, 2}), .name = "X", .narg = 2, .sets = shape_of({kReg, kCom})};
  const std::string next = std::string(22, ' ') + "NEXT 2 ROWS ARE IDENTICAL WITH ROW 1.";
  EXPECT_THAT(display(flat, whole), Contains(next));
  zgdspl.omit_identical = true;
  EXPECT_THAT(display(flat, whole), IsSupersetOf({"   2 EU                2.0       2.0       4.0",
                                                  "   3 ROW               2.0       2.0       4.0"}));
}

}  // namespace
}  // namespace yarv::test
