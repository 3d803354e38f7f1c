// The variables and components that closure, swap and shock statements name.
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

#include "closure/internal/condensed_variables.h"
#include "closure/internal/subset_positions.h"
#include "closure/internal/typed_arguments.h"
#include "cmdfile/cmdfile.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

// A component number: digits only, within the largest integer.
std::optional<int> component_number(std::string_view token) {
  if (token.empty() || !qvisdg(token[0])) return std::nullopt;
  return qvctip(token);
}

constexpr int kChainRoom = 200;  // the work list of the subset chains of an argument list

// Component numbers such as "1-5 7, 9", which may run over several words of the statement. The list ends at
// the first word (or the first piece of a word) that is not a number and does not continue a range; a
// mistake is shown as the word being read, a line with "?" under the piece and the message.
// It is started by its constructor and fed by take() and finish(), and its state is an enumeration, so there is
// no action or state to refuse ("E-Unexpected ACTION", "E-Unexpected state").
// It has this one way of ending, so no choice of ending can be wrong ("E-NTOT,ENDNI,ENDSCO problem").
// The list has the room of MMCOMP, the most components of any variable: a list that outgrows it needs more
// entries than its variable has ("E-Expect ERVAL > DCOMP" cannot follow); numbers beyond the variable's own
// components but within the room are kept for the check of the components chosen.
// The list is the item's own and starts empty: there is no start offset to check against its room ("E 1 110",
// "E 1 120").
// This is clcmp2 as cmgvcl uses it; add() adds a number (pone, first equal to last) or a range (prange).
class NumberList {
 public:
  NumberList(VariableItem& item, int size, const Routine& routine)
      : item_(item), size_(size), routine_(routine) {
    seen_.assign(static_cast<std::size_t>(size), false);
  }

  enum class Outcome { goes_on, ended, refused };

  // Takes the pieces of one word. When the list ends in it, `ended_at` is the position in the word of the
  // piece that ended it; after a mistake (shown, status set) the outcome is `refused`.
  Outcome take(std::string_view word, int& ended_at) {
    for (auto token = qvgnw2(word, 1, "-,;"); token; token = qvgnw2(word, token->end + 1, "-,;")) {
      const Outcome outcome = take_token(token->text, word, token->start);
      if (outcome == Outcome::ended) ended_at = token->start;
      if (outcome != Outcome::goes_on) return outcome;
    }
    return Outcome::goes_on;
  }

  // The statement has no word left; `last` is the word read last, the marker goes after it.
  bool finish(std::string_view last) {
    const int after = static_cast<int>(last.size()) + 1;
    if (state_ == State::after_number) return add(pending_, pending_, last, after);
    if (state_ == State::after_dash) return refuse(" Expecting an integer.", last, after);
    return true;
  }

 private:
  enum class State { expecting_number, after_number, after_dash };

  Outcome take_token(std::string_view token, std::string_view word, int at) {
    const std::optional<int> number = component_number(token);
    switch (state_) {
      case State::expecting_number:
        if (token == ",") {
          if (!comma_allowed_) return refused(" Expecting an integer.", word, at);
          comma_allowed_ = false;
          return Outcome::goes_on;
        }
        if (!number) return Outcome::ended;
        pending_ = *number;
        state_ = State::after_number;
        // A comma separates a range from what follows it, so once a number has followed, the range's comma
        // can no longer come: "1-3 4,,5" has one comma too many.
        comma_allowed_ = false;
        return Outcome::goes_on;
      case State::after_number:
        if (token == "-") {
          state_ = State::after_dash;
          return Outcome::goes_on;
        }
        if (!add(pending_, pending_, word, at)) return Outcome::refused;
        state_ = State::expecting_number;
        if (token == ",") return Outcome::goes_on;
        return take_token(token, word, at);
      case State::after_dash:
        if (!number) return refused(" Expecting an integer.", word, at);
        if (!add(pending_, *number, word, at)) return Outcome::refused;
        state_ = State::expecting_number;
        comma_allowed_ = true;
        return Outcome::goes_on;
    }
    return Outcome::refused;
  }

