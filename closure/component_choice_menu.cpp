// The menu of ways to choose components at the terminal: all, macros, none, one or a few variables by
// name, some components variable by variable, or which may be chosen.
#include <algorithm>
#include <string>

#include "closure/internal/component_choice.h"
#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "frame/common/sh0x.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

std::span<const char> own_allowed(std::span<const char> allowed, int v) {
  return allowed.subspan(static_cast<std::size_t>(components_before(v)),
                         static_cast<std::size_t>(variable_size(v)));
}

int allowed_count(std::span<const char> allowed, int v) {
  const std::span<const char> own = own_allowed(allowed, v);
  return static_cast<int>(std::count(own.begin(), own.end(), 'y'));
}

}  // namespace

namespace {

void list_choosable(std::string_view from, std::span<const char> allowed, const Routine& routine) {
  Status& status = routine.status();
  const std::int64_t total = std::count(allowed.begin(), allowed.end(), 'y');
  routine.say(R"(\n  TOTAL NUMBER OF %t VARIABLES IS %i.\x\n    THEY ARE AS FOLLOWS:\n\x)", from, total);
  for (int v = 1; v <= variable_count() && !routine.failed(); ++v) {
    const int size = variable_size(v);
    // Counted among the variable's own components, so between 0 and their number ("E 1 110", "E 1 120").
    const int count = allowed_count(allowed, v);
    if (count == 0) continue;
    const std::string name = condensed_variable_name(v);
    if (count == size) {
      routine.say(" All %i components of '%t'", count, name);
      continue;
    }
    routine.say(R"( Just %i of the %i components of '%t'\x -- namely components:)", count, size, name);
    if (routine.failed()) return;
    std::vector<int> list;
    const std::span<const char> own = own_allowed(allowed, v);
    for (std::size_t c = 0; c < own.size(); ++c) {
      if (own[c] == 'y') list.push_back(static_cast<int>(c) + 1);
    }
    // In lines of the program's list width (78), not of the line length (80): with the blank before it a
    // line of 80 would be broken again on the terminal of 79 columns.
    prcmp(0, list, static_cast<int>(list.size()), 0, kCompactListWidth, status);
  }
}

}  // namespace

void whichc(std::string_view from, std::span<const char> allowed, Status& status) {
  const Routine routine("WHICHC", status);
  // The numbers of the components of a variable that may be chosen in part are listed as they are found: a
  // lack of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] { list_choosable(from, allowed, routine); });
  routine.trace();
}

