#include "closure/internal/component_menu.h"

#include <algorithm>
#include <vector>

#include "closure/internal/component_choice.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/typed_arguments.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

// The component numbers typed for one variable, on as many lines as the user needs: numbers and ranges
// "M - N", separated by blanks or single commas ("-" and "," are words by themselves). A mistake is shown
// as the line, a line with "?" under the word and the message. The numbers go into a list of their own that
// starts empty, so there is no start offset to check against the list's room ("E 1 110", "E 1 120").
// This is clcmp in its expected-count mode, the one rdcmp uses; add() adds a number (pone, first equal to last)
// or a range (prange). It is started by its constructor and fed a line at a time by take(), and its state is an
// enumeration, so there is no action or state to refuse ("E-Unexpected ACTION", "E-Unexpected state"); its one
// way of ending is the expected count ("E-NTOT,ENDNI,ENDSCO problem").
class TypedNumbers {
 public:
  // The list takes its room for the expected count at once.
  TypedNumbers(int expected, const Routine& routine) : expected_(expected), routine_(routine) {
    numbers_.reserve(static_cast<std::size_t>(std::max(expected, 0)));
  }

  enum class Outcome { goes_on, done, refused };

  Outcome take(std::string_view line) {
    for (auto word = qvgnw2(line, 1, "-,;"); word; word = qvgnw2(line, word->end + 1, "-,;")) {
      if (!take_word(line, word->text, word->start)) return Outcome::refused;
    }
    // A number or range still open counts as one more.
    const std::int64_t open = state_ == State::expecting_number ? 0 : 1;
    if (std::ssize(numbers_) + open < expected_) return Outcome::goes_on;
    const int after = static_cast<int>(line.size()) + 1;
    if (state_ == State::after_dash) return refuse(" Expecting an integer.", line, after);
    if (state_ == State::after_number && !add(pending_, pending_, line, after)) return Outcome::refused;
    if (std::ssize(numbers_) != expected_) {
      routine_.say(R"(\n Expected %i integers but found %i.)", expected_, std::ssize(numbers_));
      return Outcome::refused;
    }
    return Outcome::done;
  }

  std::vector<int> take_numbers() { return std::move(numbers_); }

 private:
  enum class State { expecting_number, after_number, after_dash };

  static std::optional<int> number_of(std::string_view word) {
    if (word.empty() || !std::all_of(word.begin(), word.end(), qvisdg)) return std::nullopt;
    return qvctip(word);
  }

  bool take_word(std::string_view line, std::string_view word, int at) {
    const std::optional<int> number = number_of(word);
    switch (state_) {
      case State::expecting_number:
        if (word == "," && comma_allowed_) {
          comma_allowed_ = false;
          return true;
        }
        if (!number) {
          return refuse(comma_allowed_ ? " Expecting ',' or an integer." : " Expecting an integer.", line, at) !=
                 Outcome::refused;
        }
        pending_ = *number;
        // A comma separates a range from what follows it, so once a number has followed, the range's comma
        // can no longer come: "1-3 4,,5" has one comma too many.
        comma_allowed_ = false;
        state_ = State::after_number;
        return true;
      case State::after_number:
        if (word == "-") {
          state_ = State::after_dash;
          return true;
        }
        if (!add(pending_, pending_, line, at)) return false;
        state_ = State::expecting_number;
        return word == "," || take_word(line, word, at);
      case State::after_dash:
        if (!number) return refuse(" Expecting an integer.", line, at) != Outcome::refused;
        if (!add(pending_, *number, line, at)) return false;
        state_ = State::expecting_number;
        comma_allowed_ = true;
        return true;
    }
    return false;
  }

