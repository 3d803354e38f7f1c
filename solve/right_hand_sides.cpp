// Right-hand sides: the entries of each shocked column times the column's shock for the pass.
#include "solve/internal/right_hand_sides.h"

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/pass_columns.h"
#include "solve/internal/pass_shocks.h"

namespace yarv {
namespace {

constexpr int kTotal = 1;
constexpr int kDebugPauseBeforeSteps = 135;

float& target(int row, int k, int calculation) {
  return calculation == 1 ? dqinc5::cumcol(row, k) : dqinc5::mstsol(row, k, calculation);
}

void add_column(int column, float shock, int k, int calculation) {
  for (int e = dqinc5::colptr(column); e < dqinc5::colptr(column + 1); ++e) {
    target(zgmnz::eqrow(e), k, calculation) += zgmnz::eqcoef(e) * shock;
  }
}

void form_columns(int calculation, Status& status) {
  if (dqinc5::nsubto >= 1) {
    for (int k = kTotal; k <= kTotal + dqinc5::nsubto; ++k) zgstrh(k, calculation);
  } else {
    fqcirh(calculation, status);
  }
}

}  // namespace

void zgstrh(int k, int calculation) {
  for (int row = 1; row <= dqinc1::totrow; ++row) target(row, k, calculation) = 0.0f;
  int shocks = 0;
  for (int column = 1; column <= dqinc1::totcol; ++column) {
    if (dqinc5::shenv(column, kTotal) != 's') continue;
    const float shock = dqinc5::shock(++shocks);
    if (dqinc5::shenv(column, k) == 's') add_column(column, shock, k, calculation);
  }
}

// The shocked components are walked straight from the shock lists, so no work space is needed to rank them, and
// forming the right-hand sides allocates nothing that could fail.
void fqcirh(int calculation, Status& status) {
  const Routine routine("FQCIRH", status);
  for (int row = 1; row <= dqinc1::totrow; ++row) target(row, kTotal, calculation) = 0.0f;
  walk_listed(dqinc1::shcomp.slice(1, dqinc1::numcvc), dqinc5::shlst,
              [&](int column, int k) { add_column(column, dqinc5::shock(k), kTotal, calculation); });
}

void zgsim1(const PassContext& context, const StepState& step, bool redo, Status& status) {
  const Routine routine("ZGSIM1", status);
  if (zgdebg::debg(kDebugPauseBeforeSteps)) {
    routine.say("Calling ZGSIM1. C/R to continue");
    if (routine.failed()) return;
    qvincs(status);
    if (routine.failed()) return;
  }
  const bool first_step = context.kpass == 1 && zgpf1.kmstsl == 1;
  if (dqinc1::fmrhsc && !(redo && first_step)) return;
  // A step whose kind was never set (the blank of a fresh step state) is a usual step.
  const char kind = step.newton.mode == ' ' ? 'u' : step.newton.mode;

  // ---- the current calculation ----
  // Here and for the other calculations below, the SWK file is rewound by the read of the total shocks; the kinds
  // that read nothing from it leave it where it stands, since every read of the total shocks rewinds it first.
  if (kind == 'u' || kind == 'c') {
    read_total_shocks(routine);
    if (routine.failed()) return;
    zgpshk(partition_of(context, step, zgpf1.kmstsl, zgpf1.nsteps), status);
    if (routine.failed()) return;
    if (kind == 'c') zgnwsh("add", status);
  } else if (kind == 'n') {
    zgnwsh("only", status);
  }
  if (routine.failed()) return;
  form_columns(1, status);
  if (routine.failed() || !first_step) return;

  // ---- the first steps of calculations 2 and 3 ----
  for (int c = 2; c <= zgpf1.nmstsl; ++c) {
    if (kind == 'u' || kind == 'c') {
      read_total_shocks(routine);
      if (routine.failed()) return;
      zgpshk(partition_of(context, step, c, dqinc5::mstsl(c)), status);
      if (routine.failed()) return;
      if (kind == 'c') return routine.internal_error("E-NEWTAN should not be c here");
    }
    form_columns(c, status);
    if (routine.failed()) return;
  }
}

}  // namespace yarv
