#include <algorithm>
#include <vector>

#include "textio/format/value_lines.h"
#include "textio/internal/set_lookup.h"
#include "textio/internal/text_values.h"

namespace yarv {
namespace {

constexpr std::size_t kWidestCell = 50;

// Writes an array matrix by matrix.
class RealWriter {
 public:
  RealWriter(const TextArrayRequest& request, const RetainedDimensions& shape, const Routine& routine)
      : request_(request),
        shape_(shape),
        routine_(routine),
        rows_(shape.sizes[0]),
        columns_(shape.sizes[1]),
        spreadsheet_(is_spreadsheet(request.dftopt)),
        labelled_sheet_(request.dftopt == "sse" && request.element_names),
        matrix_{.ndim = request.ndim,
                .element_names = request.element_names,
                .name = request.name,
                .separator = spreadsheet_ && request.separator == ',' ? ':' : ',',
                .retained = shape,
                .tables = request.tables} {}

  bool write(std::span<const float> values) {
    if (shape_.count > 2 && (!spreadsheet_ || labelled_sheet_)) {
      say(concat(" ! (This array is shown as ", shape_.matrices_text(), ".)"));
    }
    if (values.empty()) say(" ! (Is no data to show.)");
    if (routine_.failed()) return false;
    if (values.empty()) return true;
    if (!choose_labels()) return false;

    for (std::int64_t number = 0; number < shape_.matrices(); ++number) {
      const Dimensions7 indices = shape_.indices_of(number);
      for (std::size_t d = 2; d < static_cast<std::size_t>(shape_.count); ++d) {
        matrix_.indices[position(d)] = index_of(d, indices[d]);
      }
      const auto matrix = matrix_of(shape_, values, number);
      if (spreadsheet_ && !write_sheet(matrix)) return false;
      if (!spreadsheet_) write_vectors(matrix);
      say(" ");
      if (routine_.failed()) return false;
    }
    return true;
  }

 private:
  void say(std::string_view line) const { routine_.say_to('u', request_.unit, "%t", line); }

  // For retained dimension `d`: its position in the array, its set, and the array's index of its `n`th place.
  std::size_t position(std::size_t d) const { return static_cast<std::size_t>(shape_.map[d] - 1); }
  int set_of(std::size_t d) const { return shape_.map[d] == 0 ? 0 : matrix_.sets[position(d)]; }
  int index_of(std::size_t d, int n) const {
    return shape_.map[d] == 0 ? 0 : request_.block.starts[position(d)] + n - 1;
  }

  // Settles the set of each argument and the index of those that don't vary.
  bool choose_labels() {
    const ArrayBlock& block = request_.block;
    for (std::size_t d = 0; d < static_cast<std::size_t>(std::clamp(request_.ndim, 0, 7)); ++d) {
      if (!request_.element_names) {
        matrix_.sets[d] = 1;  // any set will do, since the labels are numbers
        matrix_.indices[d] = block.counts[d] == 1 ? block.starts[d] : 0;
        continue;
      }
      const bool single = request_.elements[d] > 0;
      if (single ? block.counts[d] != 1 : block.starts[d] != 1) {
        routine_.internal_error(single ? "E-Expect ORSZ=1" : "E-Expect ORST=1");
        return false;
      }
      matrix_.sets[d] = request_.sets[d];
      matrix_.indices[d] = single ? request_.elements[d] : 0;
    }
    return true;
  }

  void write_vectors(std::span<const float> matrix) const {
    Status& status = routine_.status();
    if (shape_.count >= 2) txsmhd(true, request_.unit, matrix_, status);
    const bool by_column = request_.dftopt == "col" || shape_.count == 1;
    const std::size_t fixed = by_column ? 1 : 0;
    VectorLabels labels{.element_names = request_.element_names,
                        .fixed_digit = by_column ? '2' : '1',
                        .running_digit = shape_.count == 1 ? ' ' : by_column ? '1' : '2',
                        .fixed_set = set_of(fixed),
                        .running_set = set_of(1 - fixed),
                        .tables = request_.tables};
    const bool labelled = !request_.plain && request_.ndim != 0;
    for (int i = 0; i < shape_.sizes[fixed] && !status.failed(); ++i) {
      labels.first = i == 0;
      labels.fixed_index = index_of(fixed, i + 1);
      qvoare('u', request_.unit, matrix, vector_of(shape_, by_column, i), labelled ? &labels : nullptr, status);
    }
  }

  bool rows_labelled() const {
    return labelled_sheet_ && (shape_.count >= 2 || rows_ >= 2 || elements_known(request_.tables, set_of(0)));
  }

  int cells_per_line() const {
    if (request_.record_length < 1) return columns_;
    return std::max((request_.record_length - (rows_labelled() ? 52 : 1)) / 16, 1);
  }

  std::string label_of(std::size_t d, int element) const {
    const auto name = known_element_name(request_.tables, set_of(d), element);
    return name ? std::string(*name) : "#" + qvaitc(element);
  }

  // Writes one cell for each column, on as many lines as that takes. The lines begin with the labels, if any.
  // No cell passes the 50 characters that a cell may hold, so none is cut here: an element name has at most 12
  // characters, a number label 11, a value 15, and a longer corner cell has been cut to 49 already.
  template <class Cell>
  bool write_cells(std::string_view first_label, std::string_view further_label, const Cell& cell) const {
    const int per_line = cells_per_line();
    for (int column = 0; column < columns_;) {
      std::string line;
      if (rows_labelled()) line = concat(column == 0 ? first_label : further_label) + request_.separator;
      for (int place = 0; place < per_line && column < columns_; ++place) {
        if (place > 0) line += request_.separator;
        line += stripped(cell(column++));
      }
      if (!write_sheet_line(line)) return false;
    }
    return true;
  }

  bool write_sheet_line(std::string_view line) const {
    const int status_value = write_line(request_.unit, line);
    if (status_value == iostat::ok) return true;
    Status not_passed_on;  // whether this is fatal is the caller's decision
    qvwerr(request_.unit, status_value, not_passed_on);
    return false;
  }

  bool write_sheet(std::span<const float> matrix) const {
    // The column labels are the elements of the second retained dimension's set. An array with one retained
    // dimension has no such dimension, so it gets no column-label line, and no corner cell to stand for a
    // heading it does not have.
    if (labelled_sheet_ && shape_.count >= 2) {
      std::string corner = txsmhd(shape_.count > 2, request_.unit, matrix_, routine_.status());
      if (routine_.failed()) return false;
      if (corner.size() > kWidestCell) corner = corner.substr(0, kWidestCell - 3) + "..";
      const auto name = [&](int column) { return label_of(1, column + 1); };
      if (elements_known(request_.tables, set_of(1)) && !write_cells(corner, corner, name)) return false;
    }
    for (int row = 0; row < rows_; ++row) {
      const Stride vector = vector_of(shape_, false, row);
      const auto value = [&](int column) { return text_data_real(matrix[vector.place(column)]); };
      if (!write_cells(label_of(0, row + 1), "", value)) return false;
    }
    return true;
  }

  const TextArrayRequest& request_;
  const RetainedDimensions& shape_;
  const Routine& routine_;
  int rows_;
  int columns_;
  bool spreadsheet_;
  bool labelled_sheet_;
  Submatrix matrix_;  // the one being written
};

}  // namespace

// Its one caller, rwr7tx, takes a lack of memory for the writer's strings as its own allocation failure.
bool write_real_values(const TextArrayRequest& request, const RetainedDimensions& shape,
                       std::span<const float> values, const Routine& routine) {
  return RealWriter(request, shape, routine).write(values);
}

}  // namespace yarv