  // Adds first ... last, none of which may have been typed before.
  bool add(std::int64_t first, std::int64_t last, std::string_view line, int at) {
    if (last < first) {
      refuse(concat(" Input of the form M - N is only accepted if M ", "is less than or equal to N."), line, at);
      return false;
    }
    // The expected count is at most the variable's own components, which MMCOMP holds, so it is not checked
    // against the room before the first line; only numbers beyond it can outgrow the room.
    incpar(std::ssize(numbers_) + (last - first + 1), dqinc5::mmcomp, "MMCOMP", routine_.status());
    if (routine_.failed()) return false;
    const auto earlier = std::find_if(numbers_.begin(), numbers_.end(),
                                      [&](int c) { return c >= first && c <= last; });
    if (earlier != numbers_.end()) {
      refuse(concat(" Number ", std::to_string(*earlier), " is duplicated."), line, at);
      return false;
    }
    for (std::int64_t c = first; c <= last; ++c) numbers_.push_back(static_cast<int>(c));
    return true;
  }

  // The line is taken whole (rdcmp), so the mark may stand anywhere in it or just after its end: a fixed
  // limit of positions would put the "?" under another word or make a long answer a fault of the program.
  Outcome refuse(std::string_view message, std::string_view line, int at) {
    show_marked(line, at, static_cast<int>(line.size()) + 1, routine_);
    routine_.say("%t", message);
    return Outcome::refused;
  }

  const std::int64_t expected_;
  const Routine& routine_;
  std::vector<int> numbers_;
  State state_ = State::expecting_number;
  bool comma_allowed_ = false;
  std::int64_t pending_ = 0;
};

// rdcmp: `expected` component numbers from the terminal; nothing after a mistake, which has been shown.
// Each line is taken whole: its one asker sets no length for the lines, so none is cut or warned of.
// The list of the numbers and the lines read are this routine's own: a lack of memory for them is its
// allocation failure.
std::optional<std::vector<int>> rdcmp(int expected, Status& status) {
  const Routine routine("RDCMP", status);
  std::optional<std::vector<int>> components;
  with_work_arrays(routine, [&] {
    TypedNumbers numbers(expected, routine);
    while (true) {
      const std::string line = qvincs(routine.status());
      if (routine.failed()) return;
      const TypedNumbers::Outcome outcome = numbers.take(line);
      if (routine.status().failed() || outcome == TypedNumbers::Outcome::refused) return;
      if (outcome == TypedNumbers::Outcome::done) {
        components = numbers.take_numbers();
        return;
      }
    }
  });
  if (routine.status().failed()) return std::nullopt;
  return components;
}

}  // namespace

std::optional<std::vector<int>> ask_components(std::string_view name, int choosable, std::string_view to,
                                               const Routine& routine) {
  Status& status = routine.status();
  const Routine asking("CHGCN", status);
  asking.say(R"(\n Type in the NUMBER of components of '%t' you\x wish to set %t.)", name, to);
  if (asking.failed()) return std::nullopt;
  const int count = qvbet(1, choosable, status);
  if (asking.failed()) return std::nullopt;
  asking.say(R"(\n Type in the %i ACTUAL COMPONENT(S) of '%t' you\x wish to set %t.)", count, name, to);
  if (asking.failed()) return std::nullopt;
  std::optional<std::vector<int>> components = rdcmp(count, status);
  asking.trace();
  return components;
}

