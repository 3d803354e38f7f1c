// Reading a coefficient from a Header Array file, and checking the file's labels against the model.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/files.h"
#include "frame/common/zgchel.h"

namespace yarv {

inline constexpr Zgchel kNoCheckOnRead{'n', 'n', 'n', 'n'};

// The labels that a statement expects of the array it reads.
struct ExpectedLabels {
  Zgchel checks = kNoCheckOnRead;
  std::string_view name = {};
  int narg = 0;
  Dimensions7 sets{};      // per argument, the set or subset over which it ranges
  Dimensions7 elements{};  // per argument, its single element, or 0 for the whole set
  int numst = 0;           // sets in use in `tables`
  SetTablesView tables = {};
  // Compare the element names of an argument whose set on the file has another name too (a data file's are
  // compared only under the same set name; a shock header's values land by position, so its names must fit).
  bool elements_of_any_set = false;
};

// Reads a header into a block of the array, checks its labels, and returns its long name.
std::string zggr7c(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                   const SubsetMaps& maps, const ExpectedLabels& expected, bool echo, Status& status);

// Compares the labels found, on an array of `sizes`, with those expected. Reports at most one mismatch, as
// an error or as a warning by its switch, and then returns false.
bool zgcse(std::string_view header, const ExpectedLabels& expected, const ArrayLabels& found,
           const Dimensions7& sizes, Status& status);

}  // namespace yarv
