#include "frame/names.h"

#include <algorithm>
#include <utility>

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
  if (zbsll(kind) > longest_kind) {
    Routine("QVCHNAME", status).internal_error("E-MaxLenTypeString is too small");
    return false;
  }
  for (const auto& [known_kind, longest] : longest_names) {
    if (!icceq2(kind, known_kind)) continue;
    const std::string rule = broken_rule(trimmed(name), longest, check_rest);
    if (!rule.empty())
      message = concat(upper_case(kind.substr(0, 1)), trimmed(kind.substr(1)), " names ", rule);
    return rule.empty();
  }
  Routine("QVCHNAME", status).internal_error(concat("E-Unexpected TypeString: ", kind));
  return false;
}

}  // namespace yarv
