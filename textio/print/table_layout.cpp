// The layout of one labelled table: column blocks, totals and collapsed runs of identical rows.
#include <cmath>
#include <cstdint>
#include <vector>

#include "textio/format/text_placement.h"
#include "textio/print/page_state.h"

namespace yarv {
namespace {

constexpr int kLabelWidth = 17;
constexpr int kMaxColumns = 100;  // MMNC
constexpr std::size_t kLineLength = 200;

// The form code that suits the table's shape.
int fitted_form(int code, int nrows, int ncols) {
  if (nrows == 1 && ncols == 1) return code == 3 ? 3 : 2;
  if (nrows == 1) return code == 1 || code == 5 ? 5 : code == 3 ? 3 : 2;
  if (ncols == 1) return code == 1 || code == 4 ? 4 : code == 3 ? 3 : 2;
  return code;
}

void normalise(TablePrinter& printer) {
  PageControl& pages = printer.pages;
  pages.length = std::max(pages.length, 15);
  pages.width = std::max(pages.width, 40);
  pages.page = std::max(pages.page, 0);
  if (pages.mode < 0 || pages.mode > 3) pages.mode = 0;
  pages.lines_used = std::clamp(pages.lines_used, 0, pages.length);
  pages.min_rows = std::max(pages.min_rows, 2);
  TableForm& form = printer.form;
  if (form.code < 1 || form.code > 5) form.code = 1;
  form.first_row = std::max(form.first_row, 1);
  form.first_column = std::max(form.first_column, 1);
  form.fixed = 1;
  // The table has no separate argument that is only ever set to 1 (and read by no caller): that setting is the
  // form's fourth element, above. Like the other settings it is set here, after the checks and the notice of a
  // table with no rows or columns, which return before it; as nothing reads it, no caller can tell.
  NumberFormat& numbers = printer.numbers;
  numbers.width = std::max(numbers.width, 3);
  numbers.decimals = std::max(numbers.decimals, 0);
  if (numbers.code != 1 && numbers.code != 2) numbers.code = 1;
  if (numbers.threshold < 0) numbers.threshold = 2;
  if (numbers.flag != 0 && numbers.flag != 1) numbers.flag = 1;
}

// Prints one table once its arguments have been checked and its settings normalised.
class TableLayout {
 public:
  TableLayout(const TableValues& table, TablePrinter& printer, const Routine& routine)
      : table_(table), printer_(printer), routine_(routine), unit_(printer.unit) {}

  void print(int column_width, int ncpage) {
    const int code = printer_.form.code;
    state_.column_width = column_width;
    state_.nclast = code == 1 || code == 5 ? table_.ncols % ncpage : 0;
    const int last_col = table_.col1 + table_.ncols - 1;
    const int end = code == 1 || code == 5 ? table_.col1 + table_.ncols : last_col;
    for (int start = table_.col1; start <= end; start += ncpage) {
      ColumnBlock& block = state_.block;
      block.first = start;
      block.last = std::min(start + ncpage - 1, last_col);
      block.totals_only = code == 3 || start > last_col;
      if (code == 3) block.last = last_col;
      block.with_totals =
          !block.totals_only && (code == 1 || code == 5) && state_.nclast >= 1 && block.last == last_col;
      block.labels = column_labels();
      if (routine_.status().failed()) return;
      if (!print_rows() || stopped()) return;
      if (!totals_row()) return;
      if (code == 3) break;
    }
    if (printer_.pages.mode >= 2) {
      state_.request = PageRequest::close;
      chknpg(table_.row1 + table_.nrows - 1, state_, printer_, routine_.status());
    }
  }

  void start(int body_limit) {
    state_.body_limit = body_limit;
    state_.print_all = printer_.print_all;
    state_.row1 = table_.row1;
    state_.last_row = table_.row1 + table_.nrows - 1;
    state_.col1 = table_.col1;
    state_.ncols = table_.ncols;
    if (printer_.pages.mode == 1 || printer_.pages.mode == 3) {
      state_.request = PageRequest::new_page;
      state_.lines_used = 0;
      state_.footer_due = false;
    } else {
      state_.request = PageRequest::check;
      state_.lines_used = printer_.pages.lines_used;
      state_.footer_due = true;
    }
  }

  int lines_used() const { return state_.lines_used; }

 private:
  bool stopped() const { return printer_.pause_on && printer_.pause_answer == 'f'; }

  float real(int row, int col) const {
    return table_.reals[static_cast<std::size_t>(row - 1) +
                        static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(table_.dim1)];
  }
  int integer(int row, int col) const {
    return table_.integers[static_cast<std::size_t>(row - 1) +
                           static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(table_.dim1)];
  }

