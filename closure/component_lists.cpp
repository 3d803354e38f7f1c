// Choosing components by typed commands: all or some components of listed variables, the macros, which
// may be chosen, which are chosen so far; finish or quit.
#include <algorithm>
#include <string>
#include <vector>

#include "closure/internal/component_choice.h"
#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/typed_arguments.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

std::vector<std::string> words_in(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// chai1v: the components get the character of the list choice. In recovery mode a choice that is refused (and
// said) leaves the status as it was, so that the next word can be taken.
ChoiceResult mark(const ListChoice& lists, int v, bool all, std::span<const int> components, const Routine& routine) {
  const ComponentChoice marking{.variable = v,
                                .all = all,
                                .components = components,
                                .new_character = lists.character,
                                .mark = '*',
                                .required_text = lists.from,
                                .new_text = lists.to,
                                .allowed = lists.allowed,
                                .allowed_character = 'y',
                                .allowed_counts = lists.allowed_counts,
                                .status_list = lists.status_list,
                                .new_counts = lists.counts,
                                .may_ask_again = true,
                                .component_text = lists.arguments_known};
  return chai1v(marking, routine.status());
}

}  // namespace

// chsvs: all choosable components of every variable whose arguments range over exactly these sets, in this
// order (none: the macros). The number of variables chosen.
int chsvs(const std::vector<int>& sets, const ListChoice& lists, const Routine& routine) {
  int chosen = 0;
  for (int v = 1; v <= variable_count() && !routine.status().failed(); ++v) {
    if (lists.allowed_counts[static_cast<std::size_t>(v - 1)] == 0) continue;
    const std::span<const int> own = condensed_variable_sets(v);
    if (!std::equal(own.begin(), own.end(), sets.begin(), sets.end())) continue;
    // The marking is handed the variable by its number, so it cannot miss it, and all the components of a
    // variable with some to choose are never refused: it is not done only after an error, which ends the loop
    // ("E-var by set arg choice not done correctly" cannot arise).
    if (mark(lists, v, true, {}, routine).done) ++chosen;
  }
  if (chosen > 0 || routine.status().failed()) return chosen;
  if (sets.empty()) {
    routine.say(R"(\n There are no macro variables available for selection.)");
    return 0;
  }
  say_no_variable_over(sets, routine);
  return 0;
}

