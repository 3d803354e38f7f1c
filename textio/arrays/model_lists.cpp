#include "textio/arrays/model_lists.h"

#include <algorithm>

#include "files/files.h"
#include "textio/internal/set_lookup.h"
#include "textio/internal/unwrapped_lines.h"

namespace yarv {
namespace {

// The text in double quotes, such that a "how much data" line can hold it and its reader gets it back: a "!"
// would begin a comment unless doubled, a '"' would end the text early, and a pair of quotes with nothing
// between them is refused, so an empty text is written as one blank.
std::string quoted_value(std::string_view text) {
  std::string result = "\"";
  for (const char character : text.empty() ? " " : text) {
    if (character == '!') result += '!';
    result += character == '"' ? '\'' : character;
  }
  return result + '"';
}

std::string name_with_size(const SetTablesView& tables, int set) {
  return concat(name_of_set(tables, set), "(", qvaitc(size_of_set(tables, set)), ")");
}

std::string mapping_comment(const SetMapping& mapping, int element, int value, const SetTablesView& tables) {
  const int codomain_size = size_of_set(tables, mapping.codomain);
  if (value < 1 || value > codomain_size) return "! %% Value not in the required range 1 to " + qvaitc(codomain_size);
  const auto from = stored_element_name(tables, mapping.domain, element);
  const auto to = stored_element_name(tables, mapping.codomain, value);
  const std::string source =
      !from ? concat("Element number ", qvaitc(element), " of set ", name_of_set(tables, mapping.domain))
      : to  ? std::string(*from)
            : padded(*from, 12);
  if (to) return concat("! ", source, " maps to ", *to);
  return concat("! ", source, " maps to element number ", qvaitc(value), " of set ",
                name_of_set(tables, mapping.codomain));
}

void check_images_have_names(const SetMapping& mapping, std::span<const int> values,
                             const SetTablesView& tables, const Routine& routine) {
  const int size = size_of_set(tables, mapping.codomain);
  const auto position = static_cast<std::size_t>(mapping.codomain - 1);
  // Elements are known when their names start at a position above 0; those names must also lie within the
  // table of element names, or the lines would read past it.
  if (position >= tables.elad.size() || tables.elad[position] < 1 ||
      (size > 0 && !stored_element_name(tables, mapping.codomain, size))) {
    return routine.internal_error("E-Unexpected CODESK for WRTP c");
  }
  // Each line of form 'c' starts with the name of its image: a value outside 1 to the codomain's size (a
  // mapping whose value from the data is 0, say) has none, and would take another set's name or one past the
  // table. The value is the data's fault, so it is named with its element and the run stops.
  const auto stray = std::find_if(values.begin(), values.end(), [&](int v) { return v < 1 || v > size; });
  if (stray == values.end()) return;
  routine.say(R"(\n \%\% Value %i of mapping '%t' for element number %i)", *stray, mapping.name,
              stray - values.begin() + 1);
  routine.say("    is not in the required range 1 to %i.", size);
  if (!routine.failed()) routine.fail("E-Mapping value out of range");
}

// Two descriptions of this block disagree on the variables it lists: one says those whose status is 'b' or
// 'c', the others those whose status is neither. We list the latter: the section "#VARIABLES" before it
// already lists the condensed ('c') and backsolved ('b') variables, and "#NCVARIABLES" adds the others.
bool is_listed(char vcstat) { return vcstat != 'b' && vcstat != 'c'; }

std::string variable_line(const VariableTablesView& variables, std::size_t v, bool with_components) {
  const char vcstat = variables.vcstat[v];
  return concat(edit_i(static_cast<int>(v) + 1, 5), " ", variables.vcnam[v], " ",
                edit_i(with_components ? variables.ncp[v] : -1, 10), " ", edit_i(variables.vcnind[v], 5), " ",
                std::string(1, vcstat == 'B' ? 's' : vcstat), variables.vclb[v]);
}

}  // namespace

void txwcar(int unit, std::span<const FixedText<12>> names, int first, int count, int length,
            const std::optional<HeaderAndLongName>& title, Status& status) {
  const Routine routine("TXWCAR", status);
  // The quoted texts and the lines are strings: a lack of memory for one is the writer's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    // The names are of 12 characters, so a length within them is within the longest line piece ("E 1 130").
    if (!check.at_most(1, length, "E 1 110") || !check.at_most(length, 12, "E 1 120") ||
        !check.at_most(1, first, "E 1 140") || !check.at_most(0, count, "E 1 150") ||
        !check.at_most(std::int64_t{first} + count - 1, std::ssize(names), "E 1 160")) {
      return;
    }
    if (title) {
      routine.say_to('u', unit, " %i strings length %i header %s  longname", count, length,
                     quoted_value(title->header));
      if (routine.failed()) return;
      // Written unwrapped: a long name cut in two would not read back.
      if (!write_unwrapped(unit, concat("  ", quoted_value(trimmed(title->long_name)), " ;"), routine))
        return;
    } else {
      routine.say_to('u', unit, " %i strings length %i ;", count, length);
    }
    for (const auto& name :
         names.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count))) {
      routine.say_to('u', unit, "%s", name.view().substr(0, static_cast<std::size_t>(length)));
    }
  });
  routine.trace();
}

