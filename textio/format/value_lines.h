// Lines of values, with the comments that name their elements, and the headings of matrices.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"
#include "textio/format/how_much_data.h"

namespace yarv {

// The values at positions start, start + stride, ... (from 1) of a vector.
struct Stride {
  std::int64_t start = 1;
  int count = 0;
  std::int64_t stride = 1;

  // The place, counted from 0, of value `n`, counted from 0.
  std::size_t place(std::int64_t n) const { return static_cast<std::size_t>(start - 1 + n * stride); }
  bool within(std::size_t size) const;
};

// What labels one row or column of a matrix. Set number 0 means no set.
struct VectorLabels {
  bool element_names = false;  // names instead of numbers where a set's elements are known
  bool first = true;           // the vector is the first of its matrix
  char fixed_digit = ' ';      // which of the matrix's dimensions is fixed along the vector ...
  char running_digit = ' ';    // ... and which runs
  int fixed_set = 0;
  int fixed_index = 0;
  int running_set = 0;
  SetTablesView tables = {};
};

// A real as text data files have it: 15 columns, 8 or 9 significant digits.
std::string text_data_real(float value);

// Write a vector of reals or of integers, without labels when `labels` is null. The destination is 't'
// the terminal, 'f' the unit, 'b' both, or 'u' the unit unless that is 0.
void qvoare(char destination, int unit, std::span<const float> values, const Stride& vector,
            const VectorLabels* labels, Status& status);
void qvoaie(char destination, int unit, std::span<const int> values, const Stride& vector,
            const VectorLabels* labels, Status& status);
// Two descriptions of qvtoai disagree on what follows the first position: the number of values, or the
// last position. The vector takes the number, which equals the last position for its callers: they all
// begin at the first.
void qvtoai(char destination, int unit, std::span<const int> values, const Stride& vector, Status& status);

// Writes integers in spreadsheet form, within the record length if that is above 0. False when it failed.
bool txwiss(int unit, std::span<const int> values, const Stride& vector, int record_length, char separator,
            Status& status);

// One matrix of an array: its first two retained dimensions run and the others stand at `indices`.
struct Submatrix {
  int ndim = 0;
  bool element_names = false;
  std::string_view name = {};
  char separator = ',';
  Dimensions7 sets{};
  Dimensions7 indices{};
  RetainedDimensions retained = {};
  SetTablesView tables = {};
};

// Writes the matrix's heading, when asked. With element names it returns a text like X(COM,REG,"e1").
std::string txsmhd(bool write, int unit, const Submatrix& matrix, Status& status);

}  // namespace yarv