  // A set number beyond the set tables has no kind to read; such a dimension is shown by numbers.
  bool labelled(int set, bool no_labels) const {
    return printer_.use_labels && set >= 1 && !no_labels && set <= std::ssize(printer_.tables.stelst) &&
           printer_.tables.stelst[static_cast<std::size_t>(set - 1)] == 'k';
  }

  std::string column_labels() const {
    const ColumnBlock& block = state_.block;
    if (block.totals_only || !labelled(table_.col_set, table_.col_no_labels)) return {};
    const SetTablesView& tables = printer_.tables;
    const auto set = static_cast<std::size_t>(table_.col_set - 1);
    std::string line = labelled(table_.row_set, table_.row_no_labels) ? " No. Name" : " No.";
    line.resize(kLabelWidth, ' ');
    for (int c = block.first; c <= block.last; ++c) {
      const int shown = c - table_.col1 + printer_.form.first_column;
      const std::int64_t position = std::int64_t{tables.elad[set]} + shown - 1;
      // A column beyond the set would take the label of an element of the next set, or one past the names:
      // only a fault of the caller asks for it, so it is refused rather than shown under a wrong name.
      if (shown > tables.ssz[set] || position < 1 || position > std::ssize(tables.stel)) {
        routine_.internal_error("E-Column label out of range");
        return {};
      }
      line += qvptcs('c', tables.stel[static_cast<std::size_t>(position - 1)].view(), state_.column_width + 1,
                     routine_.status());
      if (routine_.status().failed()) return {};
    }
    return line.substr(0, kLineLength);
  }

  // The row total over all columns, in the array's own type.
  void row_total(int row) {
    previous_total_ = total_;
    if (table_.type == 'r') {
      float sum = 0.0f;
      for (int c = table_.col1; c < table_.col1 + table_.ncols; ++c) sum += real(row, c);
      total_.real = sum;
    } else {
      std::uint32_t sum = 0;
      for (int c = table_.col1; c < table_.col1 + table_.ncols; ++c)
        sum += static_cast<std::uint32_t>(integer(row, c));
      total_.integer = static_cast<std::int32_t>(sum);
    }
  }

  bool identical(int row) const {
    const ColumnBlock& block = state_.block;
    if (block.with_totals || block.totals_only) {
      const bool same = table_.type == 'r' ? total_.real == previous_total_.real
                                           : total_.integer == previous_total_.integer;
      if (!same) return false;
    }
    if (block.totals_only) return true;
    for (int c = block.first; c <= block.last; ++c) {
      const bool same =
          table_.type == 'r' ? real(row, c) == real(row - 1, c) : integer(row, c) == integer(row - 1, c);
      if (!same) return false;
    }
    return true;
  }

  int shown_row(int row) const { return row - table_.row1 + printer_.form.first_row; }

  // The page check for the row; false when the table is to end here.
  bool check_page(int row, bool& new_page) {
    chknpg(row, state_, printer_, routine_.status());
    if (routine_.status().failed()) return false;
    if (stopped()) return false;
    new_page = state_.request == PageRequest::new_page;
    state_.request = PageRequest::check;
    return true;
  }

  bool print_row(int row, float row_real, int row_integer) {
    const ColumnBlock& block = state_.block;
    const std::string label = wr2drs(shown_row(row), table_.row_set, table_.row_no_labels,
                                     printer_.use_labels, printer_.tables, routine_.status());
    if (routine_.status().failed()) return false;
    std::vector<float> reals;
    std::vector<int> integers;
    if (!block.totals_only) {
      for (int c = block.first; c <= block.last; ++c) {
        if (table_.type == 'r')
          reals.push_back(real(row, c));
        else
          integers.push_back(integer(row, c));
      }
    }
    if (block.with_totals || block.totals_only) {
      if (table_.type == 'r')
        reals.push_back(row_real);
      else
        integers.push_back(row_integer);
    }
    wr2d1r(table_.type, unit_, printer_.numbers.decimals, state_.column_width, label, reals, integers,
           routine_.status());
    if (routine_.status().failed()) return false;
    ++state_.lines_used;
    last_printed_ = row;
    return true;
  }

  bool print_with_total(int row, bool current) {
    const Total& total = current ? total_ : row_totals_.at(static_cast<std::size_t>(row - table_.row1));
    return print_row(row, total.real, total.integer);
  }