namespace {

void take_listed(char letter, std::string_view line, int position, const ListChoice& lists,
                 const Routine& routine) {
  Status& status = routine.status();
  // The typed-argument reader takes at most 7 arguments, its own fixed limit, well within the 15 that the
  // component numbering handles ("E-XMMARG too small" cannot arise). A name before "(" lies within the line
  // of 80 characters, so it always fits its 80 ("E-VNAME not long enough" cannot arise).
  // Outside recovery mode a mistake ends the run (true); in recovery mode the next word is taken.
  const auto refused = [&]() {
    if (routine.failed()) return true;
    if (qvrec()) return false;
    routine.fail("E-Unexpected input in non-recovery mode");
    return true;
  };
  std::optional<Word> word = qvgnwl(line, position);
  if (!word) {
    routine.say(R"(\n No variables specified. (No change made.))");
    if (!refused()) routine.trace();
    return;
  }
  for (; word; word = qvgnwl(line, position)) {
    const std::string text(word->text);
    position = word->end + 1;
    const std::size_t bracket = letter == 'a' ? text.find('(') : std::string::npos;
    if (bracket != std::string::npos) {
      const bool set_form = bracket == 0;
      // One switch stands for the two things that these forms need, the argument sets of the variables and
      // the tables of sets and subsets: every choice that reaches a command has both or neither (the
      // closure's own choice has neither, and it asks variable by variable, never by commands).
      if (!lists.arguments_known) {
        routine.say(set_form ? R"(Cannot process '%t'.\x\n Set name and/or variable argument info is not available.)"
                             : R"(Cannot process '%t'.\x\n Set,subset and/or variable argument info is not available.)",
                    text);
        if (refused()) return;
      }
      const std::optional<TypedArguments> typed =
          typed_arguments(line, static_cast<std::size_t>(word->start - 1) + bracket, !set_form, routine);
      if (routine.failed()) return;
      if (!typed) {
        routine.say(R"(\n Ignoring the rest of this input line.)");
        if (!refused()) routine.trace();
        return;
      }
      position = static_cast<int>(typed->next) + 1;
      if (!lists.arguments_known) continue;
      if (set_form) {
        const int chosen = chsvs(sets_of(*typed), lists, routine);
        if (routine.failed()) return;
        if (chosen == 0 && refused()) return;
        continue;
      }
      const std::string name = text.substr(0, bracket);
      const int v = find_condensed_variable(name, false);
      if (v == 0) {
        // The turning of the arguments into components refuses a name that is no variable.
        const Routine components_of("CLCMPA", status);
        components_of.say(R"(\n Unknown variable '%t'.)", name);
        if (!qvrec() && !status.failed()) components_of.fail("E-Unexpected input in non-recovery mode");
        if (routine.failed()) return;
        continue;
      }
      const std::optional<std::vector<int>> components =
          argument_components(v, name, typed->arguments, 0, 0, !qvrec(), routine);
      if (routine.failed()) return;
      // Outside recovery mode the turning into components fails the status on every refusal, so a list that
      // gives no components without an error is a refusal in recovery mode, and the next word is taken
      // ("E-CLCMPA errors" cannot arise).
      if (!components) continue;
      // Outside recovery mode the marking fails the status on every refusal, so a named variable with arguments
      // that it leaves unmarked without an error is a refusal in recovery mode, and the next word is taken
      // ("E-CHAI1V error" cannot arise).
      const ChoiceResult result = mark(lists, v, false, *components, routine);
      if (routine.failed()) return;
      if (result.done && result.already > 0) {
        routine.say(R"(\n Some components of '%t' have been specified \xmore than once.)", name);
        if (refused()) return;
      }
      continue;
    }
    const int v = find_condensed_variable(text, false);
    if (v == 0) {
      // The marking of the components refuses a name that is no variable, and its refusal starts the trace.
      // Two routines disagree here: the command is said to report such a name and take the next word in any
      // mode, while the marking fails the run on any refusal outside recovery mode. We follow the marking, as
      // for every other word that it refuses: outside recovery mode the answers come from a Stored-input file,
      // and a list read on past a name it does not know would be a choice the user did not make.
      const Routine choosing("CHAI1V", status);
      const Routine marking("CAI1V2", status);
      marking.say(" '%t' is not one of the variables.", text);
      if (!qvrec() && !status.failed()) marking.fail("E-Unexpected input in non-recovery mode");
      choosing.trace();
      if (routine.failed()) return;
      continue;
    }
    // A variable none of whose components may be chosen has no number of them to ask for (the question would
    // take a number from 1 to 0, a fault of the program): it is marked as a whole, which says why none can be
    // chosen and refuses the word as the user's mistake, or chooses none where such a choice is allowed.
    if (letter == 's' && lists.allowed_counts[static_cast<std::size_t>(v - 1)] > 0) {
      const std::optional<std::vector<int>> components =
          ask_components(text, lists.allowed_counts[static_cast<std::size_t>(v - 1)], lists.to, routine);
      if (routine.failed()) return;
      if (!components) {
        routine.say(" No change made to the variable '%t'.)", text);
        if (refused()) return;
        continue;
      }
      // The numbers typed count among all components of the variable.
      mark(lists, v, false, *components, routine);
    } else {
      mark(lists, v, true, {}, routine);
    }
    if (routine.failed()) return;
  }
  routine.trace();
}

}  // namespace

void chasl(char letter, std::string_view line, int position, const ListChoice& lists, Status& status) {
  const Routine routine("CHASL", status);
  // The words of the line, their argument lists and the components they name are made as they are read: a lack
  // of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] { take_listed(letter, line, position, lists, routine); });
}