  // Adds first ... last; counts are 64-bit, so that no range can overflow them. `word` and `at` tell where
  // the list is being read.
  bool add(std::int64_t first, std::int64_t last, std::string_view word, int at) {
    if (last < first) {
      return refuse(concat(" Input of the form M - N is only accepted if M ", "is less than or equal to N."),
                    word, at);
    }
    const std::int64_t count = static_cast<std::int64_t>(item_.components.size()) + (last - first + 1);
    if (count > dqinc5::mmcomp) {
      if (count <= size_) {
        incpar(count, dqinc5::mmcomp, "MMCOMP", routine_.status());
        routine_.trace();
        return false;
      }
      // A list longer than its variable is told without the text read.
      routine_.say(
          R"(\n You have specified at least %i components of\x\n variable '%t' but this only has %i components.)",
          count, item_.name, size_);
      if (!routine_.status().failed()) routine_.fail("E-Too many components specified");
      return false;
    }
    if (repeats(first, last)) {
      // The number named is the first earlier one that the new numbers take again.
      const auto earlier = std::find_if(item_.components.begin(), item_.components.end(),
                                        [&](int c) { return c >= first && c <= last; });
      return refuse(concat(" Number ", std::to_string(*earlier), " is duplicated."), word, at);
    }
    for (std::int64_t c = first; c <= last; ++c) {
      if (c >= 1 && c <= size_) {
        seen_[c - 1] = true;
      } else {
        outside_.push_back(c);
      }
      if (!item_.components.empty() && c <= item_.components.back()) item_.ordered = false;
      item_.components.push_back(static_cast<int>(c));
    }
    return true;
  }

  // Whether one of first ... last is in the list already; numbers outside the variable's components count too
  // (the range check comes later).
  bool repeats(std::int64_t first, std::int64_t last) const {
    if (item_.components.empty() || (item_.ordered && first > item_.components.back())) return false;
    for (std::int64_t c = first; c <= last; ++c) {
      if (c >= 1 && c <= size_ ? seen_[c - 1]
                               : std::find(outside_.begin(), outside_.end(), c) != outside_.end())
        return true;
    }
    return false;
  }

  // The word is taken whole (up to the 500 characters of a line), so the mark may stand anywhere in it or
  // just after its end: a fixed limit of positions would make a mistake far into a long word a fault of the
  // program.
  bool refuse(std::string_view message, std::string_view word, int at) {
    show_marked(word, at, static_cast<int>(word.size()) + 1, routine_);
    if (routine_.failed()) return false;
    routine_.say("%t", message);
    if (!routine_.failed()) routine_.fail("E- can not find components.");
    return false;
  }

  Outcome refused(std::string_view message, std::string_view word, int at) {
    refuse(message, word, at);
    return Outcome::refused;
  }

  VariableItem& item_;
  std::int64_t size_;
  const Routine& routine_;
  std::vector<bool> seen_;             // of the numbers 1 ... size
  std::vector<std::int64_t> outside_;  // the numbers named outside 1 ... size
  State state_ = State::expecting_number;
  bool comma_allowed_ = false;
  std::int64_t pending_ = 0;
};

void unknown_variable(std::string_view name, bool levels_names, int statement, int position,
                      const Routine& routine) {
  mark_statement(statement, position, routine.status());
  if (levels_names) {
    routine.say(" '%t' is not one of the variables (linear or levels).", name);
  } else {
    routine.say(" '%t' is not one of the variables.", name);
  }
  if (!routine.status().failed()) routine.fail("E-Unknown variable");
}

