// The column statuses of a pass (endogenous, exogenous, shocked) and the shocks of its columns.
#include <algorithm>
#include <vector>

#include "files/files.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/pass_columns.h"
#include "solve/internal/pass_shocks.h"
#include "solve/solve.h"

namespace yarv {
namespace {

constexpr int kTotal = 1;  // the column set of the simulation; subtotal t has 1 + t

std::span<const int> per_variable(const Array<int>& counts) { return counts.slice(1, dqinc1::numcvc); }

// The two switches that the main program would hand over in its call for a step whose shocks are needed now,
// taken from where it keeps them: the right-hand side formed while the equations run (fmrhsc), and the first
// step of a redone subinterval that reuses the factors of the attempt before. The call for the column statuses
// alone is the same call with both off; without either the step solver works the shocks out later.
bool shocks_needed(const StepState& step) { return dqinc1::fmrhsc || step.reuse_first_step; }

// A step whose kind was never set (the blank of a fresh step state) is a usual step.
char step_kind(const StepState& step) { return step.newton.mode == ' ' ? 'u' : step.newton.mode; }

// Sets every column of the set to 'n', then the exogenous ones to 'x', as the closure's ssltc sets a status
// list from a pointer list; that routine belongs to a layer above the solver, so the walk is made here. Its
// one check, of the columns against the room of the status column, is the check "E 1 123" that zgprs has
// made, and the exogenous list is the closure's own, whose components lie within their variables.
void mark_exogenous(int set) {
  for (int j = 1; j <= dqinc1::totcol; ++j) dqinc5::shenv(j, set) = 'n';
  walk_listed(per_variable(dqinc1::excmp), dqinc5::exlst, [&](int column, int) { dqinc5::shenv(column, set) = 'x'; });
}

// The shocks of the pass for the step kind, from the total shocks on the SWK file, which are read whatever
// the kind.
void shocks_of_kind(const Routine& routine, char kind, const ShockPartition& partition, bool newton_too) {
  read_total_shocks(routine);
  if (routine.failed()) return;
  if (kind == 'u' || kind == 'c') {
    zgpshk(partition, routine.status());
    if (routine.failed()) return;
    if (kind == 'c' && newton_too) zgnwsh("add", routine.status());
  } else if (kind == 'n' && newton_too) {
    zgnwsh("only", routine.status());
  }
  routine.trace();
}

// One record of a subtotal's definition: a tag and the integer, or (without one) a tag and the description,
// which is passed over in place: nothing in the pass uses it, and the writer of the Solution file reads each
// subtotal's description from this file itself.
bool read_subtotal_header(const Routine& routine, int unit, int* integer) {
  InputRecord record(unit);
  record.skip(4);
  if (integer != nullptr) {
    *integer = record.integer();
  } else {
    record.skip(77);
  }
  return !record.failed(routine);
}

void mark_subtotals(const Routine& routine) {
  const Checker check(routine);
  const int unit = zgun1.sbtun;
  qvrew(unit, routine.status());
  if (routine.failed()) return;
  for (int t = 1; t <= dqinc5::nsubto; ++t) {
    int number = 0;
    if (!read_subtotal_header(routine, unit, &number)) return;
    if (!check.equal(number, t, "E 2 310")) return;
    if (!read_subtotal_header(routine, unit, nullptr)) return;
    if (!read_subtotal_header(routine, unit, &dqinc5::tsubli)) return;
    // The counts come from a file: those that do not fit the lists and the variables are refused before
    // anything is read or marked with them.
    if (dqinc5::tsubli < 0 || dqinc5::tsubli > dqinc5::mmlist) {
      return routine.fail("E-Subtotal list longer than its room on the SBT file");
    }
    const int counts = rd1i1b(unit, dqinc1::sbcomp, 1, routine.status());
    if (routine.failed()) return;
    if (!check.equal(counts, dqinc1::numcvc, "E 2 460")) return;
    const int listed = rd1i1b(unit, dqinc5::sblist, 1, routine.status());
    if (routine.failed()) return;
    if (!check.equal(listed, dqinc5::tsubli, "E 2 470")) return;
    for (int v = 1; v <= dqinc1::numcvc; ++v) {
      // The counts come from the file, one per condensed variable: one below 0 or beyond the variable's
      // components is no count of a sound file, and the subtotal list would be read outside the variable.
      if (dqinc1::sbcomp(v) < 0 || dqinc1::sbcomp(v) > dqinc1::cvcncp(v)) {
        return routine.fail("E-Subtotal counts do not fit the variables");
      }
    }
    const int columns = walk_listed(per_variable(dqinc1::sbcomp), dqinc5::sblist,
                                    [&](int column, int) { dqinc5::shenv(column, kTotal + t) = 's'; });
    if (!check.equal(columns, dqinc1::totcol, "E 1 345")) return;
  }
}

void mark_submatrices_to_compute() {
  int condensed = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    bool wanted = false;
    if (dqinc1::vcstat(v) == 'c') {
      ++condensed;
      wanted = dqinc1::endcmp(condensed) > 0 || dqinc1::shcomp(condensed) > 0;
    }
    dqinc1::smnd(v) = wanted ? 'y' : 'n';
  }
}

}  // namespace

