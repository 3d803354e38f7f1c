// Variable-list statements of the Command file ("cumulatively-retained endogenous", "XAC-retained",
// "subtotal"): the components they choose, as a pointer list.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct ListRequest {
  std::string_view required_text;  // "endogenous", "exogenous", ...: the components that may be chosen
  std::string_view keyword;        // the statement's leading words, such as "XAC-retained"
  char default_code = 'a';         // without a statement: 'a' the allowed list, 'd' the default, 'n' none, '?' an error
  // The allowed and default pointer lists over the condensed variables.
  std::span<const int> allowed_counts;
  std::span<const int> allowed_list;
  std::span<const int> default_counts;
  int default_entries = 0;
  std::span<const int> default_list;
  std::size_t description_capacity = 77;  // of a subtotal description
};

struct ListResult {
  std::int64_t chosen = 0;
  std::string description;  // of a subtotal, blank-padded to its capacity
};

// Reads the statements of one keyword (for "subtotal", the next one only) into the result pointer list and
// the chosen-status list ('y' chosen, 'n' not) over all components.
ListResult cmchss(const ListRequest& request, std::span<int> counts, int& entries, std::span<int> list,
                  std::span<char> chosen, Status& status);

}  // namespace yarv
