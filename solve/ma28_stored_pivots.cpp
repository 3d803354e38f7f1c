// Whether a step with MA28 can refactorise with the pivots stored on the step solver's work file.
#include <string>

#include "files/files.h"
#include "frame/frame.h"
#include "solve/internal/step_lu28.h"

namespace yarv {

namespace {

bool read_stored_count(const Routine& routine, const Ma28StoredPivots& stored, std::span<int> idisp,
                       int& lunz, Status& status) {
  qvrew(stored.unit, status);
  if (routine.failed()) return true;
  posfil(stored.unit, stored.header, status);
  if (routine.failed()) return true;
  {
    InputRecord record(stored.unit);
    const std::string mark = record.text(4);
    if (record.failed(routine)) return true;
    tsteqc(mark, "MA28", "E 1 928", status);
    if (routine.failed()) return true;
  }
  {
    InputRecord record(stored.unit);
    record.text(4);
    idisp[0] = record.integer();
    if (record.failed(routine)) return true;
  }
  idisp[1] = rhmd1(stored.unit, true, status);
  if (routine.failed()) return true;
  lunz = idisp[1];
  routine.trace();
  return idisp[1] >= stored.licn_plus_1;
}

}  // namespace

bool zgsim4(const Ma28StoredPivots& stored, std::span<int> idisp, int& lunz, Status& status) {
  const Routine routine("ZGSIM4", status);
  if ((stored.kstepa == 1 && stored.kmstsl == 1) || !stored.reuse_pivots || !stored.fresh_cycle) return true;
  // The positioning, the records read and the check of the mark may take memory from the heap (the echo of
  // the header, the report of a failed check) and leave a refusal to their caller: it ends the probe as an
  // allocation failure of this routine, with its trace line. The answer is then "analyse afresh", but with
  // the status failed the step solver stops there, and no analysis follows.
  bool afresh = true;
  with_work_arrays(routine, [&] { afresh = read_stored_count(routine, stored, idisp, lunz, status); });
  return afresh || status.failed();
}

}  // namespace yarv
