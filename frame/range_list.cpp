#include "frame/allocation.h"
#include "frame/conversions.h"
#include "frame/messages.h"
#include "frame/routine.h"

namespace yarv {
namespace {

// Writes one line of the list, as a message of its own, to the list's unit (0: terminal output).
void write_list_line(const RangeList& list, std::string_view line, Status& status) {
  qvtog('u', list.unit, {"%t", R"(\x)", R"(\x)"}, {line}, status);
}

}  // namespace

void qvlspr(RangeList& list, int first, int last, bool final, Status& status) {
  const Routine routine("QVLSPR", status);
  // The range and the lines are texts made here: a lack of memory for them, or for the message of a line, is
  // this routine's own allocation failure.
  with_work_arrays(routine, [&] {
    std::string range = qvpitc(first, status);
    if (routine.failed()) return;
    if (first < last) range += concat("-", qvpitc(last, status));
    if (routine.failed()) return;
    if (std::ssize(list.line) + 1 + std::ssize(range) < list.width - 1) {
      list.line += concat(list.line.empty() ? " " : ", ", range);
    } else {
      write_list_line(list, concat(list.line, ","), status);
      if (routine.failed()) return;
      list.line = range;
    }
    if (final) {
      write_list_line(list, list.line, status);
      if (routine.failed()) return;
      list.line.clear();
    }
  });
  routine.trace();
}

void qvlstc(RangeList& list, bool more, int value, Status& status) {
  const Routine routine("QVLSTC", status);
  if (!more) {
    if (!list.run_open) return;
    qvlspr(list, list.run_start, list.run_end, true, status);
    if (routine.failed()) return;
    list.run_open = false;
    return;
  }
  if (!list.run_open) {
    list.run_open = true;
    list.run_start = list.run_end = value;
    list.line.clear();
    return;
  }
  if (value == std::int64_t{list.run_end} + 1) {
    list.run_end = value;
    return;
  }
  qvlspr(list, list.run_start, list.run_end, false, status);
  if (routine.failed()) return;
  list.run_start = list.run_end = value;
}

}  // namespace yarv
