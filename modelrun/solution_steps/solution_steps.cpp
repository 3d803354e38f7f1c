#include "modelrun/solution_steps/solution_steps.h"

#include <algorithm>
#include <string>

#include "files/files.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"
#include "modeldesc/modeldesc.h"

namespace yarv::solution_step {
namespace {

std::string quoted(std::string_view words, std::string_view name) { return concat(words, " \"", name, "\""); }

// ---- Backsolves -----------------------------------------------------------------------------------------------------

void compute_backsolve(const Backsolve& entry, PassContext& context, Status& status) {
  const std::string action = quoted("backsolve for variable", entry.variable);
  const std::string location = quoted(" using equation", entry.equation);
  StatementRun run({entry.routine, entry.statement, "bs", action, location}, context.axsun, status);
  if (!run.begin('y')) return;
  // The computation calls nothing that can fail: a zero denominator is only recorded, and `finish` reports it.
  entry.compute(run);
  run.finish();
}

void backsolve(const Backsolve& entry, PassContext& context, Status& status) {
  const Routine routine(entry.routine, status);
  // The texts of the context and of the problem reports are joined on the heap: memory refused for them ends
  // the backsolve as an allocation failure of this routine, reported with its trace, its records not consumed.
  with_work_arrays(routine, [&] { compute_backsolve(entry, context, status); });
}

// ---- Updates --------------------------------------------------------------------------------------------------------

std::string location_of(const UpdateStatement& statement) {
  return concat("at line ", qvaitc(statement.line), " in the ZUV file");
}

void compute_update(const Update& entry, PassContext& context, const Routine& routine) {
  Status& status = routine.status();
  const std::string action = quoted("update of coefficient", entry.coefficient);
  const std::string before = concat(" before calculating ", action);
  qvaprw(before, " ", status);
  if (routine.failed()) return;
  // One routine serves every updated coefficient, so its array and update array are looked up by number
  // here rather than passed in; a look-up that fails is the program's fault and ends the update.
  const ModelArray old = yarv_c3::ssctp(entry.csno, status);
  if (routine.failed()) return;
  const ModelArray changes = yarv_u2::ssutp(entry.csno, status);
  if (routine.failed()) return;
  // The update is applied element by element over the coefficient's extents: a missing array, or one of
  // other extents, is a fault of the program and would be read or written outside it.
  if (!old.allocated() || !changes.allocated() || old.extents != changes.extents) {
    return routine.internal_error("E-Update array not allocated as its coefficient");
  }
  // Every array is made with the final sizes of its sets, so the extents of the array are the sizes of the
  // coefficient's sets (1 for each dimension it lacks), the bounds over which its statements loop.
  const Dimensions7& extents = old.extents;
  if (entry.covers_part) {
    qvcvar(extents, changes.reals, 0.0f, kOnes7, extents, status);
    if (routine.failed()) return;
  }
  for (const UpdateStatement& statement : entry.statements) {
    const std::string location = location_of(statement);  // the run keeps a view of it
    StatementRun run({entry.routine, statement.statement, "ud", action, location}, context.axsun, status);
    if (!run.begin('y')) return;
    // One pass over the elements, first index innermost; but every access to a model array (and to a subset
    // map) tests its index against the extents, so the innermost loop holds those tests besides its own. We keep
    // them: an index out of range, which only a fault of the program or of the sets' sizes can bring, then stops
    // the run in order instead of reading or writing the memory of another array.
    statement.compute();
    run.finish();
    if (status.failed()) return;
  }

  std::int64_t count = 1;
  for (const int extent : extents) count *= std::max(extent, 0);
  qvrwk::qvarw(static_cast<int>(count), status);
  if (routine.failed()) return;
  const UpdateStep step{.dwkun = zgun1.dwkun,
                        .position = dqinc1::dwkpos(entry.csno),
                        .pass = zgpf1.kpass,
                        .steps = zgpf1.nsteps,
                        .method = dqinc1::method.view()};
  zguda(step, extents, extents, old.reals, changes.reals, qvrwk::rwork, true,
        static_cast<UpdateKind>(entry.kind), status);
  if (routine.failed()) return;
  qvrwk::qvdrw(status);
  if (routine.failed()) return;
  qvaprw2(true, context.axsun, entry.csno, concat(" while completing ", action), " ", status);
  routine.trace();
}

}  // namespace

void update_coefficient(const Update& entry, PassContext& context, Status& status) {
  const Routine routine(entry.routine, status);
  // One routine serves every updated coefficient, so the texts of its context and of its problem reports,
  // which name the coefficient and the statement's line, are made only when it runs: they are joined on the
  // heap, beside the work array. Memory refused for them ends the update as an allocation failure of this
  // routine, reported with its trace.
  with_work_arrays(routine, [&] { compute_update(entry, context, routine); });
}

namespace {

// The new values stand in the update array, which is what the write and the range check see. A failure
// clears the flag of the subinterval's results (RTSIOK).
void check_range(const Update& entry, PassContext& context, Status& status) {
  const ModelArray values = yarv_u2::ssutp(entry.csno, status);
  if (!status.failed()) zgpcuv(context, values.reals, context.range.in_range, status);
}

}  // namespace

void run_backsolves(std::string_view driver, std::span<const Backsolve> backsolves, PassContext& context,
                    Status& status) {
  const Routine routine(driver, status);
  // The echo of a backsolve makes its line on the heap: a lack of memory for it is the driver's failure,
  // reported under its name, and not an end of the run past its trace. A backsolve reports its own under its
  // name first.
  with_work_arrays(routine, [&] {
    for (const Backsolve& entry : backsolves) {
      if (dqinc1::echo1) {
        qvto2(" Backsolving for variable '%t'", " using equation '%t'", entry.variable, entry.equation, 0, 0,
              status);
      }
      if (routine.failed()) return;
      backsolve(entry, context, status);
      if (routine.failed()) return;
    }
  });
}

namespace {

void update_all(std::span<const Update> updates, PassContext& context, const Routine& routine) {
  Status& status = routine.status();
  // The update routines read the previous pass's values from the Data Work file, and the main program keeps
  // them there after the groups, at places that depend on the sizes of the sets: they are given out here, in
  // the first pass that updates, before any of them is read or kept.
  const auto placed = [](const Update& entry) { return dqinc1::dwkpos(entry.csno) > 0; };
  if (!std::ranges::all_of(updates, placed)) place_kept_values(routine);
  if (status.failed()) return;
  for (const Update& entry : updates) {
    if (dqinc1::echo1) {
      for (std::size_t k = 0; k < entry.statements.size() && !status.failed(); ++k) {
        qvto1(" Update of '%t'", entry.coefficient, 0, status);
      }
    }
    if (routine.failed()) return;
    update_coefficient(entry, context, status);
    if (routine.failed()) return;
    zgscrs(context, status);
    if (routine.failed()) return;
    if (!entry.range_check) continue;
    check_range(entry, context, status);
    // The flag that ends the group is the one the main program set true before group 29 and the check clears
    // when the subinterval is to be redone (`contsi`, the main program's CONTSI). A value out of range that does
    // not call for a redo clears only `in_range`, the results-acceptable flag (the main program's RTSIOK): the
    // remaining updates are still made, and the main program stops the run at the end of the step. The group's
    // own description ends it on RTSIOK, the main program's on CONTSI; we follow the main program, since only a
    // redo makes the later updates of the pass useless, and a run that is to stop still has the later
    // coefficients checked and their values out of range reported.
    if (routine.failed() || !context.range.contsi) return;
  }
}

}  // namespace

// The last-pass flag that the writes after the updates obey is `context.wtupd`: the main program works it out
// once, before group 29, from the pass, the complementarity run and the part of it completed, since it also
// chooses by the same test which version of the updated data files this pass writes. Both groups see one value.
// Two descriptions disagree on that test when a final approximate complementarity run keeps fixed step lengths
// (debug flag 182): the groups' own compares the part of the run completed after this step with 1.0, the main
// program's compares the pass with the number of passes. We follow the main program: with fixed steps the part
// completed is neither reset at the start of the run nor advanced after a step, so it cannot tell the last pass.
void run_updates(std::string_view driver, std::span<const Update> updates, PassContext& context, Status& status) {
  const Routine routine(driver, status);
  // The echo of an update makes its line on the heap: a lack of memory for it is the driver's failure, reported
  // under its name, and not an end of the run past its trace. The update, the write after it and the range
  // check report their own under their names first.
  with_work_arrays(routine, [&] { update_all(updates, context, routine); });
}

}  // namespace yarv::solution_step
