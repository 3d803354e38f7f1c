#include "frame/names.h"

#include <algorithm>
#include <utility>

#include "frame/allocation.h"
#include "frame/routine.h"

namespace yarv {
namespace {

constexpr std::pair<std::string_view, std::size_t> longest_names[] = {{"coefficient", 12},
                                                                      {"variable", 15},
                                                                      {"linear variable", 15},
                                                                      {"levels variable", 12},
                                                                      {"equation", 20},
                                                                      {"complementarity", 10},
                                                                      {"set", 12},
                                                                      {"set element", 12},
                                                                      {"logical file", 20}};

// The longest kind text that the check takes.
constexpr int longest_kind = 20;

bool may_follow_first_letter(char c) { return qvislt(c) || qvisdg(c) || c == '_' || c == '@'; }

std::string broken_rule(std::string_view name, std::size_t longest, bool check_rest) {
  if (name.empty() || !qvislt(name.front())) return "must begin with a letter.";
  if (name.size() > longest) return concat("are restricted to ", std::to_string(longest), " characters.");
  if (check_rest && !std::all_of(name.begin(), name.end(), may_follow_first_letter)) {
    return R"(can contain only letters, digits, "_" or "@".)";
  }
  return {};
}

}  // namespace

bool qvchname(std::string_view kind, std::string_view name, bool check_rest, std::string& message,
              Status& status) {
  const Routine routine("QVCHNAME", status);
  // The sentence of a broken rule, the reason of an unknown kind and the internal-error notice are made on
  // the heap: a lack of memory for any of them is this routine's allocation failure, with its trace line, and
  // the name is then not accepted.
  bool valid = false;
  with_work_arrays(routine, [&] {
    if (zbsll(kind) > longest_kind) return routine.internal_error("E-MaxLenTypeString is too small");
    for (const auto& [known_kind, longest] : longest_names) {
      if (!icceq2(kind, known_kind)) continue;
      const std::string rule = broken_rule(trimmed(name), longest, check_rest);
      if (!rule.empty())
        message = concat(upper_case(kind.substr(0, 1)), trimmed(kind.substr(1)), " names ", rule);
      valid = rule.empty();
      return;
    }
    routine.internal_error({"E-Unexpected TypeString: ", kind});
  });
  return valid;
}

}  // namespace yarv