// The positions within a variable's argument set that one argument of the list selects.
// With a statement (not 0) a refusal is marked in it; with `fail` it fails the status. The argument lists of
// a Command-file statement are refused with the statement shown and marked, as every other item of it is, so
// that the user sees which of the statement's items is wrong.
std::optional<std::vector<int>> positions_of(const Argument& argument, int k, int required,
                                             std::string_view name, int statement, int position, bool fail,
                                             std::int64_t& chained, const Routine& routine) {
  Status& status = routine.status();
  const auto mark = [&]() {
    if (statement > 0) mark_statement(statement, position, status);
  };
  std::vector<int> positions;
  // The reader gives a set's number (from 1) or 0 for an element, never a negative code
  // ("E-Unexpected ARG value").
  if (argument.set == 0) {
    int found = 0;
    // A set whose elements are unknown has no names in the element table to compare with: the element named is
    // then not one of its elements.
    if (dqinc5::stelst(required) == 'k') {
      for (int e = 1; e <= dqinc5::ssz(required) && found == 0; ++e) {
        if (icceq2(argument.element, dqinc3::stel(dqinc5::elad(required) + e - 1).view())) found = e;
      }
    }
    if (found == 0) {
      mark();
      // One message of two lines, the second straight after the first.
      routine.say(R"(\n Argument number %i of variable '%t' is '"%t"'.\x)"
                  R"(\n  This is not an element of the required set '%t'.)",
                  k, name, argument.element, dqinc5::stnm(required).trimmed());
      if (fail && !status.failed()) routine.fail("E-Unexpected input in non-recovery mode");
      return std::nullopt;
    }
    positions.push_back(found);
    return positions;
  }
  const std::optional<std::vector<int>> chain = zbsmis(argument.set, required, true, dqinc5::numss);
  if (!chain) {
    mark();
    routine.say(R"(\n Argument number %i of variable '%t' is '%t'.\x)"
                R"(\n  This is not a subset of the required set '%t'.)",
                k, name, dqinc5::stnm(argument.set).trimmed(), dqinc5::stnm(required).trimmed());
    if (fail && !status.failed()) routine.fail("E-Unexpected input in non-recovery mode");
    return std::nullopt;
  }
  // The chains of all arguments share one work list of 200 relations, each chain after the one before.
  chained += std::ssize(*chain);
  check_chain_room(chained, kChainRoom, "DSMAP declared in subroutine CLCMPA", status);
  if (routine.failed()) return std::nullopt;
  const bool intertemporal = dqinc5::sttp(argument.set) == 'i';
  // clcma1: the positions in the variable's own set, through the chain of subsets. Each argument has a chain
  // of its own, so no chain can end before it starts ("E-Bad LEVEL").
  std::optional<std::vector<int>> mapped = closure_internal::positions_through(
      argument.set, *chain, intertemporal, intertemporal ? "E-Bad SSIOS POS" : "E-Bad POS1",
      Routine("CLCMA1", status));
  routine.trace();
  return mapped;
}

}  // namespace

// cmgas: the argument list from the "(" of the first word on, read a word at a time over the statement until
// the word that holds ")". A mistake of the list ends it after the word in which it was found.
std::optional<std::vector<Argument>> read_arguments(int statement, std::string_view first_word, int& next,
                                                    const Routine& caller, bool elements_allowed) {
  const Routine routine("CMGAS", caller.status());
  // The word is taken whole: a list of seven long set names without blanks runs past 80 characters, and a
  // list cut there would be misread.
  const std::size_t bracket = first_word.find('(');
  if (bracket == std::string_view::npos) {
    routine.internal_error("E-no (");
    return std::nullopt;
  }
  // The arguments and the words read are held as the list is read: a lack of memory for them is this
  // routine's allocation failure.
  std::optional<std::vector<Argument>> arguments;
  with_work_arrays(routine, [&] {
    ArgumentReader reader(elements_allowed, routine);
    std::string word(first_word.substr(bracket));
    while (true) {
      reader.read(word, 1, false);
      if (routine.failed()) return;
      if (!reader.going_on() || !reader.no_mistake()) return routine.fail("E-Error reading set arguments");
      if (reader.done()) {
        arguments = reader.arguments();
        return;
      }
      // The statement ends with ";", which no list takes, so a further word is always there.
      word = cmgnwc(statement, next, next, 0, routine.status());
      if (routine.failed()) return;
    }
  });
  if (routine.failed()) return std::nullopt;
  return arguments;
}