// Word 1 of zgpf1 is 0 only before the first subinterval has begun; a pass made then is taken as one of the
// first subinterval, here and when the submatrices to compute are chosen.
ShockPartition partition_of(const PassContext& context, const StepState& step, int calculation, int steps) {
  return {.step = zgpf1.kpass,
          .pass = context.kpass,
          .steps = steps,
          .subinterval = std::max(zgpf1.ksint, 1),
          .subintervals = zgpf1.nsubint,
          .calculation = calculation,
          .automatic_accuracy = zgrcw1.automatic_accuracy,
          .done = step.fractions.done,
          .length = step.fractions.length};
}

void zgprs(const PassContext& context, const StepState& step, Status& status) {
  const Routine routine("ZGPRS", status);
  // The echo setting comes back at the normal end; after an error the echo stays off.
  const QuietHeaders quiet(status);
  const Checker check(routine);
  if (!check.at_most(dqinc1::totcol, dqinc5::mmncol, "E 1 123")) return;
  if (!check.at_most(dqinc1::totrow, dqinc5::mmnrow, "E 1 134")) return;

  // ---- exogenous columns, for the simulation and each subtotal ----
  for (int set = kTotal; set <= kTotal + dqinc5::nsubto; ++set) mark_exogenous(set);

  // ---- the shocks of this pass ----
  const bool needed = shocks_needed(step);
  const bool first_step = context.kpass == 1 && zgpf1.kmstsl == 1;
  const char kind = step_kind(step);
  if (needed) {
    for (int j = 1; j <= dqinc1::totcol; ++j) {
      dqinc5::xshock(j) = 0.0f;
      if (first_step) dqinc5::xshoc2(j) = dqinc5::xshoc3(j) = 0.0f;
    }
    shocks_of_kind(routine, kind, partition_of(context, step, zgpf1.kmstsl, zgpf1.nsteps), true);
    if (status.failed()) return;
  }
  const int columns = walk_listed(per_variable(dqinc1::shcomp), dqinc5::shlst, [&](int column, int k) {
    dqinc5::shenv(column, kTotal) = 's';
    if (needed) dqinc5::xshock(column) = dqinc5::shock(k);
  });
  if (!check.equal(columns, dqinc1::totcol, "E 1 345")) return;

  if (dqinc5::nsubto > 0) {
    mark_subtotals(routine);
    if (status.failed()) return;
  }
  if (!needed) return;

  // ---- the first steps of the other calculations are solved with this step's factors ----
  if (first_step) {
    for (int c = 2; c <= zgpf1.nmstsl; ++c) {
      shocks_of_kind(routine, kind, partition_of(context, step, c, dqinc5::mstsl(c)), false);
      if (status.failed()) return;
      Array<float>& target = c == 2 ? dqinc5::xshoc2 : dqinc5::xshoc3;
      const int walked = walk_listed(per_variable(dqinc1::shcomp), dqinc5::shlst,
                                     [&](int column, int k) { target(column) = dqinc5::shock(k); });
      if (!check.equal(walked, dqinc1::totcol, c == 2 ? "E 1 355" : "E 1 365")) return;
      for (int t = kTotal; t <= kTotal + dqinc5::nsubto; ++t) {
        for (int i = 1; i <= dqinc1::totrow; ++i) dqinc5::mstsol(i, t, c) = 0.0f;
      }
    }
  }
  int endogenous = 0;
  for (int j = 1; j <= dqinc1::totcol; ++j) {
    dqinc5::lhsmap(j) = dqinc5::shenv(j, kTotal) == 'n' ? ++endogenous : 0;
  }
  for (int t = kTotal; t <= kTotal + dqinc5::nsubto; ++t) {
    for (int i = 1; i <= dqinc1::totrow; ++i) dqinc5::cumcol(i, t) = 0.0f;
  }
  // A pass before the first subinterval has begun (word 1 still 0) counts as one of the first.
  if (first_step && zgpf1.ksint <= 1) mark_submatrices_to_compute();
}

void zgpshk(const PassContext& context, const StepState& step, Status& status) {
  zgpshk(partition_of(context, step, zgpf1.kmstsl, zgpf1.nsteps), status);
}

}  // namespace yarv
