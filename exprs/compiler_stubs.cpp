#include "exprs/compiler_stubs.h"

#include <new>

namespace yarv {

// The message and the lines of the internal-error notice are made on the heap: a lack of memory for them is
// this routine's allocation failure, reported with its trace line (and then the stub's), not an exception
// that leaves past both.
void qvncal(std::string_view routine_name, Status& status) {
  const Routine routine("QVNCAL", status);
  with_work_arrays(routine, [&] {
    qvto1(R"(\n Subroutine '%t' should not be called in this setting.)", routine_name, 0, status);
  });
  if (routine.failed()) return;
  status = "E-Routine should not be called";
  try {
    qvpger(0);
  } catch (const std::bad_alloc&) {
    // As in Routine::internal_error: the notice has set the internal-error flag before the refusal, so the
    // run still ends with exit code 4, and the refusal is reported as the lack of memory that it is.
    status.clear();
    return fail_allocation(routine);
  }
  routine.fail_as_reported();
}

void zbttk9(Status& status) {
  qvncal("ZBTTK9", status);
  peret("ZBTTK9");
}

}  // namespace yarv
