// Variable-list statements of the Command file ("cumulatively-retained endogenous", "XAC-retained",
// "subtotal"): the components they choose, as a pointer list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

struct ListRequest {
  std::string_view required_text;  // "endogenous", "exogenous", ...: the components that may be chosen
  std::string_view keyword;        // the statement's leading words, such as "XAC-retained"
  char default_code =
      'a';  // without a statement: 'a' the allowed list, 'd' the default, 'n' none, '?' an error
  // The allowed and default pointer lists over the variables.
  std::span<const int> allowed_counts;
  std::span<const int> allowed_list;
  std::span<const int> default_counts;
  int default_entries = 0;
  std::span<const int> default_list;
  std::size_t description_capacity = 77;  // of a subtotal description
  std::string_view list_name = "MMLIST";  // the capacity of the result list, as messages name it
  bool backsolved = false;  // the variables are the condensed and backsolved ones, not only the condensed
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

namespace yarv {

// chss over the condensed and backsolved variables: the user chooses at the terminal, by the ways "am1fsLw",
// which of the allowed components (a pointer list over those variables) get the status `to`; `from` names
// the allowed status in the prompts. The chosen components are left as a pointer list in `counts` (one per
// variable) and `list`; false when the choice failed.
bool chss_results(std::string_view from, std::string_view to, std::span<const int> allowed_counts,
                  std::span<const int> allowed_list, std::vector<int>& counts, std::vector<int>& list,
                  Status& status);

}  // namespace yarv