  // Closes the run of rows pending after the last one printed, up to but not including `next`.
  bool close_run(int next, int check_row) {
    const int pending = next - 1 - last_printed_;
    if (pending <= 0) return true;
    if (pending >= printer_.numbers.threshold) {
      routine_.say_to('u', unit_, "%s %i %s %i.", "                      NEXT", pending,
                      "ROWS ARE IDENTICAL WITH ROW", shown_row(last_printed_));
      if (routine_.status().failed()) return false;
      ++state_.lines_used;
      last_printed_ = next - 1;
      return true;
    }
    const int first = last_printed_ + 1;
    for (int row = first; row < next; ++row) {
      if (row > first) {
        bool new_page = false;
        if (!check_page(check_row < 0 ? row : check_row, new_page)) return false;
      }
      if (!print_with_total(row, false)) return false;
    }
    return true;
  }

  bool print_rows() {
    const ColumnBlock& block = state_.block;
    const bool totals = block.with_totals || block.totals_only;
    const int last_row = table_.row1 + table_.nrows - 1;
    total_ = {};
    row_totals_.assign(static_cast<std::size_t>(table_.nrows), Total{});
    last_printed_ = table_.row1 - 1;
    for (int row = table_.row1; row <= last_row; ++row) {
      if (totals) {
        row_total(row);
        row_totals_[static_cast<std::size_t>(row - table_.row1)] = total_;
      }
      bool new_page = false;
      if (!check_page(row, new_page)) return false;
      if (row == table_.row1) {
        if (!print_with_total(row, true)) return false;
        continue;
      }
      if (new_page) {
        if (!close_run(row, row) || !print_with_total(row, true)) return false;
        continue;
      }
      if (printer_.numbers.threshold == 0) {
        if (!print_with_total(row, true)) return false;
        continue;
      }
      if (identical(row)) continue;
      if (!close_run(row, row) || !print_with_total(row, true)) return false;
    }
    // After the last row no later row waits to be printed, so a pending row printed on its own has the page
    // checked for itself: the check counts the rows that truly follow it, and a new page's headings number the
    // row that begins it.
    return close_run(last_row + 1, -1);
  }

  bool totals_row() {
    const int code = printer_.form.code;
    if (code == 2 || code == 5) return true;
    const ColumnBlock& block = state_.block;
    const int last_row = table_.row1 + table_.nrows - 1;
    std::vector<float> reals;
    std::vector<int> integers;
    const char* heading = "   COLUMN";
    const char* label = "   TOTALS";
    if (code == 3) {
      // The sum of all values, column after column.
      for (int c = table_.col1; c < table_.col1 + table_.ncols; ++c) {
        for (int r = table_.row1; r <= last_row; ++r) add_to_grand(r, c);
      }
    }
    if (code == 3 || block.totals_only) {
      heading = "   MATRIX";
      label = "   TOTAL";
    } else {
      for (int c = block.first; c <= block.last; ++c) {
        if (table_.type == 'r') {
          float sum = 0.0f;
          for (int r = table_.row1; r <= last_row; ++r) sum += real(r, c);
          reals.push_back(sum);
          grand_.real += sum;
        } else {
          std::uint32_t sum = 0;
          for (int r = table_.row1; r <= last_row; ++r) sum += static_cast<std::uint32_t>(integer(r, c));
          integers.push_back(static_cast<std::int32_t>(sum));
          grand_.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(grand_.integer) + sum);
        }
      }
    }
    if (code == 3 || block.totals_only || block.with_totals) {
      if (table_.type == 'r')
        reals.push_back(grand_.real);
      else
        integers.push_back(grand_.integer);
    }
    // A blank line sets the totals row off from the rows: with the heading and the line of totals it makes
    // the three lines that the row counts on the page.
    routine_.say_to('u', unit_, R"(\n%t)", heading);
    if (routine_.status().failed()) return false;
    wr2d1r(table_.type, unit_, printer_.numbers.decimals, state_.column_width, label, reals, integers,
           routine_.status());
    if (routine_.status().failed()) return false;
    state_.lines_used += 3;
    return true;
  }

  void add_to_grand(int r, int c) {
    if (table_.type == 'r') {
      grand_.real += real(r, c);
    } else {
      grand_.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(grand_.integer) +
                                                 static_cast<std::uint32_t>(integer(r, c)));
    }
  }

  struct Total {
    float real = 0.0f;
    int integer = 0;
  };

  const TableValues& table_;
  TablePrinter& printer_;
  const Routine& routine_;
  int unit_;
  PageState state_;
  Total total_;
  Total previous_total_;
  Total grand_;
  std::vector<Total> row_totals_;
  int last_printed_ = 0;
};