namespace {

// The components that the argument list selects, for clcmpa (`routine`).
std::optional<std::vector<int>> select_components(int variable, std::string_view name,
                                                  const std::vector<Argument>& arguments, int statement,
                                                  int position, bool fail, const Routine& routine) {
  Status& status = routine.status();
  // The argument reader takes at most 7 arguments, the most that the loops over them hold, so no list can be
  // too long for them ("E-XMMARG too small").
  const std::span<const int> sets = condensed_variable_sets(variable);
  if (arguments.size() != sets.size()) {
    // In a Command-file statement the item is marked first, as a variable name without arguments that is
    // unknown is, so that the user sees which of the statement's items is wrong.
    if (statement > 0) mark_statement(statement, position, status);
    routine.say(R"(\n Expected %i arguments for variable '%t',\x but found %i.)",
                static_cast<std::int64_t>(sets.size()), name, static_cast<std::int64_t>(arguments.size()));
    if (fail && !routine.failed()) routine.fail("E-Unexpected input in non-recovery mode");
    return std::nullopt;
  }
  std::vector<std::vector<int>> positions;
  std::int64_t chained = 0;  // the subset relations of the chains of all arguments, in one work list
  for (std::size_t k = 0; k < sets.size(); ++k) {
    auto chosen = positions_of(arguments[k], static_cast<int>(k + 1), sets[k], name, statement, position,
                               fail, chained, routine);
    if (!chosen) return std::nullopt;
    positions.push_back(std::move(*chosen));
  }
  // Every combination, the first argument varying fastest. Each argument selects positions of the variable's
  // own set, no more than that set has elements, so the list holds at most the variable's components, which
  // MMCOMP holds: the count is not compared with MMCOMP before each store, and the list takes its room for
  // all of them at once.
  std::size_t selected = 1;
  for (const std::vector<int>& p : positions) selected *= p.size();
  std::vector<int> components;
  components.reserve(selected);
  std::vector<std::size_t> index(sets.size(), 0);
  const bool empty = selected == 0;
  while (!empty) {
    std::int64_t component = 1;
    std::int64_t stride = 1;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      component += (positions[k][index[k]] - 1) * stride;
      stride *= dqinc5::ssz(sets[k]);
    }
    components.push_back(static_cast<int>(component));
    std::size_t k = 0;
    for (; k < sets.size(); ++k) {
      if (++index[k] < positions[k].size()) break;
      index[k] = 0;
    }
    if (k == sets.size()) break;
  }
  return components;
}

// The positions that each argument selects and the components are lists sized by the variable: a lack of
// memory for them is the allocation failure of the routine that turns the arguments into components.
std::optional<std::vector<int>> components_by_arguments(int variable, std::string_view name,
                                                        const std::vector<Argument>& arguments, int statement,
                                                        int position, bool fail, const Routine& routine) {
  std::optional<std::vector<int>> components;
  with_work_arrays(routine, [&] {
    components = select_components(variable, name, arguments, statement, position, fail, routine);
  });
  if (routine.failed()) return std::nullopt;
  return components;
}

// cmgvcl's component numbers, from `item.next` on, for the item of a variable that has been found.
void read_numbers(int statement, VariableItem& item, const Routine& routine) {
  Status& status = routine.status();
  NumberList numbers(item, variable_size(item.variable), routine);
  std::string last;
  while (true) {
    int after = item.next;
    const std::string_view rest = statement_text(statement).substr(
        std::min<std::size_t>(item.next - 1, statement_text(statement).size()));
    if (stripped(rest).empty()) {
      if (!item.all && !numbers.finish(last)) return;
      break;
    }
    const std::string following = cmgnwc(statement, item.next, after, 0, status);
    if (routine.failed()) return;
    if (item.all && !qvisdg(following.front())) break;
    int ended_at = 0;
    const NumberList::Outcome outcome = numbers.take(following, ended_at);
    if (outcome == NumberList::Outcome::refused) return;
    if (outcome == NumberList::Outcome::ended) {
      // The next item begins with the piece that ended the list. A first word that begins with a digit but is
      // no number chooses some components of the variable, none of them, and leaves the word to the next
      // item.
      item.all = false;
      // A piece inside the word: the word is plain (no quotes), so it ends just before `after`.
      if (ended_at > 1) item.next = after - static_cast<int>(following.size()) + ended_at - 1;
      break;
    }
    item.all = false;
    item.next = after;
    last = following;
  }
}

}  // namespace

