// The result of a subinterval, column by column: extrapolated from its calculations (or the one calculation's
// result), compounded into the column's cumulative result and passed on through the subtotal work files.
#include "frame/frame.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog8.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/extrapolation_report.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/subtotal_files.h"
#include "multistep/step_results.h"

namespace yarv {
namespace {

using namespace multistep;

// The accurate run of a simulation with complementarities whose subtotals the approximate run has compounded
// handles the total alone: ENSUN already holds this subinterval's subtotals, and the total follows them.
bool total_alone() {
  return cplog1.accurate_run && cplog8.subtotals_on_approximate_run && dqinc5::nsubto >= 1;
}

// The columns come subtotals first and the total last; the first of them starts both work files afresh.
bool first_column_of_pass(int column) { return column == (dqinc5::nsubto >= 1 && !total_alone() ? 2 : 1); }

// PNSUN holds the total's entry last: the base with which every column's percentage changes compound. It is
// loaded into PNDSOL here, before the first column, because nothing else leaves it there when the subtotal
// work files are used: the copy of ENSUN into PNSUN does not touch PNDSOL, and without the load every column
// would compound with a stale base.
void load_total_from_pnsun(const Routine& routine) {
  Status& status = routine.status();
  std::span<float> pndsol = dqinc5::pndsol.slice(1, dqinc5::mbncol);
  qvrew(zgun1.pnsun, status);
  for (int entry = 1; entry <= dqinc5::nsubto + 1 && !routine.failed(); ++entry) {
    const EntryKey key = read_entry_key(zgun1.pnsun, true, routine);
    if (routine.failed()) return;
    if (key.number != (entry <= dqinc5::nsubto ? entry : 0)) {
      return routine.internal_error("E-Unexepcted SubtNoRead (PNSUN)");
    }
    read_entry_values(zgun1.pnsun, pndsol, kPnsunCountFailure, routine);
  }
  qvrew(zgun1.pnsun, status);
}

// Passes over the subtotals' entries of PNSUN to the total's, when the total is the only column of the pass:
// its entry, read next, comes after theirs.
void skip_subtotals_on_pnsun(const Routine& routine) {
  std::vector<float> values;
  if (!make_work_vector(routine, values, dqinc5::mbncol)) return;
  for (int entry = 1; entry <= dqinc5::nsubto && !routine.failed(); ++entry) {
    const EntryKey key = read_entry_key(zgun1.pnsun, true, routine);
    if (routine.failed()) return;
    if (key.number != entry) return routine.internal_error("E-Unexepcted SubtNoRead (PNSUN)");
    read_entry_values(zgun1.pnsun, values, kPnsunCountFailure, routine);
  }
}

void read_previous_from_pnsun(int column, const Routine& routine) {
  Status& status = routine.status();
  const EntryKey key = read_entry_key(zgun1.pnsun, true, routine);
  if (routine.failed()) return;
  if (key.number != entry_number(column)) return routine.internal_error("E-Unexepcted SubtNoRead (PNSUN)");
  if (key.subinterval != zgpf1.ksint - 1) return routine.internal_error("E-Unexpected SubIntRead (PNSUN)");
  read_entry_values(zgun1.pnsun, dqinc5::endsol.slice(1, dqinc5::mbncol), kPnsunCountFailure, routine);
  if (status.failed()) routine.trace();
}

}  // namespace

namespace {

// Mode 0: a column of the extra pass of a subinterval. Mode 1 (`subtotals_only`): a subtotal column after the
// approximate run of a simulation with complementarities, whose one calculation gives the subtotal.
void extrapolate_column(int column, bool subtotals_only, const Routine& routine) {
  Status& status = routine.status();
  const int nmstsl = subtotals_only ? 1 : zgpf1.nmstsl;
  const int tbcol = dqinc5::tbcol;
  // The column indexes MSTSOL and the entries of the subtotal work files. The main program passes 1 to
  // NSUBTO+1, and only subtotal columns in mode 1: another column is a fault of the program. One outside them
  // would read past the results; the total in mode 1 would have to be extrapolated from the approximate run's
  // one calculation, which cannot be.
  if (column < 1 || column > dqinc5::nsubto + 1 || column > dqinc5::mmsbt + 1 || (subtotals_only && column < 2)) {
    return routine.internal_error("E-Unexpected results column");
  }
  // The results vectors are allocated TBCOL+1 long: a shorter length is a fault of the program, and the
  // TBCOL results would be read past it.
  if (dqinc5::mbncol < tbcol + 1) return routine.internal_error("E-MBNCOL problem");
  const bool pnsun = zglg1.pns_open;
  const bool ensun = zglg1.ens_open;
  if (first_column_of_pass(column)) {
    if (pnsun) load_total_from_pnsun(routine);
    if (pnsun && total_alone()) skip_subtotals_on_pnsun(routine);
    if (ensun && !total_alone()) qvrew(zgun1.ensun, status);
    if (routine.failed()) return;
  }

  // The subinterval's result of the column. A single calculation's running result is compounded like an
  // extrapolated one instead of being taken as the cumulative result: that running result starts afresh at the
  // first pass of every subinterval, so taken alone it would drop the earlier subintervals of the simulation (in
  // the first subinterval the combination copies it, which is the same).
  std::vector<float> work;
  if (!make_work_vector(routine, work, dqinc5::mbncol)) return;
  if (nmstsl == 1) {
    for (int i = 1; i <= tbcol; ++i) work[static_cast<std::size_t>(i - 1)] = dqinc5::mstsol(i, column, 1);
  } else {
    zgrext(column, work, status);
    if (routine.failed()) return;
  }

  // Compounded with the column's cumulative result before the subinterval.
  if (pnsun) {
    read_previous_from_pnsun(column, routine);
  } else {
    std::copy_n(dqinc5::endsol.begin(), tbcol, dqinc5::pndsol.begin());
  }
  if (routine.failed()) return;
  zgcbs2(zgpf1.ksint, work, dqinc5::endsol.slice(1, dqinc5::mbncol), dqinc5::pndsol.slice(1, dqinc5::mbncol),
         status);
  if (routine.failed()) return;

  if (nmstsl >= 2) {
    // The arrays of the list are taken by its reader, after these two checks: a fault of the program is named
    // before any want of memory for the list.
    if (!zgmemwf::iscndwkfil) return routine.internal_error("E-Expect ISCNDWKFIL to be true");
    if (!zgmemwf::slxoncndwk) return routine.internal_error("E-Expect SLXONCNDWK to be true");
    // The list has the room of TSXLST entries (at least one).
    const PointerList xac = read_cnd_list("SLXR", dqinc5::tsxlst, "E-FoudnTSXLSTValue problem", routine,
                                          std::max(dqinc5::tsxlst, 1));
    if (routine.failed()) return;
    zgexsl(column, work, xac, status);
    if (routine.failed()) return;
    zglg1.xac_complete = zglg1.xac_open;
  }
  if (subtotals_only) {
    for (int i = 1; i <= tbcol; ++i) dqinc5::mstsol(i, column, 1) = dqinc5::endsol(i);
    if (!ensun) return routine.internal_error("E-Expect ENSOP true");
  }

  // No record length is looked up for this: the writer of the entry cuts its records by the run's own limit.
  if (ensun) {
    write_entry(zgun1.ensun, entry_number(column), std::nullopt, dqinc5::endsol.slice(1, dqinc5::mbncol), routine);
    routine.trace();
  }
}

}  // namespace

// The calculations' results, the cumulative results, the counts, the tables, the switches and the units of
// the work files are reached in the modules and blocks where the main program keeps them, so only the column
// is passed (the pass and the set-up are not needed). The subtotals-only mode has an entry of its own,
// zgpext_subtotals, in place of a mode flag.
void zgpext(int column, const PassContext&, const SimulationSetup&, Status& status) {
  const Routine routine("ZGPEXT", status);
  // The main program hands over the columns of every pass that follows the calculations; they are combined
  // only in the pass that extrapolates them or that follows a single calculation.
  if (!dqinc1::isextp && !(zgpf1.nmstsl == 1 && zgpf1.kmstsl == 2)) return;
  // The opening of the CND Work file and the messages of the column make texts on the heap: memory refused
  // for them ends the column as this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { extrapolate_column(column, false, routine); });
}

void zgpext_subtotals(int column, Status& status) {
  const Routine routine("ZGPEXT", status);
  // The main program makes this test before its loop over the subtotal columns; the entry makes it too, so
  // that no caller can compound the subtotals of a subinterval that is being extrapolated as if one
  // approximate calculation gave them. Like the main program's, it finds a fault of the program.
  // Its report, like the work of the column, is made on the heap, so the test is made within the guard of the
  // routine's memory.
  with_work_arrays(routine, [&] {
    if (dqinc1::isextp) return routine.internal_error("E-Do not expect ISEXPT to be true");
    extrapolate_column(column, true, routine);
  });
}

}  // namespace yarv
