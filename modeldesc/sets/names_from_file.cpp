// Element names that come from a data file, and the rules they must follow.
#include <algorithm>
#include <vector>

#include "manref/manref.h"
#include "modeldesc/internal/set_statement.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

// Explains the first rule of the model language that the name breaks; false when it breaks none.
bool explain_illegal_name(const Routine& routine, int number, std::string_view name) {
  const std::string_view allowed = R"(\n  Normally characters must be letters, digits, "_" or "@".)";
  const auto illegal =
      std::ranges::find_if(name, [](char c) { return !qvislt(c) && !qvisdg(c) && c != '_' && c != '@'; });
  if (!qvislt(name[0])) {
    routine.say(R"(\n Element number %i "%t" does not begin with a letter.\n  This is normally not allowed.)",
                number, name);
  } else if (name.find(' ') != std::string_view::npos) {
    routine.say(concat(R"(\n Element number %i "%t" has a space in its name.)", allowed), number, name);
  } else if (illegal != name.end()) {
    routine.say(concat(R"(\n Element number %i "%t" contains character "%t".)", allowed), number, name,
                *illegal);
  } else {
    return false;
  }
  return true;
}

void check_name(const Routine& routine, int number, const ElementName& name, bool strict) {
  if (name.blank()) {
    routine.say(R"(\n  Element name number %i is all blanks.\n  This is not allowed.)", number);
    if (routine.failed()) return;
    return routine.fail("E-One name blank");
  }
  if (!strict || !explain_illegal_name(routine, number, name.trimmed())) return;
  routine.say(
      R"(\n If you wish to use this element name, add the statement\n   "set elements read style = flexible ;" \n%s)",
      " to your Command file.");
  if (!routine.status().failed())
    qvmanref::manreftt("qvd2.4.6.9", "[See section 4.6.9 of QVD-2.]", routine.status());
  if (!routine.failed()) routine.fail("E-Illegal element name (Zuvel style)");
}

void check_distinct(const Routine& routine, std::span<const ElementName> names) {
  // The list of the names is the statement's own: without memory for it, the statement fails as it fails
  // for any other lack of memory, with its trace.
  std::vector<std::string_view> views;
  if (!make_work_vector(routine, views, std::ssize(names))) return;
  std::ranges::transform(names, views.begin(), [](const ElementName& name) { return name.view(); });
  const std::optional<Duplicate> duplicate = qvcda("first", views, true, routine.status());
  if (routine.failed() || !duplicate) return;
  routine.say(R"(\n  Element numbers %i and %i are the same '%t' %s.\n  This is not allowed.)",
              duplicate->first_position, duplicate->duplicate_position,
              views[static_cast<std::size_t>(duplicate->first_position - 1)], "(ignoring case)");
  if (!routine.failed()) routine.fail("E-Duplicate names");
}

}  // namespace

bool read_names(const SetBuild& set) {
  const Routine& routine = set.routine;
  Status& status = routine.status();
  const std::span<ElementName> names = names_of(set.record.setno);
  // The number of names is compared before they are read into the set's block, so that a header with more
  // names than the block cannot write over the names of the next set. Such a header is read aside first, so
  // that one of another type, and the echo of the read, are told by the reader as for any other header.
  if (std::ssize(names) != set.names_on_file) {
    get_strings(set.context.files.rdun, set.record.elhd, status);
    if (routine.failed()) return false;
    routine.say(R"(\n  At header '%s' expected %i names but found %i.)", set.record.elhd, std::ssize(names),
                set.names_on_file);
    if (!routine.failed()) routine.fail("E-Unexpected number of names");
    return false;
  }
  std::ranges::fill(names, ElementName{});
  // The block of an empty set may start just past the end of STEL; no name is read into it.
  const int count = getcvn(set.context.files.rdun, set.record.elhd, dqinc3::stel,
                           std::min(dqinc5::elad(set.record.setno), dqinc3::mmel), status)
                        .count;
  if (!status.failed()) tsteqi(count, set.names_on_file, "E 1 642", status);
  if (routine.failed()) return false;

  int number = 0;
  for (const ElementName& name : names) {
    check_name(routine, ++number, name, set.context.serzuv);
    if (status.failed()) return false;
  }
  check_distinct(routine, names);
  return !status.failed();
}

}  // namespace yarv