std::string mapping_long_name(const SetMapping& mapping, const SetTablesView& tables) {
  return concat("Mapping ", trimmed(mapping.name), " from ", name_with_size(tables, mapping.domain), " to ",
                name_with_size(tables, mapping.codomain))
      .substr(0, 70);
}

void wrmptx(char form, int unit, const SetMapping& mapping, const SetTablesView& tables, Status& status) {
  const Routine routine("WRMPTX", status);
  // The long name, the comments and the lines are strings: a lack of memory for one is the writer's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    if (form != 'i' && form != 'c') return routine.internal_error("E-Unexpected WRTP");
    const int size = size_of_set(tables, mapping.domain);
    // One value per element of the domain: a domain larger than the mapping's values would read past them.
    if (size < 0 || size > std::ssize(mapping.values))
      return routine.internal_error("E-Index outside the array");
    const auto values = mapping.values.first(static_cast<std::size_t>(size));
    if (form == 'c') check_images_have_names(mapping, values, tables, routine);
    if (status.failed()) return;

    routine.say_to('u', unit, " %i %t longname", size, form == 'i' ? "integer" : "strings length 12");
    routine.say_to('u', unit, " %t ;", quoted_value(mapping_long_name(mapping, tables)));
    if (routine.failed()) return;
    int element = 0;
    for (const int value : values) {
      const std::string image = form == 'i'
                                    ? padded(qvpitc(value, status), 10)
                                    : padded(*stored_element_name(tables, mapping.codomain, value), 15);
      if (routine.failed()) return;
      // Written unwrapped: the second half of a wrapped line would not be part of its comment.
      if (!write_unwrapped(unit, image + mapping_comment(mapping, ++element, value, tables), routine)) return;
    }
  });
}

void vncsvi(std::string_view action, int unit, const VariableTablesView& variables, Status& status) {
  const Routine routine("VNCSVI", status);
  // The lines are strings: a lack of memory for one is the writer's own allocation failure, reported under
  // its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    if (action != "svi" && action != "min") return routine.internal_error("E-Unexpected ACTION");
    const auto vcstat = variables.vcstat.first(static_cast<std::size_t>(variables.numvc));
    if (!write_unwrapped(unit, "#NCVARIABLES", routine) ||
        !write_unwrapped(unit, edit_i(std::count_if(vcstat.begin(), vcstat.end(), is_listed), 5), routine)) {
      return;
    }
    std::span<const int> later_sets = variables.vcstn;
    for (std::size_t v = 0; v < vcstat.size(); ++v) {
      const auto sets = later_sets.first(static_cast<std::size_t>(variables.vcnind[v]));
      later_sets = later_sets.subspan(sets.size());
      if (!is_listed(vcstat[v])) continue;
      // The line is built as a string, which grows to what it holds, so no write into it can fail.
      routine.say_to('u', unit, "%t", variable_line(variables, v, action == "svi"));
      std::string line;
      for (const int set : sets) line += edit_i(set, 5);
      if (!sets.empty()) routine.say_to('u', unit, "%t", line);
    }
  });
  routine.trace();
}

}  // namespace yarv
