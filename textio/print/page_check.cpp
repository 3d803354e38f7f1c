// The page check of a labelled table: page breaks, headers, footers and the heading of each column block.
#include <array>

#include "textio/print/page_state.h"

namespace yarv {
namespace {

// Width of the field left of the first column; "  ROW" and its twelve blanks also make 17, so the
// headings of every block line up.
constexpr int kLabelWidth = 17;

std::string column_number(int number) { return number > 9999 ? "****" : edit_i(number, 4); }

// The two lines of column headings of the block.
std::pair<std::string, std::string> column_headings(const PageState& state, const TablePrinter& printer,
                                                    const Routine& routine) {
  const ColumnBlock& block = state.block;
  // The padding surrounds a four-character number, so a column takes column_width + 1 characters:
  // a width of 10 gives 3 + 4 + 4 = 11.
  const int lpad = (state.column_width - 3) / 2;
  const int rpad = std::max(state.column_width - 3 - lpad, 0);
  const std::string left(static_cast<std::size_t>(std::max(lpad, 0)), ' ');
  const std::string right(static_cast<std::size_t>(rpad), ' ');
  const auto numbered = [&] {
    std::string line = "  COLUMN         ";
    for (int c = block.first; c <= block.last; ++c) {
      line += concat(left, column_number(c - state.col1 + printer.form.first_column), right);
    }
    return line;
  };
  const std::string row_label = concat("  ROW", std::string(12, ' '));
  const int code = printer.form.code;
  // Format 3 has no heading for data columns, so its block must be the row totals alone. Data
  // columns followed by totals get a ROW/TOTALS heading in formats 1 and 5 and only the numbered
  // line in 2 and 4.
  if (code == 3 || block.with_totals) {
    if (block.with_totals && state.nclast >= 1) {
      if (code == 1 || code == 5) {
        // Blanks as wide as all the data columns of the block put TOTALS directly under the ROW of
        // the line above.
        const std::string blanks(static_cast<std::size_t>(block.last - block.first + 1) *
                                     static_cast<std::size_t>(state.column_width + 1),
                                 ' ');
        return {concat(numbered(), left, "ROW"), concat(row_label, blanks, left, "TOTALS")};
      }
      if (code == 2 || code == 4) return {numbered(), "  ROW"};
      routine.internal_error("E-Invalid format mix with last column");
      return {};
    }
    // A block that is neither the last one with its row totals nor the row totals alone fits no heading.
    if (!block.totals_only) {
      routine.internal_error("E-Invalid format mix");
      return {};
    }
  } else if (!block.totals_only) {
    return {numbered(), "  ROW"};
  }
  return {concat(std::string(kLabelWidth, ' '), left, "ROW"), concat(row_label, left, "TOTALS")};
}

// Writes the part heading (after its first lines, once they have been printed) and the column headings.
void block_heading(PageState& state, TablePrinter& printer, const std::array<std::string, 5>& texts,
                   const Routine& routine) {
  const int lead = state.print_all ? 0 : printer.print_once;
  const HeadingBlock& part = printer.headings.part;
  if (lead < part.count) {
    routine.say_to('u', printer.unit, R"(\x)");
    if (routine.failed()) return;
    wrparl(printer.unit, part.lines, lead + 1, part.count, texts, printer.pages.width, routine.status());
    if (routine.failed()) return;
    state.lines_used += part.count - lead + 1;
    state.print_all = false;
  }
  routine.say_to('u', printer.unit, R"(\x)");
  ++state.lines_used;
  if (routine.failed()) return;
  const auto [first, second] = column_headings(state, printer, routine);
  // A refused block has written the trace line already.
  if (routine.status().failed()) return;
  routine.say_to('u', printer.unit, R"(%t\n%t)", first, second);
  state.lines_used += 2;
  if (!is_blank(state.block.labels)) {
    routine.say_to('u', printer.unit, "%t", state.block.labels);
    ++state.lines_used;
  }
  routine.trace();
}

// Within a block, the page breaks early when too few rows would be carried over. With 3 lines left
// and min_rows 5, 6 rows after this one break it (6 - 3 < 5), but 10 do not. If this row and all
// later ones fit, it never breaks.
bool page_is_full(int row, const PageState& state, const TablePrinter& printer) {
  const int min_rows = printer.pages.min_rows;
  if (row != state.row1) {
    const int left = state.body_limit - state.lines_used;
    const int after = state.last_row - row;
    return left <= after && (left <= 0 || (left <= min_rows && after - left < min_rows));
  }
  const int lead = state.print_all ? 0 : printer.print_once;
  // The first row also needs room for its headings: with a limit of 60, min_rows 5, two part lines
  // and no labels, 51 used lines still fit and 52 do not.
  return state.body_limit - min_rows - 1 <=
         state.lines_used + printer.headings.part.count - lead + (is_blank(state.block.labels) ? 0 : 1);
}

void check_page(int row, PageState& state, TablePrinter& printer, const Routine& routine) {
  Status& status = routine.status();
  printer.pause_answer = 'c';
  const int unit = printer.unit;
  // Substitutions for the heading lines, in order: page, row, nothing, first and last column of
  // the block. Rows and columns are shifted to the numbering of the printed form.
  const std::array<int, 5> numbers{printer.pages.page, row - state.row1 + printer.form.first_row, 0,
                                   state.block.first - state.col1 + printer.form.first_column,
                                   state.block.last - state.col1 + printer.form.first_column};
  std::array<std::string, 5> texts;
  for (std::size_t n = 0; n < texts.size(); ++n) {
    // %3 is given no text.
    if (n == 2) continue;
    texts[n] = qvpitc(numbers[n], status);
    if (routine.failed()) return;
  }
  if (state.request == PageRequest::check) {
    if (!page_is_full(row, state, printer)) {
      if (row == state.row1) block_heading(state, printer, texts, routine);
      return;
    }
    // From here a full page is handled like a requested break; the change stays in the state after
    // the return.
    state.request = PageRequest::new_page;
  }

  // Close the page.
  const HeadingBlock& bottom = printer.headings.bottom;
  if (state.footer_due && bottom.count > 0) {
    // In a file the footer is pushed down past the body: limit 60 with 55 lines used gives 7 blank
    // lines. An overrun body still gets one.
    const int blanks = unit == 0 ? 1 : std::max(state.body_limit - state.lines_used + 1, 0) + 1;
    for (int n = 0; n < blanks; ++n) routine.say_to('u', unit, R"(\x)");
    if (routine.failed()) return;
    wrparl(unit, bottom.lines, 1, bottom.count, texts, printer.pages.width, status);
    if (routine.failed()) return;
  }
  if (state.request == PageRequest::close) {
    // Marking the body as used up makes a later check of a row in this table find no room and open
    // a new page.
    state.lines_used = state.body_limit;
    return routine.trace();
  }

  // Open the next one.
  ++printer.pages.page;
  // Only the page number is renewed, and only now, because the footer above had to carry the old
  // one.
  texts[0] = qvpitc(printer.pages.page, status);
  if (routine.failed()) return;
  if (unit == 0) {
    if (!printer.pause_on) {
      routine.say_to('u', unit, R"(\x)");
    } else {
      const char answer = qvpaus(status);
      if (routine.failed()) return;
      if (answer == 'F' || answer == 'f') {
        // Returns before any heading of the new page is written; the caller must look at
        // pause_answer to stop.
        printer.pause_answer = 'f';
        return;
      }
      if (answer == 'N' || answer == 'n') {
        printer.pause_answer = 'n';
        printer.pause_on = false;
        // Dropping the footer lines lasts until the count is restored, which wr7dmt does when it
        // ends.
        printer.headings.bottom.count = 0;
      }
    }
  } else {
    routine.say_to('u', unit, R"(\f)");
  }
  if (routine.failed()) return;
  state.footer_due = true;
  const HeadingBlock& top = printer.headings.top;
  if (top.count > 0) {
    wrparl(unit, top.lines, 1, top.count, texts, printer.pages.width, status);
    if (routine.failed()) return;
  }
  // The count restarts here, before block_heading adds its own lines to it.
  state.lines_used = top.count;
  block_heading(state, printer, texts, routine);
}

}  // namespace

void chknpg(int row, PageState& state, TablePrinter& printer, Status& status) {
  const Routine routine("CHKNPG", status);
  // The texts of the headings are built as strings: a lack of memory for one is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] { check_page(row, state, printer, routine); });
}

}  // namespace yarv
