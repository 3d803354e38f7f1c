// Arrays of up to seven dimensions printed as a series of labelled tables.
#include <vector>

#include "textio/print/printed_tables.h"

namespace yarv {
namespace {

constexpr int kMinHeadingLength = 70;

// The dimensions along which the part varies, and the shape of the part with them first.
struct Compressed {
  std::vector<int> varying;  // VARDIM, from 0
  Dimensions7 sizes = kOnes7;
  Dimensions7 starts = kOnes7;
  int ndims = 0;
};

Compressed compress(const ArrayPart& part) {
  Compressed shape;
  for (int k = 0; k < 7; ++k) {
    if (part.sizes[static_cast<std::size_t>(k)] >= 2) shape.varying.push_back(k);
  }
  for (std::size_t m = 0; m < shape.varying.size(); ++m) {
    shape.sizes[m] = part.sizes[static_cast<std::size_t>(shape.varying[m])];
    shape.starts[m] = part.starts[static_cast<std::size_t>(shape.varying[m])];
  }
  shape.ndims = part.ndims;
  if (shape.ndims < 1) {
    shape.ndims = 0;
    for (int k = 0; k < 7; ++k) {
      if (part.sizes[static_cast<std::size_t>(k)] >= 2 || part.starts[static_cast<std::size_t>(k)] > 1)
        shape.ndims = k + 1;
    }
  }
  // An array has seven dimensions at most: a larger count from a caller would name sets and elements of
  // dimensions that do not exist, read from beyond the tables of seven.
  shape.ndims = std::min(shape.ndims, 7);
  return shape;
}

bool inputs_are_sound(const ArrayPart& part) {
  const bool real = part.type == 'r';
  // Only the printed array's sizes are given. A real array's sizes are at least 1; an integer array may be
  // declared with a size of 0, and then holds nothing and gets the notice of a zero dimension.
  const int least = real ? 1 : 0;
  std::int64_t declared = 1;
  for (std::size_t k = 0; k < 7; ++k) {
    const int dim = part.dims[k];
    if (dim < least || part.sizes[k] < 0 || part.starts[k] < 1 ||
        std::int64_t{part.starts[k]} + part.sizes[k] - 1 > dim) {
      return false;
    }
    declared *= dim;
    // The count of declared elements stops at a size that no array of values reaches, so it cannot overflow.
    if (declared > (std::int64_t{1} << 40)) return false;
  }
  // Mends reads beyond the values: declared sizes that the values given do not fill are refused as well.
  return declared <= (real ? std::ssize(part.reals) : std::ssize(part.integers));
}

// Restores the heading-line counts of the caller whichever way the call ends.
class HeadingCounts {
 public:
  explicit HeadingCounts(Headings& headings)
      : headings_(headings),
        top_(headings.top.count),
        bottom_(headings.bottom.count),
        part_(headings.part.count) {}
  ~HeadingCounts() {
    headings_.top.count = top_;
    headings_.bottom.count = bottom_;
    headings_.part.count = part_;
  }
  HeadingCounts(const HeadingCounts&) = delete;
  HeadingCounts& operator=(const HeadingCounts&) = delete;

 private:
  Headings& headings_;
  int top_;
  int bottom_;
  int part_;
};

class ArrayPrinter {
 public:
  ArrayPrinter(const ArrayPart& part, TablePrinter& printer, const Routine& routine)
      : part_(part), printer_(printer), routine_(routine), shape_(compress(part)) {}

