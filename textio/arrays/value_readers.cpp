#include <algorithm>
#include <vector>

#include "textio/format/value_lines.h"
#include "textio/internal/text_values.h"

namespace yarv {
namespace {

bool read_numbers(int unit, std::string_view style, std::span<float> values, Status& status) {
  return qvinra(unit, style, values, 1, static_cast<int>(values.size()), 1, status);
}

bool read_numbers(int unit, std::string_view style, std::span<int> values, Status& status) {
  return qvini2(unit, style, values, 1, static_cast<int>(values.size()), 1, status);
}

// Reads one row or column, which begins on a new line.
template <class T>
bool read_vector(int unit, std::string_view dftopt, std::span<T> values, const Stride& vector,
                 const Routine& routine) {
  if (routine.failed()) return false;
  // The values of a row or column are gathered before they are placed: a lack of memory for them is the
  // reader's own allocation failure, reported under its name, and not an end of the run past its trace.
  std::vector<T> found;
  if (!make_work_vector(routine, found, vector.count)) return false;
  const bool done = read_numbers(unit, dftopt == "sso" && unit != 0 ? "ft" : "qv", std::span(found), routine.status());
  if (routine.failed() || !done) return false;
  for (int n = 0; n < vector.count; ++n) values[vector.place(n)] = found[static_cast<std::size_t>(n)];
  return true;
}

// `prompt` gets the number of the matrix, counted from 0, and of its row or column, counted from 1.
template <class T, class Prompt>
bool read_matrices(int unit, std::string_view dftopt, const RetainedDimensions& shape, std::span<T> values,
                   const Prompt& prompt, const Routine& routine) {
  // A block without values reads nothing, from a file or from the terminal, where it is not asked for either:
  // a prompt would ask for 0 values, and the values of the line then read would have no place in the block.
  if (values.empty()) return true;
  const bool by_column = dftopt == "col" || shape.count == 1;
  for (std::int64_t number = 0; number < shape.matrices(); ++number) {
    const std::span<T> matrix = matrix_of(shape, values, number);
    for (int i = 0; i < shape.sizes[by_column ? 1 : 0]; ++i) {
      if (unit == 0) prompt(number, i + 1, by_column);
      if (!read_vector(unit, dftopt, matrix, vector_of(shape, by_column, i), routine)) return false;
    }
  }
  return true;
}

bool is_input_layout(std::string_view dftopt) { return is_layout(dftopt) && dftopt != "sse"; }

}  // namespace

bool r7rvtx(int unit, std::string_view dftopt, const RetainedDimensions& shape, std::span<float> values,
            Status& status) {
  const Routine routine("R7RVTX", status);
  if (values.empty()) return true;
  if (unit != 0 && shape.count == 1) {
    // One list from a file: "sso" is read free-form and every other layout line by line.
    if (!std::ranges::all_of(std::span(shape.sizes).subspan(1), [](int size) { return size == 1; })) {
      routine.internal_error("E-Unexpected RDSZ(2..7)");
      return false;
    }
  } else if (!is_input_layout(dftopt)) {
    routine.internal_error("E- Bad value of data format option DFTOPT on file");
    return false;
  }
  const auto prompt = [&](std::int64_t matrix, int number, bool by_column) {
    Dimensions7 firsts = shape.indices_of(matrix);
    Dimensions7 sizes = kOnes7;
    const std::size_t running = by_column ? 0 : 1;
    firsts[1 - running] = number;
    sizes[running] = shape.sizes[running];
    const std::string subscripts = qvcpsz(shape.count, firsts, sizes, status);
    routine.say(R"(\n Please input the %t entries.)", subscripts);
  };
  // The prompts and the lines read are strings: a lack of memory for one is this reader's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  bool done = false;
  with_work_arrays(routine, [&] { done = read_matrices(unit, dftopt, shape, values, prompt, routine); });
  return done;
}

// From a file, the shape is the one on the file's "how much data" line, which txphmd has found to be the
// section's up to sizes of 1 (integer arrays always give their sizes): a list on the file is the one size of
// the section that is not 1, and no size on the file can disagree with the section here. From the terminal it
// is the section's own sizes, without those of 1. The values are those of the section, packed by the caller,
// so there is no room in an array that could be too small either.
bool r2iatx(int unit, std::string_view dftopt, const RetainedDimensions& shape, std::span<int> values,
            Status& status) {
  const Routine routine("R2IATX", status);
  if (!is_input_layout(dftopt)) {
    routine.internal_error("E-Unexpected DFTOPT");
    return false;
  }
  const auto prompt = [&](std::int64_t, int number, bool by_column) {
    if (shape.count == 1) {
      routine.say(R"(\n Please input the %i integers.)", values.size());
    } else if (by_column) {
      routine.say(R"(\n Please input the %i entries in\x column %i of this matrix.)", shape.sizes[0], number);
    } else {
      routine.say(R"(\n Please input the %i entries in row %i of this matrix.)", shape.sizes[1], number);
    }
  };
  // The prompts and the lines read are strings: a lack of memory for one is this reader's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  bool done = false;
  with_work_arrays(routine, [&] { done = read_matrices(unit, dftopt, shape, values, prompt, routine); });
  return done;
}

}  // namespace yarv
