// Shock values given as levels, changes of levels or rates, turned into the variable's own form.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::closure_internal {

struct Conversion {
  std::string_view keyword;  // of the statement, in lower case
  bool rate = false;         // a "shock ... = rate% x" statement
  int variable = 0;          // condensed
  std::span<const int> components;
  std::span<const char> marks;        // the shock status list over all components ('A': shocked before)
  std::function<float(int)> earlier;  // the committed shock of a component marked "A"
};

// True for the statements whose values need converting.
bool needs_conversion(std::string_view keyword, bool rate);

// Converts the values in place and echoes them. This step is part of the routine of the shock statements:
// false after a refusal, its trace line written once.
bool convert_shock_values(const Conversion& conversion, std::vector<float>& values, const Routine& routine);

}  // namespace yarv::closure_internal
