/*
 * Supplies the help texts of the extra options screen as one fixed list, which zghxo1 searches for
 * a single code or prints from front to back. show_page turns each line end in a text into a new
 * line indented by ten blanks, so each text opens with a line end: without it the first words
 * would land, unindented, on the blank third heading line. On a page of 79 columns that leaves 69
 * characters for a line of text. The limits quoted for DPW, DPL and DDC repeat those of
 * number_options in display_options_menu.cpp, so the two must change together.
 */
#include "cmdfile/menus/help_pages.h"

namespace yarv {

std::span<const HelpPage> display_option_pages() {
  // Built on the first call and kept until the program ends, so the span returned stays valid
  // after the call. A code can have at most three characters, since qvibop cuts the code asked for
  // to that length.
  static const std::vector<HelpPage> pages = {
      {"dpw", "DPW", "Change page width of display file", R"(
 Option DPW changes the page width in Display files.
 Page width can vary from 70 to 200 characters.)"},
      {"dpl", "DPL", "Change page length of display file", R"(
 Option DPL changes the page length in Display files.
 Page length can be greater than or equal to 20 lines.)"},
      {"ddc", "DDC", "Change number of figures after decimal point in displays", R"(
 Option DDC changes the number of figures shown after the
 decimal point in Display files.

 This number can be between 0 and 10.)"},
      {"dws", "DWS", "Do displays and terminal writes at all steps", R"(
 By default, DISPLAY statements and WRITE statements to the
 terminal are carried out only at the first step of a
 multi-step simulation.

 With option DWS they are carried out at all steps of the
 simulation.

 Together with a LOG file, which records what is written
 to the terminal, this lets you trace the values of a
 coefficient through the steps.)"},
      {"twc",
       "TWC",
       "Terminal writes in column order",
       R"(
 With option TWC, arrays are written to the terminal in
 column order instead of the default row order.

 Column order is the order of the col_order layout of text
 files.)",
       {{"qvd4.6", "[See Chapter 6 of QVD-4.]"}}},
      {"dpn", "DPN", "New page in display files only if needed", R"(
 By default, option DPN is selected.
 A page break is then put in the Display file only when one
 is needed.

 To begin a new page for each coefficient displayed, remove
 DPN by entering "-DPN" on the options screen.

 (DPN was not the default in older releases, which began a
 new page for each coefficient.))"},
      {"d1c", "D1C", "In display files, show 1-dimensional array as a column", R"(
 By default, a one-dimensional array is shown as a row
 (across the page) on Display files.

 With option D1C it is shown as a column (down the page)
 instead.)"},
      {"doi", "DOI", "In display files, omit \"identical\" row messages", R"(
 By default, when two or more rows of a displayed matrix
 are equal, the second and later ones are not shown, and a
 message tells how many "identical" rows there are.
 With option DOI all values are shown and these messages
 are suppressed.)"},
      {"nel", "NEL", "No element labels on ROW_ORDER or COL_ORDER text files", R"(
 Writes to ROW_ORDER and COL_ORDER text files normally show
 element names (where available, otherwise numbers) to give
 the position of each number in the array.

 With option NEL these labels are left out.

 Only ROW_ORDER and COL_ORDER output is affected.)"},
  };
  return pages;
}

}  // namespace yarv
