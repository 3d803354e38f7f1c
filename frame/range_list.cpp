#include "frame/conversions.h"
#include "frame/messages.h"
#include "frame/routine.h"

namespace yarv {

void qvlspr(RangeList& list, int first, int last, bool final, Status& status) {
  const Routine routine("QVLSPR", status);
  std::string range = qvpitc(first, status);
  if (routine.failed()) return;
  if (first < last) range += concat("-", qvpitc(last, status));
  if (routine.failed()) return;
  if (std::ssize(list.line) + 1 + std::ssize(range) < list.width - 1) {
    list.line += concat(list.line.empty() ? " " : ", ", range);
  } else {
    routine.say_to('u', list.unit, "%t", concat(list.line, ","));
    list.line = range;
  }
  if (final) {
    routine.say_to('u', list.unit, "%t", list.line);
    list.line.clear();
  }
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