// The declared size of the array of the table's type fits the span that holds it, and the table fits the
// array. The first is needed because the values come as a span, apart from the declared sizes: a declared
// size beyond the span would have the table read past the values passed, so it is refused with the message of
// end positions outside the array.
bool check_table(const TableValues& table, const Routine& routine) {
  const bool real = table.type == 'r';
  // A table comes with the array of its own type and that array's declared sizes alone: there is no array of
  // the other type, nor sizes of one, to check.
  if (table.dim1 < 1 || table.dim2 < 1) {
    routine.fail("E - Array dimensions non positive");
    return false;
  }
  if (table.nrows < 0 || table.ncols < 0) {
    routine.fail("E - Sub array dimensions non positive");
    return false;
  }
  if (table.row1 < 1 || table.col1 < 1) {
    routine.fail("E - Start positions non positive");
    return false;
  }
  const std::int64_t held = real ? std::ssize(table.reals) : std::ssize(table.integers);
  if (std::int64_t{table.row1} + table.nrows - 1 > table.dim1 ||
      std::int64_t{table.col1} + table.ncols - 1 > table.dim2 ||
      std::int64_t{table.dim1} * table.dim2 > held) {
    routine.internal_error(real ? "E - End positions outside real array bounds"
                                : "E - End positions outside integer array bounds");
    return false;
  }
  return true;
}

void print_table(const TableValues& table, TablePrinter& printer, const Routine& routine) {
  Status& status = routine.status();
  if (table.type != 'r' && table.type != 'i') return routine.internal_error("E-Unexpected DTYPE");
  if (!check_table(table, routine)) return;
  const int requested_form = printer.form.code;
  if (table.nrows == 0 || table.ncols == 0) {
    // The notice's lines are strings made by the formatter: a lack of memory for one is this table's failure,
    // reported under its name, and not thrown past its trace.
    with_work_arrays(routine, [&] {
      routine.say_to('u', printer.unit, R"(\n\n %s%s\n)", "This array has a zero dimension and hence",
                     " contains no data.");
    });
    return routine.trace();
  }
  normalise(printer);
  printer.form.code = fitted_form(printer.form.code, table.nrows, table.ncols);
  // The caller's form code is put back on an error return too, and the page and the lines used are handed
  // back after an error in the blocks as well: an error ends the run, so no later table reads them then.
  const auto restore_form = [&] { printer.form.code = requested_form; };

  const Headings& headings = printer.headings;
  const int body_limit = printer.pages.length - headings.top.count - headings.bottom.count - 2;
  if (body_limit < printer.pages.min_rows + headings.part.count) {
    // The caller's copy of the reason is a text of the table's own: a lack of memory for it is this table's
    // failure, reported under its name, and not an end of the run past its trace.
    with_work_arrays(routine, [&] { printer.error_text = "E-Page length too small"; });
    restore_form();
    if (status.failed()) return;
    return routine.fail("E-Page length too small");
  }
  const int code = printer.form.code;
  const int column_width =
      table.type == 'r' ? std::max({printer.numbers.width, 6, printer.numbers.decimals + 6}) : 11;
  int ncpage = (printer.pages.width - kLabelWidth) / (column_width + 1);
  ncpage = std::min(ncpage, code == 2 || code == 4 ? table.ncols : table.ncols + 1);
  // The check's message on too many columns is made of strings: a lack of memory for it is this table's
  // failure, reported under its name, and not thrown past its trace.
  with_work_arrays(routine, [&] { incpar(ncpage, kMaxColumns, "MMNC", status); });
  if (routine.failed()) return restore_form();
  // A value field wider than the page less the labels leaves no column on a page: the table cannot be
  // printed, and the blocks of columns would never advance.
  if (ncpage < 1) {
    restore_form();
    return routine.fail("E-Page too narrow for one column of the table");
  }

  TableLayout layout(table, printer, routine);
  layout.start(body_limit);
  // The row totals of a pending run of identical rows are kept in a list as long as the table has rows: a lack
  // of memory for it, or for a line, is this table's failure, reported under its name, and not an end of the
  // run past its trace.
  with_work_arrays(routine, [&] { layout.print(column_width, ncpage); });
  restore_form();
  printer.pages.lines_used = layout.lines_used();
  routine.trace();
}

}  // namespace

// The internal-error notice of a refused argument is made as strings: a lack of memory for it is this table's
// own allocation failure, reported under its name, and not thrown past its trace.
void wr2dmt(const TableValues& table, TablePrinter& printer, Status& status) {
  const Routine routine("WR2DMT", status);
  with_work_arrays(routine, [&] { print_table(table, printer, routine); });
}

}  // namespace yarv