namespace {

// chfew: all components of one or a few variables named one by one. The names are texts of their own length,
// with no declared length that a name could exceed ("E 1 110").
bool name_few(const MenuChoice& choice, bool just_one, std::span<char> chosen, const Routine& routine) {
  Status& status = routine.status();
  int choosable = 0;
  std::vector<int> allowed_counts;
  for (int v = 1; v <= variable_count(); ++v) {
    allowed_counts.push_back(allowed_count(choice.allowed, v));
    choosable += allowed_counts.back() > 0 ? 1 : 0;
  }
  std::vector<int> counts(allowed_counts.size(), 0);
  int number = 1;
  if (!just_one) {
    routine.say(R"(\n  Type in the NUMBER of %t vector variables you\x\n   wish to be %t.)", choice.from,
                choice.to);
    if (routine.failed()) return false;
    // With no variable to choose from the range would be empty, which the reader of the number takes for a
    // fault of the program; one name is still asked for, and it is refused below as having no components that
    // may be chosen.
    number = qvbet(1, std::max(choosable, 1), status);
    if (routine.failed()) return false;
  }
  if (number > 1)
    routine.say(R"(\n  Type in the %i NAMES of the vectors you want\x\n   to be %t    (one per line).)",
                number, choice.to);
  const auto refuse = [&]() {
    if (!qvrec() && !routine.failed()) routine.fail("E - Error in non-recovery mode");
    return false;
  };
  for (int n = 1; n <= number; ++n) {
    const std::string_view which = number == 1 ? " " : n == 1 ? " first " : n == number ? " last " : " next ";
    routine.say(" Enter the NAME of the%svector to be %t.", which, choice.to);
    if (routine.failed()) return false;
    const std::string line = qvincs(status);
    if (routine.failed()) return false;
    std::string name = line.substr(0, std::min<std::size_t>(line.size(), 80));
    name.erase(0, std::min(name.find_first_not_of(" \t"), name.size()));
    name.erase(std::min(name.find_last_not_of(" \t") + 1, name.size()));
    const int v = find_condensed_variable(name, false);
    if (v == 0) {
      // As the marking of the components says it of a name that is no variable. The refusal is this routine's,
      // as for the two refusals below: each of them fails the naming of a few variables as a whole, outside
      // recovery mode with this routine's own error, where the marking would fail with its own.
      routine.say(" '%t' is not one of the variables.", name);
      return refuse();
    }
    const std::string own_name = condensed_variable_name(v).substr(0, 15);
    if (allowed_count(choice.allowed, v) == 0 && variable_size(v) > 0 &&
        !(choice.to == "shocked" && sh0x.none_exogenous_ok)) {
      // As the marking of the components refuses it; the refusal is this routine's.
      routine.say(R"(\n No components of '%t' are %t.)", own_name, choice.from);
      routine.say(" Hence none can be chosen to be %t.", choice.to);
      routine.say(" (No change made to components of '%t'.)", own_name);
      routine.say(R"(\n   No components of '%t' are %t.)", name, choice.to);
      return refuse();
    }
    const ComponentChoice marking{.variable = v,
                                  .all = true,
                                  .new_character = 'y',
                                  .mark = '*',
                                  .required_text = choice.from,
                                  .new_text = choice.to,
                                  .allowed = choice.allowed,
                                  .allowed_counts = allowed_counts,
                                  .status_list = chosen,
                                  .new_counts = counts,
                                  .may_ask_again = true};
    const ChoiceResult result = chai1v(marking, status);
    if (routine.failed()) return false;
    if (result.chosen == 0) {
      routine.say(R"(\n   No components of '%t' are %t.)", name, choice.to);
      return refuse();
    }
    if (result.already > 0) {
      routine.say(R"(\n   This is a repetition since vector '%t' has\n\x    already been chosen to be %t.)",
                  name, choice.to);
      return refuse();
    }
  }
  return !routine.failed();
}

bool chfew(const MenuChoice& choice, bool just_one, std::span<char> chosen, Status& status) {
  const Routine routine("CHFEW", status);
  // The counts of the variables' components are this routine's work: a lack of memory for them is its
  // allocation failure.
  bool done = false;
  with_work_arrays(routine, [&] { done = name_few(choice, just_one, chosen, routine); });
  return done && !routine.failed();
}

void show_menu(const MenuChoice& choice, bool lists, const Routine& routine) {
  routine.say(" Make ONE of the following choices:");
  if (qvfprt()) {
    if (lists)
      routine.say(R"(  L     LISTS of %s\x\n         components are to be %t.)", "variables, all or some of whose",
                  choice.to);
    for (const char letter : choice.letters) {
      switch (letter) {
        case 'a': routine.say(R"(  a     ALL components of ALL\b \x%t \n         variables to be %t.)", choice.from, choice.to); break;
        case 'm': routine.say(R"(  m     All %t MACRO\x\n           variables to be %t.)", choice.from, choice.to); break;
        case 'n': routine.say(R"(  n     NO %t\x\n           variables to be %t.)", choice.from, choice.to); break;
        case '1': routine.say(R"(  1     All components of ONE\b \x%t \n         variable to be %t.)", choice.from, choice.to); break;
        case 'f': routine.say(R"(  f     All components of a FEW\b \x%t \n         variables to be %t.)", choice.from, choice.to); break;
        case 's': routine.say(R"(  s     SOME components of SOME\b \x%t \n         variables to be %t.)", choice.from, choice.to); break;
        case 'w': routine.say("  w     WHICH are the %t variables.", choice.from); break;
        default: break;
      }
    }
    routine.say(lists ? " Enter your choice now. ('L' is the default.)" : " Enter your choice now.");
    return;
  }
  std::string line = "  ";
  if (lists) line += "L(ist - the default)  ";
  for (const char letter : choice.letters) {
    switch (letter) {
      case 'a': line += "A(ll) "; break;
      case 'm': line += "M(acros) "; break;
      case 'n': line += "N(one) "; break;
      case '1': line += "1(one) "; break;
      case 'f': line += "F(ew) "; break;
      case 's': line += "S(ome) "; break;
      case 'w': line += "W(hich) "; break;
      default: break;
    }
  }
  // The line is built in a template of 79 characters, for the callers' lines of 80; a menu too long for
  // either is the program's fault, told before anything of it is shown.
  constexpr int line_length = 80;
  constexpr int template_length = 79;
  incpar(std::ssize(line), line_length, "LLINEW in CHSS", routine.status());
  if (!routine.status().failed()) incpar(std::ssize(line), template_length, "LLTMPL in CHSS", routine.status());
  if (routine.failed()) return;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  routine.say("%t", line);
}

// The menu, shown again after "which", after a choice of none where one is needed, and after a choice that
// failed in recovery mode.
bool offer_menu(const MenuChoice& choice, bool verbose, bool lists, const std::string& answers,
                std::span<char> chosen, const Routine& routine) {
  Status& status = routine.status();
  while (true) {
    if (verbose)
      routine.say(R"(\n   CHOICE OF WHICH %t VARIABLES YOU WANT\x\n                TO BE %t.)", choice.from,
                  choice.to);
    char answer = choice.letters[0];
    if (choice.letters.size() > 1) {
      show_menu(choice, lists, routine);
      if (routine.failed()) return false;
      answer = ansck(answers, status);
      if (routine.failed()) return false;
      if (answer == ' ') answer = 'L';
    }
    if (answer == 'w') {
      whichc(choice.from, choice.allowed, status);
      routine.say(R"(\n You will now be asked again to choose the\x\n      %t variables.)", choice.to);
      if (routine.failed()) return false;
      continue;
    }
    // The choice is built in the chosen-status list over all components, and each variable's offset in it is
    // taken from the sizes of the variables before it, not stored in the result list's array: the list needs
    // no room for one offset per variable (MMLIST against the number of variables).
    std::fill(chosen.begin(), chosen.end(), 'n');
    bool done = true;
    if (answer == 'L') {
      done = chssl(choice, chosen, status);
    } else if (answer == 'a') {
      std::copy(choice.allowed.begin(), choice.allowed.end(), chosen.begin());
    } else if (answer == 'm') {
      bool any = false;
      for (int v = 1; v <= variable_count(); ++v) {
        if (variable_size(v) != 1 || allowed_count(choice.allowed, v) != 1) continue;
        chosen[static_cast<std::size_t>(components_before(v))] = 'y';
        any = true;
      }
      if (!any) {
        routine.say(R"(\n  None of the %t variables are macros.)", choice.from);
        done = false;
      }
    } else if (answer == '1' || answer == 'f') {
      done = chfew(choice, answer == '1', chosen, status);
    } else if (answer == 's') {
      done = chsome(choice.from, choice.to, 'y', 'n', chosen, status, choice.allowed, choice.arguments_known);
    }
    if (routine.failed()) return false;
    if (done) {
      const std::int64_t total = std::count(chosen.begin(), chosen.end(), 'y');
      if (verbose)
        routine.say(R"(\n  Total number (of components) chosen to\x\n   be %t is %i.)", choice.to, total);
      if (total == 0 && choice.letters.find('n') == std::string_view::npos) {
        routine.say("This is not a valid choice since there must be at least one.");
        routine.say("   Please choose again. ");
        if (routine.failed()) return false;
        continue;
      }
      routine.say(" ");
      return !routine.failed();
    }
    routine.say(R"(\n Please make your choice again.)");
    if (routine.failed()) return false;
    if (!qvrec()) {
      routine.fail("E-Unexpected input in non-recovery mode");
      return false;
    }
  }
}

}  // namespace

bool chss(const MenuChoice& choice, std::span<char> chosen, Status& status) {
  const Routine routine("CHSS", status);
  // No letters at all would leave the menu without a way of choosing and the answer without a letter to be:
  // the caller's fault, refused as an unknown letter is.
  if (choice.letters.empty() || choice.letters.find_first_not_of("amn1fsLw") != std::string_view::npos) {
    routine.internal_error("E--UNEXPECTED CHOICE IN GLOBANSCHOICE");
    return false;
  }
  const bool verbose = choice.letters.size() > 1 || choice.letters.find_first_of("1fs") != std::string_view::npos;
  const bool lists = choice.letters.find('L') != std::string_view::npos;
  // The answers are the letters in their order, and a blank (for L) when lists are offered.
  const std::string answers = concat(choice.letters, lists ? " " : "");
  constexpr int most_answers = 20;
  tstlei(std::ssize(answers), most_answers, "E 1 133", status);
  if (routine.failed()) return false;
  // The lines of the menu are built as they are shown: a lack of memory for them is this routine's allocation
  // failure.
  bool done = false;
  with_work_arrays(routine, [&] { done = offer_menu(choice, verbose, lists, answers, chosen, routine); });
  return done && !routine.failed();
}

}  // namespace yarv::closure_internal
