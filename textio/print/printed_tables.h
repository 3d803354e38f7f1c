// Labelled tables on the Display file or the terminal: the page check, the heading lines, the layout of one
// two-dimensional table and the cutting of arrays of up to seven dimensions into such tables.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "frame/frame.h"

namespace yarv {

// Page control (PAGCTL). The table printers normalise it on entry and hand back the page and lines used.
struct PageControl {
  int length = machine::page_length;  // 1: page length in lines
  int width = machine::page_width;    // 2: page width in characters, at most 200
  int page = 0;        // 3: number of the last page begun
  int mode = 0;        // 4: 1 begin on a new page, 2 close the last page with its footer, 3 both
  int lines_used = 0;  // 5: lines used on the current page
  int min_rows = 2;    // 6: rows kept together at a page end
};

// Table form (FRMCTL): which totals the table carries, and the numbers shown for its first row and column.
struct TableForm {
  int code = 1;          // 1 all totals, 2 none, 3 row totals only, 4 column totals, 5 row totals
  int first_row = 1;     // 2
  int first_column = 1;  // 3
  int fixed = 1;         // 4: always 1
};

// Number format (NUMFMT).
struct NumberFormat {
  int width = 9;      // 1: field width
  int decimals = 6;   // 2
  int code = 1;       // 3: only normalised
  int threshold = 2;  // 4: identical rows collapsed from this many on; 0 never
  int flag = 1;       // 5: only normalised
};

// One set of heading lines: `lines.size()` is the capacity, `count` the lines in use.
struct HeadingBlock {
  std::vector<std::string> lines;
  int count = 0;
};

// The page header (TOPHED), footer (BOTHED) and part heading (PRTHED), whose lines hold `line_length`
// characters.
struct Headings {
  HeadingBlock top{std::vector<std::string>(5), 0};
  HeadingBlock bottom{std::vector<std::string>(4), 0};
  HeadingBlock part{std::vector<std::string>(8), 0};
  int line_length = 200;
};

// What the printers share from one table to the next.
struct TablePrinter {
  int unit = 0;  // 0: the terminal
  PageControl pages;
  TableForm form;
  NumberFormat numbers;
  Headings headings;
  bool pause_on = false;    // PAUSON: pause at page breaks on the terminal
  char pause_answer = 'c';  // PAUANS: 'f' stops the display, 'n' switches pauses and footers off
  bool print_all = true;    // PRTALL: print the first `print_once` part-heading lines too
  int print_once = 0;       // NPRTON
  bool use_labels = true;   // USELAB
  std::string error_text;   // ERRTXT
  SetTablesView tables;     // names, kinds and first labels of the sets; the labels
};

// One table: rows row1.. and columns col1.. of a column-major array of the type 'r' or 'i'.
struct TableValues {
  char type = 'r';
  std::span<const float> reals = {};
  std::span<const int> integers = {};
  int dim1 = 1;  // declared dimensions of the array of the type
  int dim2 = 1;
  int nrows = 0;
  int ncols = 0;
  int row1 = 1;
  int col1 = 1;
  int row_set = 0;  // 0: none
  int col_set = 0;
  bool row_no_labels = false;
  bool col_no_labels = false;
};

// Prints one labelled table (wr2dmt).
void wr2dmt(const TableValues& table, TablePrinter& printer, Status& status);

// The 17-character label of the row shown with the number `row` (wr2drs).
std::string wr2drs(int row, int row_set, bool no_labels, bool use_labels, const SetTablesView& tables,
                   Status& status);

// Writes one line: the label and the values, each in `width` characters and one blank (wr2d1r).
void wr2d1r(char type, int unit, int decimals, int width, std::string_view label,
            std::span<const float> reals, std::span<const int> integers, Status& status);

// A part of an array of up to seven dimensions, with the sets and selected elements that name it.
struct ArrayPart {
  char type = 'r';
  std::span<const float> reals = {};
  std::span<const int> integers = {};
  Dimensions7 dims = kOnes7;    // declared sizes
  Dimensions7 sizes = kOnes7;   // positions printed per dimension
  Dimensions7 starts = kOnes7;  // first position printed
  int ndims = 0;                // dimensions named in the headings; 0 finds them
  std::string_view name = {};
  Dimensions7 sets{};      // DSET
  Dimensions7 elements{};  // DELEM: a single element that the headings show
  bool one_row = false;    // ROW1D: one varying dimension is printed across the page
};

// Prints the part as a series of labelled tables (wr7dmt).
void wr7dmt(const ArrayPart& part, TablePrinter& printer, Status& status);

// Texts that replace %1, %2, ... in heading lines.
using Substitutions = std::span<const std::string>;

// Writes heading lines first to last (from 1), with placeholders replaced and %L( %L), %C( %C), %R( %R)
// groups placed left, centred or right in the width (wrparl).
void wrparl(int unit, std::span<const std::string> lines, int first, int last, Substitutions texts, int width,
            Status& status);

// One heading line as wrparl writes it, without the trailing blanks.
std::string heading_line(std::string_view text, Substitutions texts, int width);

// The answer to a page pause: the first character of the next input line (qvpaus).
char qvpaus(Status& status);

// Such as (COM,"usa",%1): qvses2 with commas, for the first `ndim` dimensions (qvsesz).
std::string qvsesz(int ndim, const Dimensions7& sets, const Dimensions7& selectors,
                   const SetTablesView& tables, Status& status);

}  // namespace yarv
