// What the layout of one table hands to its page check.
#pragma once

#include <string>

#include "textio/print/printed_tables.h"

namespace yarv {

// Requests of the page check.
enum class PageRequest { check, new_page, close };

// The column block being printed.
struct ColumnBlock {
  int first = 1;  // first and last data column of the array
  int last = 0;
  bool with_totals = false;  // TOTBLK: the data columns and then the row totals
  bool totals_only = false;  // TOTONL: the row totals alone
  std::string labels;        // COLLAB: the column-label line, blank when there is none
};

// The page state of one table, from one page check to the next.
struct PageState {
  PageRequest request = PageRequest::check;
  bool footer_due = true;
  int lines_used = 0;
  int body_limit = 0;  // BODLIM
  bool print_all = true;
  int row1 = 1;
  int last_row = 0;
  int col1 = 1;
  int ncols = 0;
  int column_width = 0;  // COLWID
  int nclast = 0;
  ColumnBlock block;
};

// Decides whether row `row` fits on the page, breaks the page when not, and writes the block heading at the
// first row of a block and after every page break (chknpg).
void chknpg(int row, PageState& state, TablePrinter& printer, Status& status);

}  // namespace yarv
