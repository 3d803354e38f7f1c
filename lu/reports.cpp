/*
 * Writes a two-part explanation and then a manual reference, stopping as soon as the routine's
 * status shows a failure.
 */
#include "lu/reports.h"

#include "frame/frame.h"

namespace yarv::lu {

void report_needed_size_overflow(const Routine& routine) {
  Status& status = routine.status();
  qvto1(R"(\n It seems that there has been integer overflow when \n%t)",
        "  calculating minimum size of MMNZ for LU decomposition.", 0, status);
  if (status.failed()) return;
  qvto1(R"( Sorry, that means that you cannot access enough memory\n%t)", "  to complete the LU decomposition.", 0,
        status);
  if (status.failed()) return;
  // The status is not tested after this last step, so the caller must check it before going on.
  print_manual_reference("qvd9.4.1.1", "[See section 4.1.1 of QVD-9.]", status);
}

}  // namespace yarv::lu
