// The comment block that heads an array on a text data file.
#pragma once

#include <string_view>

#include "files/files.h"

namespace yarv {

struct ArrayHeading {
  std::string_view name = {};
  int narg = 0;
  Dimensions7 counts = kOnes7;
  Dimensions7 sets{};
  Dimensions7 elements{};  // per argument, its single element, or 0 for the whole set
  char separator = ',';    // between the arguments
  std::string_view label = {};
};

// Unit 0 is the terminal.
void zghwct(int unit, const ArrayHeading& heading, const SetTablesView& tables, Status& status);

}  // namespace yarv
