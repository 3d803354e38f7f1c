#include "closure/internal/typed_arguments.h"

#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

constexpr int kMaxArguments = 7;

// The line, a line with "?" under the position (from 1; tabulators before it kept) and the message.
void show_mistake(std::string_view line, int position, std::string_view message, const Routine& routine) {
  std::string marker;
  for (int p = 1; p < position; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - 1);
    marker += at < line.size() && line[at] == '\t' ? '\t' : ' ';
  }
  marker += '?';
  routine.say("%t", line);
  routine.say("%t", marker);
  routine.say("%t", message);
}

}  // namespace

std::optional<TypedArguments> typed_arguments(std::string_view line, std::size_t open, bool elements,
                                              const Routine& routine) {
  Status& status = routine.status();
  TypedArguments result;
  enum { expecting_open, argument, separator } state = expecting_open;
  bool ok = true;  // false after a mistake after which the list is still read on
  int position = static_cast<int>(open) + 1;
  while (true) {
    const std::optional<Word> word = qvgnw2(line, position, "(),");
    if (!word) {
      const std::string_view message = state == expecting_open ? "Expecting '('."
                                       : state == argument
                                           ? (elements ? "Expecting set/element followed by ')' to end arguments"
                                                       : "Expecting set followed by ')' to end arguments")
                                           : "Expecting ')' to end arguments";
      show_mistake(line, static_cast<int>(line.size()) + 1, message, routine);
      return std::nullopt;
    }
    position = word->end + 1;
    const std::string_view w = word->text;
    const auto stop = [&](std::string_view message) {
      show_mistake(line, word->start, message, routine);
      return std::nullopt;
    };
    const auto note = [&](std::string_view message) {
      show_mistake(line, word->start, message, routine);
      ok = false;
    };
    switch (state) {
      case expecting_open:
        if (w != "(") return stop("Expecting '('.");
        state = argument;
        break;
      case argument:
        state = separator;
        if (w.front() == '"') {
          if (w.size() < 3 || w.back() != '"') {
            return stop(R"(Element names must begin and end with " and contain no spaces.)");
          }
          if (!elements) {
            note("Element names not allowed here");
          } else if (w.size() - 2 > 12) {
            note("Element names are restricted to 12 characters.");
          } else if (result.arguments.size() == kMaxArguments) {
            note("Too many arguments. At most 7 are allowed.");
          } else {
            result.arguments.push_back({0, std::string(w.substr(1, w.size() - 2))});
          }
          break;
        }
        if (!qvislt(w.front())) return stop("Expecting a set name");
        {
          const int set = gicfd(w, dqinc5::stnm.slice(1, dqinc5::numst), 1, dqinc5::numst, status);
          if (routine.failed()) return std::nullopt;
          if (set == 0) {
            note(concat("Unknown set name '", w, "'."));
          } else if (result.arguments.size() == kMaxArguments) {
            note("Too many arguments. At most 7 are allowed.");
          } else {
            result.arguments.push_back({set, {}});
          }
        }
        break;
      case separator:
        if (w == ",") {
          state = argument;
          break;
        }
        if (w != ")") return stop("Expected ',' or ')'.");
        if (!ok) return std::nullopt;
        // Text after ")" in the same word is not looked at.
        result.next = line.find_first_of(" \t", static_cast<std::size_t>(word->end));
        if (result.next == std::string_view::npos) result.next = line.size();
        return result;
    }
  }
}

std::vector<int> sets_of(const TypedArguments& typed) {
  std::vector<int> sets;
  for (const Argument& argument : typed.arguments) sets.push_back(argument.set);
  return sets;
}

void say_no_variable_over(const std::vector<int>& sets, const Routine& routine) {
  std::string form;
  for (const int set : sets) form += concat(form.empty() ? "" : ",", dqinc5::stnm(set).trimmed());
  routine.say(R"(\n There are no variables of the form '(%t)'\x\n available for selection.)", form);
}

}  // namespace yarv::closure_internal
