// The copy of the cumulative results of every column that a subinterval starts from.
#include <algorithm>
#include <span>

#include "frame/common/cplog4.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/subtotal_files.h"
#include "multistep/step_results.h"

namespace yarv {
namespace {

// Copies every entry of ENSUN to PNSUN, marked with the subinterval whose end it holds. The values of the last
// entry, the total's, are also left in `total` when it is given.
void copy_cumulative_results(int subinterval, std::span<float> total, const Routine& routine) {
  using namespace multistep;
  Status& status = routine.status();
  const int entries = dqinc5::nsubto + 1;
  std::vector<float> values;
  if (!make_work_vector(routine, values, dqinc5::mbncol, 0.0f)) return;
  const auto number_of = [&](int entry) { return entry <= dqinc5::nsubto ? entry : 0; };
  qvrew(zgun1.pnsun, status);
  qvrew(zgun1.ensun, status);
  if (routine.failed()) return;
  for (int entry = 1; entry <= entries; ++entry) {
    const EntryKey key = read_entry_key(zgun1.ensun, false, routine);
    if (routine.failed()) return;
    if (key.number != number_of(entry)) return routine.internal_error("E-Unexepcted SubtNoRead (ENSUN)");
    read_entry_values(zgun1.ensun, values, kEnsunCountFailure, routine);
    if (status.failed()) return;
    write_entry(zgun1.pnsun, key.number, subinterval, values, routine);
    if (routine.failed()) return;
  }
  if (!total.empty()) std::copy_n(values.begin(), dqinc5::tbcol, total.begin());
}

}  // namespace

// After automatic accuracy has accepted a subinterval: its end becomes the restart point whatever the switch
// of cplog4, for with that switch on zgceps itself copies nothing. Two descriptions of the copy disagree
// here: one has it never started afresh and copying nothing under automatic accuracy, the other has the
// acceptance call it for the accepted subinterval. We follow the second: the next subinterval, and every redo
// of it, must start from the end of the accepted one, so its entries are marked with that subinterval (KSINT,
// where the copy before a subinterval's extrapolation marks KSINT - 1). The total's end is also left in PNDSOL,
// as the acceptance does without these files: PNDSOL is the restart point to which a rejected attempt rolls the
// cumulative solution back, and an attempt given up before its extrapolation, which alone loads PNDSOL afresh
// from PNSUN, would otherwise roll it back to the start of the accepted subinterval.
void keep_restart_point(Status& status) {
  const Routine routine("ZGCEPS", status);
  with_work_arrays(routine, [&] {
    if (!zglg1.ens_open || !zglg1.pns_open) return routine.fail("E - ENSUN,PNSUN not open");
    copy_cumulative_results(zgpf1.ksint, dqinc5::pndsol.slice(1, dqinc5::tbcol), routine);
  });
}

namespace {

void copy_before_extrapolation(const Routine& routine) {
  using namespace multistep;
  Status& status = routine.status();
  if (!zglg1.ens_open || !zglg1.pns_open) return routine.fail("E - ENSUN,PNSUN not open");
  // No record length is looked up here: the writer and the reader of the entries split and join their values by
  // the run's own record limit. The values pass through a vector of this routine's own, not a caller's: nothing
  // reads them after the copy, for the extrapolation that follows reads both the previous results of each column
  // and the total's base back from PNSUN.
  if (zgpf1.ksint == 1) {
    const int entries = dqinc5::nsubto + 1;
    std::vector<float> values;
    if (!make_work_vector(routine, values, dqinc5::mbncol, 0.0f)) return;
    const auto number_of = [&](int entry) { return entry <= dqinc5::nsubto ? entry : 0; };
    qvrew(zgun1.pnsun, status);
    for (int entry = 1; entry <= entries && !status.failed(); ++entry) {
      write_entry(zgun1.pnsun, number_of(entry), 0, values, routine);
    }
    routine.trace();
    return;
  }
  // A subinterval that automatic accuracy redoes starts again from what PNSUN holds: the acceptance of the
  // subinterval before kept it there (keep_restart_point).
  if (cplog4.automatic_accuracy) return;
  copy_cumulative_results(zgpf1.ksint - 1, {}, routine);
}

}  // namespace

// The reports of a fault in the files and their lines are made on the heap: a lack of memory for any of them
// is the copy's own allocation failure, with its trace line, not an end of the run past them.
void zgceps(Status& status) {
  const Routine routine("ZGCEPS", status);
  with_work_arrays(routine, [&] { copy_before_extrapolation(routine); });
}

}  // namespace yarv