namespace {

bool ask_each_variable(std::string_view from, std::string_view to, char chosen, char other,
                       std::span<char> status_list, std::span<const char> allowed, bool arguments_known,
                       const Routine& routine) {
  Status& status = routine.status();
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
  // Per variable, the components that may be chosen and those chosen.
  std::vector<int> allowed_counts;
  for (int v = 1; v <= variable_count(); ++v) {
    const std::size_t before = static_cast<std::size_t>(components_before(v));
    const std::size_t size = static_cast<std::size_t>(variable_size(v));
    allowed_counts.push_back(allowed.empty() ? static_cast<int>(size)
                                             : static_cast<int>(std::count(allowed.begin() + before,
                                                                           allowed.begin() + before + size, 'y')));
  }
  std::vector<int> counts(allowed_counts.size(), 0);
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
    routine.say(" %t", name);
    while (true) {
      if (routine.failed()) return false;
      const char answer = ansck("asnw", status);
      if (routine.failed()) return false;
      if (answer == 'w') {
        const Routine listing("AVLC", status);
        // The choosable count is counted here among the variable's own components and is not 0, so it lies
        // between 1 and their number ("E 1 110", "E 1 120").
        if (choosable == size && (from == " " || from == "original")) {
          listing.say(R"(\n Variable '%t' has %i components.\n)", name, size);
        } else if (choosable == size) {
          listing.say(R"(\n All %i components of variable '%t' are\x\n     %t.\n)", size, name, from);
        } else {
          listing.say(R"(\n Just %i of the %i components of variable '%t' are\x\n   %t. These are components numbered:)",
                      choosable, size, name, from);
          // The numbers are listed as they are found: a lack of memory for them is this listing's allocation
          // failure.
          with_work_arrays(listing, [&] {
            std::vector<int> list;
            for (int c = 1; c <= size; ++c) {
              if (may_choose(c)) list.push_back(c);
            }
            // In lines of the program's list width (78), not of the line length (80): with the blank before it a
            // line of 80 would be broken again on the terminal of 79 columns.
            if (!listing.status().failed())
              prcmp(0, list, static_cast<int>(list.size()), 0, kCompactListWidth, status);
          });
          listing.say(" ");
        }
        listing.trace();
        routine.say(R"( Now enter a response  (a/s/n) \x for variable '%t'.)", name);
        continue;
      }
      std::fill(own.begin(), own.end(), other);
      if (answer == 'n') break;
      std::optional<std::vector<int>> components;
      std::vector<int> nominated;
      if (answer == 's') {
        components = ask_components(name, choosable, to, routine);
        if (routine.failed()) return false;
        nominated = components.value_or(std::vector<int>{});
      }
      if (answer == 'a' || components) {
        // chai1v: the components are marked, and the marking said, as every choice of components is. Two
        // routines disagree here: the marking fails by itself when it refuses a choice outside recovery mode
        // ("E-Unexpected input in non-recovery mode"), while this routine would fail then with its own
        // "E - Error in non-recovery mode". We follow the marking, as the other choices that mark components
        // (the lists of the command mode) do: its refusal is the fault, and its trace lines name the routines
        // that found it. This routine's own failure below is left for components that could not be read.
        // The marking is handed the variable itself, not a name to look up, so it cannot come to another
        // variable ("E 1 200").
        const ComponentChoice marking{.variable = v,
                                      .all = answer == 'a',
                                      .components = nominated,
                                      .new_character = chosen,
                                      .mark = '*',
                                      .required_text = from,
                                      .new_text = to,
                                      .allowed = allowed,
                                      .allowed_counts = allowed_counts,
                                      .status_list = status_list,
                                      .new_counts = counts,
                                      .may_ask_again = true,
                                      .component_text = arguments_known};
        const ChoiceResult result = chai1v(marking, status);
        if (routine.failed()) return false;
        if (result.done) break;
        std::fill(own.begin(), own.end(), other);
      }
      if (!qvrec()) {
        routine.fail("E - Error in non-recovery mode");
        return false;
      }
      routine.say(R"( Please enter the information for \xvariable '%t' again.)", name);
      routine.say(" Begin by entering again the %s", "response (a/s/n/w) for this variable.");
    }
  }
  return true;
}

}  // namespace

bool chsome(std::string_view from, std::string_view to, char chosen, char other, std::span<char> status_list,
            Status& status, std::span<const char> allowed, bool arguments_known) {
  const Routine routine("CHSOME", status);
  // The counts of the variables' components are this routine's work: a lack of memory for them is its
  // allocation failure.
  bool done = false;
  with_work_arrays(routine, [&] {
    done = ask_each_variable(from, to, chosen, other, status_list, allowed, arguments_known, routine);
  });
  routine.trace();
  return done && !routine.failed();
}

}  // namespace yarv::closure_internal
