// The components of the condensed and backsolved variables that the user chooses at the terminal for the
// Solution file.
#include <algorithm>

#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/pointer_lists.h"
#include "closure/variable_lists.h"

namespace yarv {

using namespace closure_internal;

// Turns the user's menu choice of components into a count per variable and one packed list. One
// character per component carries the state: the allowed lists become 'y' marks, chss sets its own
// marks within that limit, and these are tallied and packed back into lists. The caller's counts
// and list stay untouched until the choice has succeeded.
bool chss_results(std::string_view from, std::string_view to, std::span<const int> allowed_counts,
                  std::span<const int> allowed_list, std::vector<int>& counts, std::vector<int>& list,
                  Status& status) {
  // chss and the list routines trace their own failures.
  const BacksolvedVariables backsolved;
  const int variables = variable_count();
  const std::int64_t total = total_components();
  // At least one entry, so the arrays are never empty when total is 0; the menu still gets exactly
  // total marks.
  const std::size_t room = static_cast<std::size_t>(std::max<std::int64_t>(total, 1));
  std::vector<char> allowed(room, 'n');
  std::vector<char> chosen(room, 'n');
  const std::vector<int> listed = allowed_list.empty() ? std::vector<int>{0}
                                                       : std::vector<int>(allowed_list.begin(), allowed_list.end());
  ssltc('y', 'n', allowed_counts, listed, variable_sizes(), total, variables, allowed, 1, status);
  if (status.failed()) return false;
  const MenuChoice choice{.from = from,
                          .to = to,
                          .letters = "am1fsLw",
                          .allowed = std::span<const char>(allowed).first(static_cast<std::size_t>(total))};
  if (!chss(choice, std::span<char>(chosen).first(static_cast<std::size_t>(total)), status)) return false;
  counts.assign(static_cast<std::size_t>(variables), 0);
  for (int v = 1; v <= variables; ++v) {
    // With variables of 3 and 2 components, v = 2 skips 3 marks and counts the next 2.
    const auto own = std::span<const char>(chosen).subspan(static_cast<std::size_t>(components_before(v)),
                                                           static_cast<std::size_t>(variable_size(v)));
    counts[static_cast<std::size_t>(v - 1)] = static_cast<int>(std::count(own.begin(), own.end(), 'y'));
  }
  list.assign(room, 0);
  int entries = 0;
  ssctl('y', chosen, 1, variables, variable_sizes(), counts, list, "MMLIST", entries, status);
  if (status.failed()) return false;
  // Until here list has room entries, zeros included; only the first entries of them are kept.
  list.resize(static_cast<std::size_t>(entries));
  return true;
}

}  // namespace yarv