std::optional<std::vector<int>> argument_components(int variable, std::string_view name,
                                                    const std::vector<Argument>& arguments, int statement,
                                                    int position, bool fail, const Routine& caller) {
  const Routine routine("CLCMPA", caller.status());
  return components_by_arguments(variable, name, arguments, statement, position, fail, routine);
}

VariableItem read_variable_item(int statement, int position, bool levels_names, const Routine& caller) {
  Status& status = caller.status();
  VariableItem item;
  int next = position;
  // The item is marked, when refused, under the first character of its word.
  position = first_character_from(statement, position);
  item.start = position;
  const std::string word = cmgnwc(statement, position, next, 0, status);
  if (caller.failed()) return item;
  const std::size_t bracket = word.find('(');
  // The name is not cut at 25 characters: no name of a variable or levels coefficient is as long, so a longer
  // one is unknown all the same, and the messages show it as written. It is a text of its own length: a lack
  // of memory for it is the statement's allocation failure.
  with_work_arrays(caller, [&] { item.name = word.substr(0, bracket); });
  if (caller.failed()) return item;
  if (bracket == 0) {
    mark_statement(statement, position, status);
    // One message: the hint follows the reason straight on, without a blank line between them.
    caller.say(R"(\n Variable name expected immediately before '('.\x)"
               R"(\n  (Check that you have not unintentionally left a \n%s\n%s)",
               "   space between a variable name and its arguments", "   in the Command file.)");
    if (!caller.failed()) caller.fail("E-No variable name before '('");
    return item;
  }
  if (bracket != std::string::npos) {
    // The argument list is read first (cmgas); the variable is then looked up as the list is turned into
    // components (clcmpa).
    item.all = false;
    item.by_arguments = true;
    std::optional<std::vector<Argument>> arguments = read_arguments(statement, word, next, caller);
    if (!arguments) return item;
    // Taken over, not copied: the list's room is the argument reader's, whose lack it reports.
    item.arguments = std::move(*arguments);
    // A Command-file statement is not asked again: its variable or arguments that are wrong are the user's
    // mistake and fail it in recovery mode too, where a list given back unfinished would leave the statement's
    // reader only an internal error to report.
    const Routine routine("CLCMPA", status);
    item.variable = find_condensed_variable(item.name, levels_names);
    if (item.variable == 0) {
      // The item is marked in the statement first, as a variable name without arguments that is unknown is.
      // The lines are made on the heap: a lack of memory for them is this routine's allocation failure.
      with_work_arrays(routine, [&] {
        mark_statement(statement, position, status);
        routine.say(R"(\n Unknown variable '%t'.)", item.name);
        if (!routine.failed()) routine.fail("E-Unexpected input in non-recovery mode");
      });
      return item;
    }
    std::optional<std::vector<int>> components =
        components_by_arguments(item.variable, item.name, item.arguments, statement, position, true, routine);
    if (!components) return item;
    item.components = std::move(*components);
    item.ordered = std::adjacent_find(item.components.begin(), item.components.end(),
                                      std::greater_equal<>()) == item.components.end();
    item.next = next;
    return item;
  }
  const Routine routine("CMGVCL", status);
  item.variable = find_condensed_variable(item.name, levels_names);
  if (item.variable == 0) {
    // The lines are made on the heap: a lack of memory for them is this routine's allocation failure.
    with_work_arrays(routine,
                     [&] { unknown_variable(item.name, levels_names, statement, position, routine); });
    return item;
  }
  // Component numbers may follow the name: a word that begins with a digit starts them. The marks of the
  // numbers named and the list of them are sized by the variable and the statement: a lack of memory for them
  // is this routine's allocation failure.
  item.next = next;
  with_work_arrays(routine, [&] { read_numbers(statement, item, routine); });
  return item;
}

}  // namespace yarv::closure_internal
