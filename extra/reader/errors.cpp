// Reports of errors in the extra statement being checked, and the saved reading position.
#include "cmdfile/cmdfile.h"
#include "extra/internal/reader.h"

namespace yarv {
namespace {

// The reports keep no count of the errors they report: what the driver reads of them is the two flags, to stop
// the run after the last extra statement, and no message gives a number of errors.
void mark_faulty() {
  zbsdec::qvok = false;
  pflgl.allok = false;
}

}  // namespace

void start_reading(int statement, int skip) {
  zbsdec::statement = statement;
  zbsdec::last = qvcm::cmen(statement);
  zbsdec::rdcpos = statement_start(statement) + skip - 1;
  zbsdec::stok = 0;
  zbsdec::reported_reads.clear();
}

// Both reports take no Command-file switch: this program reads extra statements from the Command file only,
// so they always go through cmsep, and the model compiler's own reporters (zbsse, zbsme) are never called
// from here.
void zbsse2(int position, Status& status) {
  const Routine routine("ZBSSE2", status);
  cmsep("sy", zbsdec::statement, position, status);
  mark_faulty();
  routine.trace();
}

void zbsme2(int position, Status& status) {
  const Routine routine("ZBSME2", status);
  if (!pflgl.semchk) return internal_error_both(routine, "E-Cannot be semantic error if SEMCHK is FALSE");
  cmsep("sm", zbsdec::statement, position, status);
  mark_faulty();
  routine.trace();
}

}  // namespace yarv
