// The value part of a shock statement.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::closure_internal {

// A Header Array file of shocks stays open for the statements that follow, as long as they name it.
struct ShockFile {
  int unit = 0;
  std::string name;
};

void close_shock_file(ShockFile& file, Status& status);

struct ValueRequest {
  std::string_view keyword;  // of the statement, in lower case
  int statement = 0;
  int position = 0;          // after "=" or "select from"
  int variable = 0;
  bool select_from = false;
  bool all = true;
  bool ordered = true;
  std::span<const int> components;  // the chosen components, in the order of the statement
  std::int64_t expected = 0;        // values to be given: all components with select-from, else the chosen
};

// Reads, checks and echoes the values of the chosen components, in the order of the component list, and
// converts those given as levels or their changes. Nothing on an error.
std::optional<std::vector<float>> read_shock_values(const ValueRequest& request, ShockFile& file, Status& status);

}  // namespace yarv::closure_internal
