#include "closure/internal/component_menu.h"

#include <algorithm>
#include <vector>

#include "closure/internal/condensed_variables.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

// Component numbers typed on one line: numbers and ranges "a-b", each within the variable and named once.
std::optional<std::vector<int>> typed_components(std::string_view line, int size) {
  std::vector<int> components;
  std::string text(line);
  std::replace(text.begin(), text.end(), ',', ' ');
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view word = std::string_view(text).substr(at, end - at);
    const std::size_t dash = word.find('-');
    const std::optional<int> first = qvctip(word.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first : qvctip(word.substr(dash + 1));
    if (!first || !last || *first < 1 || *last > size || *first > *last) return std::nullopt;
    for (int c = *first; c <= *last; ++c) components.push_back(c);
    at = end;
  }
  std::vector<int> sorted = components;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
  return sorted;
}

}  // namespace

std::optional<std::vector<int>> ask_components(std::string_view name, int size, int choosable,
                                               std::string_view to, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n Type in the NUMBER of components of '%t' you\x wish to set %t.)", name, to);
  const int count = routine.failed() ? 0 : qvbet(1, choosable, status);
  routine.say(R"(\n Type in the %i ACTUAL COMPONENT(S) of '%t' you\x wish to set %t.)", count, name, to);
  if (routine.failed()) return std::nullopt;
  const std::string line = qvincs(status);
  if (routine.failed()) return std::nullopt;
  std::optional<std::vector<int>> components = typed_components(line, size);
  if (!components || static_cast<int>(components->size()) != count) {
    routine.say(R"( \%\% Expected %i different component numbers between 1 and %i.)", count, size);
    return std::nullopt;
  }
  return components;
}

bool chsome(std::string_view from, std::string_view to, char chosen, char other, std::span<char> status_list,
            Status& status, std::span<const char> allowed) {
  const Routine routine("CHSOME", status);
  routine.say(R"(\n What follows is a list of all the %t variables.)", from);
  if (qvfprt()) {
    routine.say(R"(\n In each case type:     a, s or n     and RETURN\n%s)",
                " depending on whether you wish  ALL, SOME or NONE  of the");
    routine.say(R"( %t components of this variable to\x\n  be %t.)", from, to);
    routine.say(" (Alternatively, type:   w   and RETURN  to find out %s", " which are the ");
    routine.say("  %t components of this variable.", from);
  } else {
    routine.say(R"(   In each case enter A(ll)/S(ome)/N(one)/W(hich) to \xsay which \n     are to be %t.)",
                to);
  }
  routine.say(" ");
  for (int v = 1; v <= variable_count(); ++v) {
    const int size = variable_size(v);
    const std::string name = condensed_variable_name(v);
    const std::size_t before = static_cast<std::size_t>(components_before(v));
    const std::span<char> own = status_list.subspan(before, static_cast<std::size_t>(size));
    const auto may_choose = [&](int c) { return allowed.empty() || allowed[before + c - 1] == 'y'; };
    int choosable = 0;
    for (int c = 1; c <= size; ++c) choosable += may_choose(c) ? 1 : 0;
    if (choosable == 0) {
      std::fill(own.begin(), own.end(), other);
      continue;
    }
    while (true) {
      routine.say(" %t", name);
      if (routine.failed()) return false;
      const char answer = ansck("asnw", status);
      if (routine.failed()) return false;
      if (answer == 'w') {
        if (choosable == size && (from == " " || from == "original")) {
          routine.say(R"(\n Variable '%t' has %i components.\n)", name, size);
        } else if (choosable == size) {
          routine.say(R"(\n All %i components of variable '%t' are\x\n     %t.\n)", size, name, from);
        } else {
          routine.say(R"(\n Just %i of the %i components of variable '%t' are\x\n   %t. These are components numbered:)",
                      choosable, size, name, from);
          std::vector<int> list;
          for (int c = 1; c <= size; ++c) {
            if (may_choose(c)) list.push_back(c);
          }
          prcmp(0, list, static_cast<int>(list.size()), 0, 80, status);
          routine.say(" ");
        }
        routine.say(R"( Now enter a response  (a/s/n) \x for variable '%t'.)", name);
        continue;
      }
      for (int c = 1; c <= size; ++c) own[c - 1] = answer == 'a' && may_choose(c) ? chosen : other;
      if (answer != 's') break;
      const std::optional<std::vector<int>> components = ask_components(name, size, choosable, to, routine);
      if (routine.failed()) return false;
      const std::vector<int> typed = components.value_or(std::vector<int>{});
      bool accepted = components.has_value();
      if (accepted && !std::all_of(typed.begin(), typed.end(), may_choose)) {
        routine.say(R"( \%\% Only components that are %t may be chosen.)", from);
        accepted = false;
      }
      if (accepted) {
        for (const int c : typed) own[static_cast<std::size_t>(c - 1)] = chosen;
        break;
      }
      if (!qvrec()) {
        routine.fail("E - Error in non-recovery mode");
        return false;
      }
      routine.say(R"( Please enter the information for \xvariable '%t' again.)", name);
      routine.say(" Begin by entering again the %s", "response (a/s/n/w) for this variable.");
    }
  }
  routine.trace();
  return true;
}

}  // namespace yarv::closure_internal
