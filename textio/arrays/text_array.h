// Real and integer arrays on text data files and the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/files.h"

namespace yarv {

// One read or write of an array, with its "how much data" line.
struct TextArrayRequest {
  char action = 'r';  // 'r' read, 'w' write
  int unit = 0;       // 0: the terminal
  int ndim = 0;
  ArrayBlock block = {};
  bool sizes_known = true;     // when false, reading reals from a file sets block.counts
  std::string dftopt = "row";  // "row", "col", "sso" or "sse"; a read sets it to the layout found
  char separator = ',';        // of spreadsheets
  int record_length = 0;       // longest spreadsheet line; 0 for no limit
  bool plain = false;          // write no label comments
  bool element_names = false;  // label with the following instead of with numbers
  std::string_view name = {};
  Dimensions7 sets{};
  Dimensions7 elements{};  // per argument, its single element, or 0 for the whole set
  SetTablesView tables = {};
  bool echo = false;
};

// A vector that holds just the values of the block, first index fastest.
struct PackedValues {
  std::span<float> values;
  std::string_view capacity_name;  // of the parameter that sets its length, for messages
  int start = 1;
};

// These return false, without an error status, when nothing was or could be transferred. Whether the values
// are the array itself or a packed vector is chosen by the overload called, so no storage letter can be wrong.

// The block of a real array. Its values pass through a vector made to their number, so no work vector's
// capacity limits them.
bool rwr7tx(TextArrayRequest& request, std::span<float> array, Status& status);

// Packed reals: the block's counts are their shape, and its declared sizes are not looked at.
bool rwr7tx(TextArrayRequest& request, const PackedValues& vector, Status& status);

// The block of an integer array of at most two dimensions.
bool rwi2tx(TextArrayRequest& request, std::span<int> array, Status& status);

}  // namespace yarv
