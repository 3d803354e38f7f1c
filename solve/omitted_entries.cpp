// Leaving listed entries out of the left-hand side (a diagnostic).
#include "solve/internal/omitted_entries.h"

#include <algorithm>

#include "cmdfile/cmdfile.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/column_sort.h"

namespace yarv {
namespace {

constexpr int kDebugOmit = 39;
constexpr int kDebugAfterOmission = 20;

}  // namespace

void omit_entries_at(const std::vector<int>& positions, int& lhsnz, const Routine& routine) {
  // Taken from the heap: a lack of memory for it is the step's allocation failure.
  std::vector<bool> listed;
  if (!make_work_vector(routine, listed, std::int64_t{lhsnz} + 1, false)) return;
  for (const int position : positions) {
    // Mends unsafe input: a listed position outside the LHS would be marked outside the entries.
    if (position < 1 || position > lhsnz) {
      routine.say(" Position %i is not that of an LHS entry (LHSNZ=%i).", position, lhsnz);
      if (routine.failed()) return;
      return routine.fail("E-Omit position out of range");
    }
    listed[static_cast<std::size_t>(position)] = true;
  }
  int kept = 0;
  int omitted = 0;
  for (int k = 1; k <= lhsnz; ++k) {
    if (listed[static_cast<std::size_t>(k)]) {
      ++omitted;
      routine.say("Omitting entry number %i", k);
      continue;
    }
    ++kept;
    zgmnz::eqcoef(kept) = zgmnz::eqcoef(k);
    zgmnz::eqrow(kept) = zgmnz::eqrow(k);
    zgmnz::eqcol(kept) = zgmnz::eqcol(k);
  }
  lhsnz = kept;
  routine.say(R"(After omitting %i, LHSNZ=%i\x\n OmitPosArray values are:)", omitted, lhsnz);
  for (const int position : positions) routine.say(" %i", position);
  if (routine.failed()) return;
  mc20a(dqinc1::totrow, lhsnz, routine.status());  // the kept entries stay in column order; the pointers follow them
  if (routine.failed()) return;
  zgdebg::debg(kDebugAfterOmission) = true;
  routine.trace();
}

void omit_listed_entries(int& lhsnz, bool use48, const Routine& routine) {
  if (!zgdebg::debg(kDebugOmit) || !use48 || lhsnz != kOmissionLhsSize) return;
  Status& status = routine.status();
  routine.say("About to open Omit data");
  if (routine.failed()) return;
  const CommandFileRoot root = zgcmrt();
  if (!root.found) return routine.internal_error("E-CMRTOK is false.");
  const int unit = new_unit("OmitUnit", status);
  if (routine.failed()) return;
  if (!opseq2(unit, concat(root.root, ".omt"), "old", "formatted", 0, status)) {
    free_unit(unit, status);
    return routine.fail("E-OmitUnit not opened");
  }
  // The first line of the file gives the number of positions; it may be of any length, and it and the number
  // are taken from the heap: a lack of memory for them is the step's allocation failure, and the file is
  // closed as after a failed read.
  std::vector<int> count;
  int iostat = 0;
  with_work_arrays(routine, [&] { iostat = read_list(unit, 1, count); });
  if (routine.failed()) {
    close_and_free(unit, "keep", status);
    return;
  }
  std::vector<int> positions;
  // Mends unsafe input: a count read from the file sizes the list that is read next; no more positions
  // than entries can be omitted.
  if (iostat == 0 && (count[0] < 0 || count[0] > lhsnz)) {
    close_and_free(unit, "keep", status);
    routine.say(" The number of positions to omit, %i, is not between 0 and LHSNZ=%i.", count[0], lhsnz);
    if (routine.failed()) return;
    return routine.fail("E-Omit count out of range");
  }
  // The list grows on the heap as it is read: a lack of memory for it is the step's allocation failure, and
  // the file is closed as after a failed read.
  if (iostat == 0 && count[0] > 0) {
    with_work_arrays(routine, [&] { iostat = read_list(unit, count[0], positions); });
  }
  if (routine.failed()) {
    close_and_free(unit, "keep", status);
    return;
  }
  if (iostat != 0) {
    report_failed_read(unit, iostat, status);
    close_and_free(unit, "keep", status);
    return routine.fail_as_reported();
  }
  close_and_free(unit, "keep", status);
  if (routine.failed()) return;
  omit_entries_at(positions, lhsnz, routine);
}

}  // namespace yarv