  void print() {
    const bool labels = printer_.use_labels;
    // An array part that names no dimension has no heading line and so no subscript of set names to show.
    if (labels && shape_.ndims >= 1) {
      set_names_ = qvsesz(shape_.ndims, part_.sets, {}, printer_.tables, routine_.status());
      if (routine_.failed()) return;
    }
    HeadingBlock& heading = printer_.headings.part;
    if (shape_.ndims >= 1) {
      const int needed = labels ? 2 : 1;
      const char* fault = printer_.headings.line_length < kMinHeadingLength ? "E-Matrix headers too short"
                          : heading.count + needed > std::ssize(heading.lines)
                              ? "E-Too many matrix headers already defined"
                              : nullptr;
      if (fault) {
        printer_.error_text = fault;
        return routine_.fail(fault);
      }
      first_heading_ = heading.count;
      heading.count += needed;
    }
    const std::size_t rows = static_cast<std::size_t>(shape_.sizes[0]);
    const std::size_t cols = static_cast<std::size_t>(shape_.sizes[1]);
    // Every table is copied into work arrays made to its size, so there is no capacity that a table could
    // exceed and no printing in place that would need the whole array. A lack of memory for them is this
    // routine's allocation failure.
    const auto table_size = static_cast<std::int64_t>(rows * cols);
    if (!make_work_vector(routine_, work_reals_, part_.type == 'r' ? table_size : 0) ||
        !make_work_vector(routine_, work_integers_, part_.type == 'i' ? table_size : 0)) {
      return;
    }

    std::int64_t tables = 1;
    for (std::size_t m = 2; m < 7; ++m) tables *= shape_.sizes[m];
    const int mode = printer_.pages.mode;
    Dimensions7 at = shape_.starts;  // positions of compressed dimensions 3 to 7
    for (std::int64_t table = 1; table <= tables; ++table) {
      if (table > 1) advance(at);
      printer_.pages.mode = tables == 1       ? mode
                            : table == 1      ? (mode == 1 || mode == 3 ? 1 : 0)
                            : table == tables ? (mode == 2 || mode == 3 ? 2 : 0)
                                              : 0;
      if (!print_table(at)) return;
      printer_.print_all = false;
      if (printer_.pause_on && printer_.pause_answer == 'f') return;
    }
  }

 private:
  // The next combination of compressed dimensions 3 to 7, the third fastest.
  void advance(Dimensions7& at) const {
    for (std::size_t m = 2; m < 7; ++m) {
      if (++at[m] < shape_.starts[m] + shape_.sizes[m]) return;
      at[m] = shape_.starts[m];
    }
  }

  // The array position, per dimension, of the table's row i and column j (from 1).
  Dimensions7 position(const Dimensions7& at, int i, int j) const {
    Dimensions7 place = part_.starts;
    for (std::size_t m = 0; m < shape_.varying.size(); ++m) {
      const auto k = static_cast<std::size_t>(shape_.varying[m]);
      place[k] = m == 0 ? shape_.starts[0] + i - 1 : m == 1 ? shape_.starts[1] + j - 1 : at[m];
    }
    return place;
  }

  std::size_t offset(const Dimensions7& place) const {
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t k = 0; k < 7; ++k) {
      offset += static_cast<std::size_t>(place[k] - 1) * stride;
      stride *= static_cast<std::size_t>(part_.dims[k]);
    }
    return offset;
  }

  void copy_table(const Dimensions7& at) {
    const int rows = shape_.sizes[0];
    const int cols = shape_.sizes[1];
    for (int j = 1; j <= cols; ++j) {
      for (int i = 1; i <= rows; ++i) {
        const std::size_t from = offset(position(at, i, j));
        const std::size_t to = static_cast<std::size_t>(i - 1) +
                               static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows);
        if (part_.type == 'r')
          work_reals_[to] = part_.reals[from];
        else
          work_integers_[to] = part_.integers[from];
      }
    }
  }

  // The role of dimension k: 'r' rows, 'c' columns, 'l' looped, 'f' fixed.
  char role(std::size_t k) const {
    for (std::size_t m = 0; m < shape_.varying.size(); ++m) {
      if (static_cast<std::size_t>(shape_.varying[m]) == k) return m == 0 ? 'r' : m == 1 ? 'c' : 'l';
    }
    return 'f';
  }

  int looped_position(const Dimensions7& at, std::size_t k) const {
    for (std::size_t m = 2; m < shape_.varying.size(); ++m) {
      if (static_cast<std::size_t>(shape_.varying[m]) == k) return at[m];
    }
    return part_.starts[k];
  }