namespace {

// chwch: what has been chosen so far.
void chwch(const ListChoice& lists, const Routine& routine) {
  const std::int64_t total = std::count(lists.status_list.begin(), lists.status_list.end(), 'y');
  routine.say(R"(\n  TOTAL NUMBER OF %t VARIABLES (SO FAR) IS %i.\x\n    THEY ARE AS FOLLOWS:\n\x)", lists.to, total);
  for (int v = 1; v <= variable_count() && !routine.failed(); ++v) {
    const int size = variable_size(v);
    const auto own = lists.status_list.subspan(static_cast<std::size_t>(components_before(v)),
                                          static_cast<std::size_t>(size));
    // Counted among the variable's own components, so between 0 and their number ("E 1 110", "E 1 120").
    const int count = static_cast<int>(std::count(own.begin(), own.end(), 'y'));
    if (count == 0) continue;
    const std::string name = condensed_variable_name(v);
    if (count == size) {
      routine.say(" All %i components of '%t'", count, name);
      continue;
    }
    routine.say(R"( Just %i of the %i components of '%t'\x -- namely components:)", count, size, name);
    RangeList list{.width = 80};
    for (int c = 1; c <= size && !routine.failed(); ++c) {
      if (own[static_cast<std::size_t>(c - 1)] == 'y') qvlstc(list, true, c, routine.status());
    }
    if (!routine.failed()) qvlstc(list, false, 0, routine.status());
  }
}

// chhlp with no list: the commands.
void general_help(const MenuChoice& choice, const Routine& routine) {
  routine.say(R"(\nThe commands are:\n%s)", "COMMAND          MEANING");
  routine.say(R"(a <list>         All  %t components of\x                 the variables in the list.)", choice.from);
  routine.say(R"(s <list>         Some %t components of\x                 the variables in the list.)", choice.from);
  routine.say("m                Choose all %t MACRO variables.", choice.from);
  routine.say("w                Which are the %t variables?", choice.from);
  routine.say("c                Which are the %t variables (so far)?", choice.to);
  routine.say("f                Finish.");
  routine.say(R"(q                Quit. (Give up this attempt\n%s)", "                 to choose a set of variables.)");
  routine.say(R"(?                Help.\n\x? <list>         Detailed help for the %s)", "specified commands.");
}

// chhlp with a list: the detailed help of each command named.
void detailed_help(const std::vector<std::string>& names, const MenuChoice& choice, const Routine& routine) {
  for (const std::string& name : names) {
    const std::string command = lower_case(name);
    if (command == "?") continue;
    if (command == "a") {
      routine.say(R"(\n TO CHOOSE ALL %t COMPONENTS OF A VARIABLE\x\n\n Command:  a <list>     %s)", choice.from,
                  "(for 'choosing ALL components')");
      routine.say(R"(\n  <list>  is the variables which %s)", "are to have all components selected.");
    } else if (command == "s") {
      routine.say(R"(\n TO CHOOSE SOME %t COMPONENTS OF A VARIABLE\x\n\n Command:  s <list>     %s)", choice.from,
                  "(for 'choosing SOME components')");
      routine.say(R"(\n  <list>  is the variables which %s)", "are to have some components selected.");
    } else if (command == "m") {
      routine.say(R"(\n TO CHOOSE ALL %t MACRO VARIABLES\x\n\n Command:  m   (for 'MACRO'))", choice.from);
      routine.say(R"(\n [Here, MACRO just means %s)", "variables with exactly 1 component.]");
    } else if (command == "w") {
      routine.say(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF)");
      routine.say(R"( THE VARIABLES ARE %t\x\n\n%s)", choice.from, " Command:  w     (for 'WHICH')");
    } else if (command == "c") {
      routine.say(R"(\n TO BE REMINDED OF WHICH COMPONENTS OF THE VARIABLES)");
      routine.say(R"( HAVE ALREADY BEEN CHOSEN AS %t\x\n\n%s)", choice.to, " Command:  c     (for 'CHOSEN?')");
    } else if (command == "f") {
      routine.say(R"(\n TO FINISH SELECTING A SET OF VARIABLES\n\n%s)", " Command:  f     (for 'FINISH')");
    } else if (command == "q") {
      routine.say(R"(\n TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES\n\n%s)", " Command  q     (for 'QUIT')");
      routine.say(R"(\n (Note that if you quit you will %s\x\n and will be able to start %s)",
                  "lose any changes you have made,", "choosing a set of variables again.)");
    } else {
      routine.say(R"(\n There is no command called '%t'.)", name);
    }
  }
}

bool take_commands(const MenuChoice& choice, std::span<char> chosen, const Routine& routine) {
  Status& status = routine.status();
  tstlei(total_components(), std::ssize(chosen), "E 1 110", status);
  if (routine.failed()) return false;
  // The line is read in 80 characters, fewer than the 200 the command line can hold ("E-Variable LINE not
  // long enough" cannot arise). The argument sets are looked up for each variable by its number, so there is
  // no separate argument table that could be shorter than the variables ("E 1 95"), and the offsets and counts
  // below are grown to the number of variables rather than kept in a fixed room (no MMLIST test).
  constexpr std::size_t line_length = 80;
  static_assert(line_length <= 200);
  std::vector<int> allowed_counts;
  std::vector<int> counts(static_cast<std::size_t>(variable_count()), 0);
  for (int v = 1; v <= variable_count(); ++v) {
    const auto own = choice.allowed.subspan(static_cast<std::size_t>(components_before(v)),
                                            static_cast<std::size_t>(variable_size(v)));
    allowed_counts.push_back(static_cast<int>(std::count(own.begin(), own.end(), 'y')));
  }
  const ListChoice lists{.from = choice.from,
                         .to = choice.to,
                         .allowed = choice.allowed,
                         .allowed_counts = allowed_counts,
                         .arguments_known = choice.arguments_known,
                         .status_list = chosen,
                         .character = 'y',
                         .counts = counts};
  std::fill(chosen.begin(), chosen.end(), 'n');
  while (true) {
    routine.say(R"(\n > Next command (or ? for help))");
    if (routine.failed()) return false;
    const std::string typed = qvincs(status);
    if (routine.failed()) return false;
    const std::string_view line = std::string_view(typed).substr(0, std::min<std::size_t>(typed.size(), line_length));
    // A command by itself is the whole line, but for trailing blanks (an answer's tabulators are blanks).
    const std::string alone = lower_case(line.substr(0, line.find_last_not_of(' ') + 1));
    const std::optional<Word> first = qvgnwl(line, 1);
    const std::string command = first ? lower_case(first->text) : std::string();
    if (alone == "m") {
      chsvs({}, lists, routine);
    } else if (alone == "w") {
      whichc(choice.from, choice.allowed, status);
    } else if (alone == "c") {
      chwch(lists, routine);
    } else if (alone == "f") {
      return !routine.failed();
    } else if (alone == "q") {
      bool quit = true;
      if (qvrec()) {
        routine.say(R"(\n Are you sure [y/n] ?   )");
        quit = routine.failed() || ansck("yn", status) == 'y';
      }
      if (quit) return false;
    } else if (!first) {
      continue;
    } else if (command[0] == '?') {
      const std::vector<std::string> names = words_in(line.substr(line.find('?') + 1));
      if (names.empty()) {
        general_help(choice, routine);
      } else {
        detailed_help(names, choice, routine);
      }
    } else if (command == "a" || command == "s") {
      chasl(command[0], line, first->end + 1, lists, status);
    } else {
      routine.say(R"(\n This is not one of the expected commands.)");
      if (!qvrec()) {
        if (!routine.failed()) routine.fail("E - Error in non-recovery mode");
      } else {
        routine.say(" Do you want a list of the legal commands?   [Y/n]");
        const char answer = routine.failed() ? 'n' : ansck(" yn", status);
        if (answer != 'n') general_help(choice, routine);
      }
    }
    if (routine.failed()) return false;
  }
}

}  // namespace

// The chosen marks are 'y' in `chosen`; false when the user quit.
bool chssl(const MenuChoice& choice, std::span<char> chosen, Status& status) {
  const Routine routine("CHSSL", status);
  // The counts of the variables and the lines typed are this routine's work: a lack of memory for them is its
  // allocation failure.
  bool done = false;
  with_work_arrays(routine, [&] { done = take_commands(choice, chosen, routine); });
  return done && !routine.failed();
}

}  // namespace yarv::closure_internal
