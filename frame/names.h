// The naming rules of the model language, and the search for duplicate names.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace yarv {

// True when the name follows the rules of its kind ("set", "set element", "logical file", ...); otherwise the
// message says which rule it breaks.
bool qvchname(std::string_view kind, std::string_view name, bool check_rest, std::string& message,
              Status& status);

// Positions, from 1, of a name's first occurrence and of a later one.
struct Duplicate {
  int first_position;
  int duplicate_position;
};

// "first" finds the first duplicate; "all" does too and lets "continue" find the next ones.
std::optional<Duplicate> qvcda(std::string_view action, std::span<const std::string_view> names,
                               bool ignore_case, Status& status);

}  // namespace yarv