  void write_headings(const Dimensions7& at) {
    std::string positions = "(";
    Dimensions7 selectors{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(shape_.ndims); ++k) {
      const char kind = role(k);
      const int element = part_.elements[k];
      const bool selected = printer_.use_labels && element != 0;
      const int own = kind == 'l' ? looped_position(at, k) : part_.starts[k];
      const int number = selected ? element : own;
      positions += qvpitc(number, routine_.status());
      if (routine_.status().failed()) return;
      if (kind == 'r' || kind == 'c') {
        positions += concat("-", qvpitc(number + part_.sizes[k] - 1, routine_.status()));
        if (routine_.status().failed()) return;
      }
      positions += k + 1 < static_cast<std::size_t>(shape_.ndims) ? ", " : ")";
      selectors[k] = kind == 'l' ? looped_position(at, k) : element;
    }
    HeadingBlock& heading = printer_.headings.part;
    const auto line = [&](int n) -> std::string& {
      return heading.lines[static_cast<std::size_t>(first_heading_ + n)];
    };
    const auto fitted = [&](std::string text) {
      text.resize(static_cast<std::size_t>(printer_.headings.line_length), ' ');
      return text;
    };
    const std::string_view name = trimmed(part_.name);
    if (!printer_.use_labels) {
      line(0) = fitted(concat("Next submatrix contains numbers from ", positions));
      return;
    }
    const std::string subscript =
        qvsesz(shape_.ndims, part_.sets, selectors, printer_.tables, routine_.status());
    if (routine_.status().failed()) return;
    line(0) = fitted(concat(" Next submatrix contains numbers from ", name, subscript, " part, which are"));
    line(1) = fitted(concat("  positions ", positions, " of ", name, set_names_, "."));
  }

  bool print_table(const Dimensions7& at) {
    copy_table(at);
    if (shape_.ndims >= 1) {
      write_headings(at);
      if (routine_.failed()) return false;
    }
    const std::size_t nvar = shape_.varying.size();
    const auto set_of = [&](std::size_t m) {
      return m < nvar ? part_.sets[static_cast<std::size_t>(shape_.varying[m])] : 0;
    };
    const auto no_labels_of = [&](std::size_t m) {
      return m < nvar && part_.elements[static_cast<std::size_t>(shape_.varying[m])] != 0;
    };
    TableValues table{.type = part_.type,
                      .reals = work_reals_,
                      .integers = work_integers_,
                      .dim1 = shape_.sizes[0],
                      .dim2 = shape_.sizes[1],
                      .nrows = shape_.sizes[0],
                      .ncols = shape_.sizes[1]};
    printer_.form.first_row = shape_.starts[0];
    printer_.form.first_column = shape_.starts[1];
    if (printer_.use_labels) {
      table.row_set = set_of(0);
      table.col_set = set_of(1);
      table.row_no_labels = no_labels_of(0);
      table.col_no_labels = no_labels_of(1);
    }
    if (part_.one_row && nvar == 1) {
      if (shape_.sizes[1] != 1) {
        routine_.internal_error("E-MDO(1) error");
        return false;
      }
      std::swap(table.row_set, table.col_set);
      std::swap(table.row_no_labels, table.col_no_labels);
      table.dim1 = 1;
      table.dim2 = shape_.sizes[0];
      table.nrows = 1;
      table.ncols = shape_.sizes[0];
      printer_.form.first_row = 1;
      printer_.form.first_column = shape_.starts[0];
    }
    wr2dmt(table, printer_, routine_.status());
    return !routine_.failed() && is_blank(printer_.error_text);
  }

  const ArrayPart& part_;
  TablePrinter& printer_;
  const Routine& routine_;
  Compressed shape_;
  std::string set_names_;
  int first_heading_ = 0;
  std::vector<float> work_reals_;
  std::vector<int> work_integers_;
};

}  // namespace

void wr7dmt(const ArrayPart& part, TablePrinter& printer, Status& status) {
  const Routine routine("WR7DMT", status);
  if (part.type != 'r' && part.type != 'i') return routine.internal_error("E-Unexpected DTYPE");
  if (!inputs_are_sound(part)) return routine.fail("E-Check failure on inputs");
  const HeadingCounts counts(printer.headings);
  const bool print_all = printer.print_all;
  // The notice, the list of the dimensions that vary, the heading lines, the caller's copy of a reason and
  // the work copies of the tables are strings and vectors made here: a lack of memory for one is this
  // routine's own allocation failure, reported under its name, and not thrown past its trace to the display.
  with_work_arrays(routine, [&] {
    for (const int size : part.sizes) {
      if (size == 0) {
        routine.say_to('u', printer.unit, R"(\n\n %s%s\n)", "This array has a zero dimension and hence",
                       " contains no data.");
        return routine.trace();
      }
    }
    ArrayPrinter(part, printer, routine).print();
  });
  printer.print_all = print_all;
}

}  // namespace yarv
