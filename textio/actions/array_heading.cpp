#include "textio/actions/array_heading.h"

namespace yarv {

namespace {

void write_heading(int unit, const ArrayHeading& heading, const SetTablesView& tables,
                   const Routine& routine) {
  Status& status = routine.status();
  // The size text is made first, also for a coefficient without arguments (it is then "1", unused): qvcxsz
  // refuses a number of arguments outside 0 to 7 before that number picks the arguments' sets below.
  const std::string size = qvcxsz(heading.narg, heading.counts, status);
  if (routine.failed()) return;

  // The first line is a string that grows with the name and the element text, not a field of fixed width that
  // would cut them: a name and four arguments, the most a coefficient of this model has, take well under 128
  // characters, and a heading of more arguments is written whole.
  std::string title = concat(" ! Values of ", trimmed(heading.name));
  if (heading.narg > 0) {
    const auto narg = static_cast<std::size_t>(heading.narg);
    title += qvses2(std::span(heading.sets).first(narg), std::span(heading.elements).first(narg), tables,
                    heading.separator);
  }
  const std::string rule = " !" + std::string(title.size() - 2, '-');
  const bool size_on_own_line = heading.narg > 0 && title.size() + size.size() + 20 > 78;
  if (!size_on_own_line) title += heading.narg > 0 ? " - an array of size " + size : "  (a single number)";
  routine.say_to('u', unit, R"(\n !\n%t\n%t\n !)", title, rule);
  if (size_on_own_line) routine.say_to('u', unit, R"(%t\n !)", " ! This array is of size " + size);

  if (const std::string_view label = stripped(heading.label); !label.empty()) {
    const std::string line = label.size() <= 74 ? concat(" ! [", label, "]") : concat(" ! ", label).substr(0, 128);
    routine.say_to('u', unit, R"(%t\n !)", line);
  }
}

}  // namespace

void zghwct(int unit, const ArrayHeading& heading, const SetTablesView& tables, Status& status) {
  const Routine routine("ZGHWCT", status);
  // The lines are built as strings: a lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] { write_heading(unit, heading, tables, routine); });
  routine.trace();
}

}  // namespace yarv
