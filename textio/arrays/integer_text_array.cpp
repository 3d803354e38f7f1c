#include <vector>

#include "textio/format/value_lines.h"
#include "textio/internal/text_values.h"

namespace yarv {
namespace {

bool request_is_valid(const TextArrayRequest& request, const Routine& routine) {
  const ArrayBlock& block = request.block;
  if (block.starts[0] < 1 || block.starts[1] < 1) {
    routine.internal_error("E-Start pos error");
  } else if (!block.fits()) {
    routine.fail("E-End pos error");
  } else if (value_count(std::span(block.counts).subspan(2)) != 1) {
    // The block has room for seven dimensions, but an integer array has at most two: a section that runs over
    // a third is a fault of its caller.
    routine.internal_error("E-ACDIM is out of range");
  }
  return !routine.status().failed();
}

// The layout of a write, checked once its "how much data" line is out.
bool layout_is_valid(const TextArrayRequest& request, const Routine& routine) {
  if (!is_layout(request.dftopt)) {
    routine.internal_error("E-Unexpected DFTOPT:" + request.dftopt);
  } else if (is_spreadsheet(request.dftopt) && request.unit == 0) {
    routine.internal_error("E-Spreadsheet to terminal not allowed");
  }
  return !routine.status().failed();
}

bool write_sheet(const TextArrayRequest& request, const RetainedDimensions& shape, std::span<const int> values,
                 Status& status) {
  // A single row or column goes across the page.
  const int rows = shape.count == 1 ? 1 : shape.sizes[0];
  const int columns = shape.sizes[shape.count == 1 ? 0 : 1];
  for (int row = 0; row < rows; ++row) {
    // The rows stop at the first that could not be written, which is reported once: rows written after it
    // would stand in the place of the lost one.
    if (!txwiss(request.unit, values, {1 + row, columns, rows}, request.record_length, request.separator, status)) {
      return false;
    }
  }
  return true;
}

void write_vectors(const TextArrayRequest& request, const RetainedDimensions& shape,
                   std::span<const int> values, Status& status) {
  VectorLabels labels{.element_names = request.element_names, .tables = request.tables};
  const VectorLabels* wanted = !request.plain && request.ndim != 0 ? &labels : nullptr;
  const int rows = shape.sizes[0];
  if (shape.count == 1) {
    if (rows > 1) labels.running_set = request.sets[static_cast<std::size_t>(shape.map[0] - 1)];
    return qvoaie('u', request.unit, values, {1, rows, 1}, wanted, status);
  }

  txsmhd(true, request.unit,
         {.ndim = request.ndim,
          .element_names = request.element_names,
          .name = request.name,
          .sets = request.sets,
          .retained = shape,
          .tables = request.tables},
         status);
  const bool by_column = request.dftopt == "col";
  const std::size_t fixed = by_column ? 1 : 0;
  labels.fixed_digit = by_column ? '2' : '1';
  labels.running_digit = by_column ? '1' : '2';
  labels.fixed_set = request.sets[fixed];
  labels.running_set = request.sets[1 - fixed];
  for (int i = 0; i < shape.sizes[fixed] && !status.failed(); ++i) {
    labels.first = i == 0;
    labels.fixed_index = request.block.starts[fixed] + i;
    qvoaie('u', request.unit, values, vector_of(shape, by_column, i), wanted, status);
  }
}

}  // namespace

bool rwi2tx(TextArrayRequest& request, std::span<int> array, Status& status) {
  const Routine routine("RWI2TX", status);
  if (!request_is_valid(request, routine)) return false;
  // The array passed may hold fewer values than its declared sizes say: a block past its end is refused
  // rather than read or written outside it.
  auto cursor = checked_cursor(request.block, array.size(), {}, routine);
  if (!cursor) return false;
  // Integers have no element labels among their values, so a spreadsheet with labels ("sse") is written
  // exactly as a plain one ("sso"), its "how much data" line included, which the line's writer leaves out for
  // "sse": without it the file would not say what the values are, nor read back.
  if (request.action == 'w' && request.dftopt == "sse") request.dftopt = "sso";
  const auto retained = begin_text_array(request, 'i', routine);
  if (!retained) return false;
  if (request.action == 'w' && !layout_is_valid(request, routine)) return false;

  // The part moved is held packed in a vector of its own: a lack of memory for it is this routine's
  // allocation failure.
  std::vector<int> packed;
  if (!make_work_vector(routine, packed, cursor->size())) return false;
  bool done = true;
  if (request.action == 'r') {
    // The values reach the array only when all of them were read: a read that gives up part way leaves the
    // array as it was, not half of it from the file.
    done = r2iatx(request.unit, request.dftopt, *retained, packed, status);
    if (done) cursor->scatter<int>(packed, array);
  } else if (!packed.empty()) {
    // A block without values has no line of values: its "how much data" line, written above, says so. An
    // empty vector would otherwise come out as an empty data line.
    cursor->gather<int>(array, packed);
    if (is_spreadsheet(request.dftopt)) {
      done = write_sheet(request, *retained, packed, status);
    } else {
      write_vectors(request, *retained, packed, status);
    }
  }
  return !routine.failed() && done && end_text_array(request, 'i', *retained, routine);
}

}  // namespace yarv
