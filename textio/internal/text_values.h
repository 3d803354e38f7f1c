// The halves of the text-array routines. Values are packed, first index fastest, in the retained shape.
#pragma once

#include <span>
#include <string_view>

#include "textio/arrays/text_array.h"
#include "textio/format/value_lines.h"

namespace yarv {

// Matrix `number` of an array, and column or row `i` of a matrix; both count from 0.
template <class T>
std::span<T> matrix_of(const RetainedDimensions& shape, std::span<T> values, std::int64_t number) {
  const std::size_t size = static_cast<std::size_t>(shape.sizes[0]) * static_cast<std::size_t>(shape.sizes[1]);
  return values.subspan(static_cast<std::size_t>(number) * size, size);
}

inline Stride vector_of(const RetainedDimensions& shape, bool column, int i) {
  const int rows = shape.sizes[0];
  return column ? Stride{1 + std::int64_t{i} * rows, rows, 1} : Stride{1 + i, shape.sizes[1], rows};
}

// The "how much data" step of a request; on the terminal it also asks for the order of the input.
std::optional<RetainedDimensions> begin_text_array(TextArrayRequest& request, char kind, const Routine& routine);

// Echoes the finished transfer, when that is asked for. False after an error.
bool end_text_array(const TextArrayRequest& request, char kind, const RetainedDimensions& retained,
                    const Routine& routine);

// These give false when the values could not be read or written.
bool r7rvtx(int unit, std::string_view dftopt, const RetainedDimensions& shape, std::span<float> values,
            Status& status);
bool r2iatx(int unit, std::string_view dftopt, const RetainedDimensions& shape, std::span<int> values,
            Status& status);
bool write_real_values(const TextArrayRequest& request, const RetainedDimensions& shape,
                       std::span<const float> values, const Routine& routine);

}  // namespace yarv
