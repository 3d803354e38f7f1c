#include "closure/variable_lists.h"

#include <vector>

#include "closure/internal/component_choice.h"
#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/statement_scan.h"
#include "closure/pointer_lists.h"
#include "cmdfile/cmdfile.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace closure_internal;

int first_statement_with(std::string_view phrase) { return cmgnck(phrase); }

int phrase_words(std::string_view phrase) {
  int count = 0;
  for (auto word = qvgnwl(phrase, 1); word; word = qvgnwl(phrase, word->end + 1)) ++count;
  return count;
}

// The text of a description without the line breaks and other control characters of the Command file. The
// store holds such a statement as its words joined by single blanks, so none comes here today; were the line
// ends kept, as they are for a verbal description, each would become the blank between its words, since a
// description is one line of text on the SBT and Solution files. The blanks at either end are those that the
// store puts between the words "=", the description and ";", not the user's: a description is measured
// against its room without them.
std::string clean_description(std::string_view text) {
  std::string clean(stripped(text));
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return clean;
}

ListResult read_lists(const ListRequest& request, std::span<int> counts, int& entries, std::span<int> list,
                      std::span<char> chosen, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  ListResult result;
  const std::optional<BacksolvedVariables> backsolved =
      request.backsolved ? std::optional<BacksolvedVariables>(std::in_place) : std::nullopt;
  const int variables = variable_count();
  const bool subtotal = icceq2(request.keyword, "subtotal");
  const std::string_view new_text = subtotal ? "summed over" : request.keyword;
  const std::string_view ending = subtotal ? "=" : ";";
  const std::int64_t total = total_components();
  std::vector<char> allowed(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)), 'n');
  bool any = false;
  // The variables over given sets, or the macros, get all their allowed components as the command mode of the
  // component choice gives them.
  const auto choice_of_sets = [&]() {
    return ListChoice{.from = request.required_text,
                      .to = new_text,
                      .allowed = std::span<const char>(allowed).first(static_cast<std::size_t>(total)),
                      .allowed_counts = request.allowed_counts,
                      .arguments_known = true,
                      .status_list = chosen.first(static_cast<std::size_t>(total)),
                      .character = 'y',
                      .counts = counts.first(static_cast<std::size_t>(variables))};
  };
  while (true) {
    const int statement = first_statement_with(request.keyword);
    if (statement == 0) break;
    if (!any) {
      ssltc('y', 'n', request.allowed_counts, request.allowed_list, variable_sizes(), total, variables,
            allowed, 1, status);
      if (routine.failed()) return result;
      std::fill_n(chosen.begin(), total, 'n');
      std::fill_n(counts.begin(), variables, 0);
    }
    any = true;
    int position = 1;
    cmgnwc(statement, position, position, phrase_words(request.keyword) - 1, status);
    if (routine.failed()) return result;
    while (true) {
      if (at_end(statement, position) && !subtotal) break;
      const int word_position = first_character_from(statement, position);
      const std::string word = peek_word(statement, position, 0, status);
      if (routine.failed()) return result;
      if (word == ending) {
        cmgnwc(statement, position, position, 0, status);
        break;
      }
      if (word.front() == '%') {
        cmgnwc(statement, position, position, 0, status);
        const std::string command = lower_case(word.substr(1));
        if (command == "all") {
          std::copy_n(request.allowed_counts.begin(), variables, counts.begin());
          std::copy_n(allowed.begin(), total, chosen.begin());
        } else if (command == "none") {
          std::fill_n(counts.begin(), variables, 0);
          std::fill_n(chosen.begin(), total, 'n');
        } else if (command == "macro" || command == "scalar") {
          const int found = chsvs({}, choice_of_sets(), routine);
          if (routine.failed()) return result;
          if (found == 0) {
            mark_statement(statement, word_position, status);
            if (!routine.failed()) routine.fail("E-No macros chosen");
            return result;
          }
        } else {
          mark_statement(statement, word_position, status);
          routine.say(R"(\n Unknown \% command '%t',.)", word);
          if (!routine.failed()) routine.fail("E-Unknown % command");
          return result;
        }
        continue;
      }
      // The bracketed forms need the sets, subsets and argument sets of the variables. This program's model
      // description always holds them (they are read with the Auxiliary files before any Command-file list is
      // taken), so neither form is refused for want of them and "E-Set or variable info not available" is
      // never the outcome here.
      if (word.front() == '(') {
        // Every variable over exactly these sets, in this order, with all its allowed components.
        const std::string list_word = cmgnwc(statement, position, position, 0, status);
        if (routine.failed()) return result;
        const std::optional<std::vector<Argument>> sets =
            read_arguments(statement, list_word, position, routine, false);
        if (routine.failed() || !sets) return result;
        std::vector<int> set_numbers;
        for (const Argument& set : *sets) set_numbers.push_back(set.set);
        const int found = chsvs(set_numbers, choice_of_sets(), routine);
        if (routine.failed()) return result;
        if (found == 0) {
          mark_statement(statement, word_position, status);
          if (!routine.failed()) routine.fail("E-None chosen from set specification");
          return result;
        }
        continue;
      }
      const VariableItem item = read_variable_item(statement, position, true, routine);
      if (routine.failed()) return result;
      // The bracketed form fails the status on every refusal of its arguments or components, so a list that
      // comes back unfinished without an error is a fault of the program.
      if (item.by_arguments && item.next == 0) return routine.internal_error("E-CLCMPA error"), result;
      ComponentChoice choice{.variable = item.variable,
                             .all = item.all,
                             .components = item.components,
                             .new_character = 'y',
                             .mark = '?',
                             .required_text = request.required_text,
                             .new_text = new_text,
                             .allowed = allowed,
                             .allowed_character = 'y',
                             .allowed_counts = request.allowed_counts,
                             .status_list = chosen,
                             .new_counts = counts,
                             .statement = statement,
                             .position = item.next};
      const ChoiceResult chose = cai1v2(choice, status);
      if (routine.failed()) return result;
      if (!chose.done) return routine.internal_error("E-CHAI1V error"), result;
      if (chose.already > 0) {
        // The item named again is marked under its first character.
        mark_statement(statement, item.start, status);
        routine.say(R"(\n Some components of '%t' have been specified \xmore than once.)", item.name);
        if (!routine.failed()) {
          routine.fail(item.by_arguments ? "E-NOTNEW > 0 after CLCMPA called."
                                         : "E-NOTNEW > 0 after CHAI1V called.");
        }
        return result;
      }
      position = item.next;
    }
    if (!subtotal) continue;
    // The description runs from just after "=" to the closing ";".
    const std::string_view text = statement_text(statement);
    const std::size_t end = text.empty() ? 0 : text.size() - 1;
    const std::string description = clean_description(text.substr(
        std::min<std::size_t>(position - 1, end), end - std::min<std::size_t>(position - 1, end)));
    if (description.size() > request.description_capacity) {
      mark_statement(statement, first_character_from(statement, position), status);
      routine.say(R"(\n  (Subtotal descriptions cannot exceed %i characters.))",
                  static_cast<std::int64_t>(request.description_capacity));
      routine.say(R"(\n Subtotal description is too long.)");
      if (!routine.failed()) routine.fail("E-Subtotal too long");
      return result;
    }
    result.description = padded(description, request.description_capacity);
    routine.say(R"( (Subtotal description is\b '%s'.))", description);
    break;
  }
  if (!any) {
    switch (request.default_code) {
      case 'a': {
        std::copy_n(request.allowed_counts.begin(), variables, counts.begin());
        entries = pointer_list_offset(variables + 1, variable_sizes(), request.allowed_counts);
        std::copy_n(request.allowed_list.begin(), entries, list.begin());
        break;
      }
      case 'd':
        eqptr(variables, request.default_counts, request.default_entries, request.default_list, counts,
              entries, list);
        break;
      case 'n': zroptr(variables, counts, entries); break;
      case '?':
        routine.say(R"(\n The %t variables have not been specified.)", request.keyword);
        if (!routine.failed()) routine.fail("E-set not specified");
        return result;
      default: return routine.internal_error("E-Unexpected DEFLT"), result;
    }
  } else {
    ssctl('y', chosen, 1, variables, variable_sizes(), counts, list, request.list_name, entries, status);
    if (routine.failed()) return result;
  }
  for (int v = 0; v < variables; ++v) result.chosen += counts[v];
  routine.say(R"(\n  Total number (of components) chosen to\x\n   be %t is %i.\n)", new_text, result.chosen);
  routine.trace();
  return result;
}

}  // namespace

ListResult cmchss(const ListRequest& request, std::span<int> counts, int& entries, std::span<int> list,
                  std::span<char> chosen, Status& status) {
  const Routine routine("CMCHSS", status);
  ListResult result;
  // The status list of the components that may be chosen, one place for each component of the model, and the
  // lists of the components that the items name are this routine's work arrays, made as it reads: a lack of
  // memory for them is its own allocation failure. A caller names no capacity of its own for those lists: each
  // holds the components of one variable, and its capacity, MMCOMP, is the most components of any variable, so
  // only a list naming more components than its variable has can pass it, and that is refused as too many
  // components for the variable, with no capacity named.
  with_work_arrays(routine, [&] { result = read_lists(request, counts, entries, list, chosen, routine); });
  return result;
}

}  // namespace yarv
