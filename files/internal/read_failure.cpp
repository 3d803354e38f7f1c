/*
 * Sorts a failed record read into lack of memory, end of file or read error, and writes the trace
 * lines of reader entries.
 */
#include "files/internal/read_failure.h"

namespace yarv {

bool failed_with_short_report(int unit, const InputRecord& record, const Routine& routine) {
  if (record.ok()) return false;
  if (record.status_value() == iostat::allocation_failed) {
    fail_allocation(routine);
  } else if (record.at_end()) {
    routine.say(R"(\n  **STOP since end of file reached during\x\n    a read statement from unit number %i.)",
                unit);
    // A status that has already failed by now is kept, not replaced by this one.
    if (!routine.failed()) routine.fail("E--END OF FILE DURING READ");
  } else {
    routine.say(R"(\n  **STOP since error during read from unit number %i.\x\n     (IOSTAT value is %i.))", unit,
                record.status_value());
    if (!routine.failed()) routine.fail("E--READ ERROR");
  }
  return true;
}

void trace_entry(std::string_view name, Status& status) {
  const Routine entry(name, status);
  // Running out of memory while tracing is reported under this entry's name.
  with_work_arrays(entry, [&] { entry.trace(); });
}

}  // namespace yarv
