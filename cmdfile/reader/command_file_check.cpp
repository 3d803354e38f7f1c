#include "cmdfile/command_file.h"
#include "cmdfile/reader/input_names.h"
#include "cmdfile/reader/prototypes.h"
#include "cmdfile/reader/statement_reader.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"

namespace yarv {

void zgrcmf(bool count_only, Status& status) {
  const Routine routine("ZGRCMF", status);
  const bool ok = cmrdf(prototype_commands(), count_only, status);
  if (routine.failed() || count_only) return;
  // The lines are a vector that the loader grows, never an array that may be unallocated, so their release
  // has no failure to report.
  if (ok) return reset_values(qvcm::cmflines);

  // The lines and the LOG file's name are texts made on the heap as they are written: a lack of memory for
  // them is this routine's allocation failure, as it is the name finder's below.
  with_work_arrays(routine, [&] {
    routine.say(R"(\n There is at least one error in your Command file.)");
    // A run that named no LOG file still writes one here: the temporary LOG is settled only after this check,
    // so the LOG mode is "b" and the pointer below names the temporary LOG. We keep the pointer rather than
    // leave the user without one: a run that stops on an error keeps the temporary LOG, which then holds
    // these messages, and the closing lines name the same file.
    if (const ModeAndUnit log = qvlog(); log.mode != 'n' && !status.failed()) {
      // A LOG named on the command line gets the output of the temporary one at the stop, unless the stop
      // keeps it in the temporary one (then named as the LOG unit's file).
      if (pending_log_may_take_output()) {
        write_file_name_line(0, trimmed(qvbas1::logfil), "To see the error(s), look at the LOG file");
      } else {
        qviefn(0, log.unit, "To see the error(s), look at the LOG file", status);
      }
      routine.say(R"((Search for \%\% in this LOG file.))");
    }
    if (!routine.failed()) routine.fail("E-Error in command file input");
  });
  routine.trace();
}

void read_command_statements(Status& status) {
  zgrcmf(true, status);
  if (!status.failed()) qvcm::qvalcm("d", qvcm::ncm, qvcm::cmst(1), status);
  if (!status.failed()) zgrcmf(false, status);
  // The files that the stored statements name are noted now, before the run creates any file (input_names.h).
  if (!status.failed()) note_input_files(status);
  if (!status.failed()) note_output_files();
}

}  // namespace yarv
