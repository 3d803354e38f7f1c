// One solve with the factors of the step, improved by iterative refinement.
#include <cmath>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/residuals.h"
#include "solve/internal/solutions.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugConditionEstimate = 7;
constexpr int kDebugEchoIterations = 10;
constexpr int kDebugAllSuspects = 29;
constexpr int kDebugAllAccuracyWarnings = 42;
constexpr int kDebugErrorEstimates = 77;
constexpr int kDebugKeepRefining = 229;
constexpr int kDebugAbsoluteResiduals = 231;
constexpr int kDebugCompareVariants = 228;
constexpr int kMaxWarnings = 10;

using namespace zgsim_state;

// JOB 2 adds to the solve the backward errors, which cost a pass over the matrix; nothing here reads them, and
// only MA48C's listing would show them. Without the listing, and with the iteration limit and the work array
// that JOB 2 requires, the solve is JOB 1's: the same solution but for the sign of a zero, since JOB 2 adds its
// solve to a zero solution, which the addition below does too.
void solve_once(const Routine& routine, int job, std::span<const float> rhs, std::span<float> x, bool transposed) {
  const bool plain = job == 2 && using48 && icntl[8] > 0 && !ma48_listings(icntl) &&
                     dqinc5::simrw.size() >= 4 * static_cast<std::int64_t>(dqinc1::totrow);
  if (solve_with_step_factors(plain ? 1 : job, rhs, x, transposed) != 0) {
    return fqiflg("zg", {.routine = "ma48c", .info = info}, routine.status());
  }
  if (plain) {
    for (int j = 0; j < dqinc1::totrow; ++j) x[static_cast<std::size_t>(j)] = 0.0f + x[static_cast<std::size_t>(j)];
  }
}

struct Measures {
  ResidualRatios ratios;
  double sum = 0.0;
  double largest = 0.0;
};

Measures measure(const Routine& routine, std::span<const float> b, std::span<const float> y, bool transposed) {
  const int n = dqinc1::totrow;
  Measures measures;
  measures.ratios = fqrsid(n, false, "", b, y, dqinc5::itrefr, dqinc5::ikeep1, transposed, false, routine.status());
  for (int i = 1; i <= n; ++i) {
    const double residual = std::fabs(dqinc5::itrefr(i));
    measures.sum += residual;
    measures.largest = std::max(measures.largest, residual);
  }
  return measures;
}

// NBAD grows by one for each measure that did not fall, unless one fell and the other stayed equal.
int worse_count(double sum, double sum0, double largest, double largest0) {
  if ((sum < sum0 && largest == largest0) || (largest < largest0 && sum == sum0)) return 0;
  return (sum < sum0 ? 0 : 1) + (largest < largest0 ? 0 : 1);
}

void refine(const Routine& routine, std::span<const float> b, std::span<float> x, bool transposed) {
  const int n = dqinc1::totrow;
  Array<float>& y = dqinc5::itrefy;
  double x0 = 0.0, bmax = 0.0;
  for (int j = 1; j <= n; ++j) {
    y(j) = x[static_cast<std::size_t>(j - 1)];
    x0 = std::max(x0, static_cast<double>(std::fabs(y(j))));
    dqinc5::itrefaccwarnvalues(j) = std::fabs(y(j));
    bmax = std::max(bmax, static_cast<double>(std::fabs(b[static_cast<std::size_t>(j - 1)])));
  }
  const bool absolute = zgdebg::debg(kDebugAbsoluteResiduals);
  Measures previous;
  int nbad = 0;
  for (int k = 0;; ++k) {
    const Measures now = measure(routine, b, y, transposed);
    if (routine.status().failed()) return;
    if (k == 0) {
      if (now.largest == 0.0) return;
    } else {
      nbad += absolute ? worse_count(now.sum, previous.sum, now.largest, previous.largest)
                       : worse_count(now.ratios.sum, previous.ratios.sum, now.ratios.largest, previous.ratios.largest);
      if (zgdebg::debg(kDebugEchoIterations)) {
        if (absolute) {
          routine.say(R"(ITERATION number %i. NBAD = %i.\x SUMRES=%r, SUMRS0=%r.)", k, nbad, now.sum, previous.sum);
          routine.say(R"(MAXRES=%r, MAXRS0=%r \x[0 ones from previous iteration])", now.largest, previous.largest);
        } else {
          routine.say(R"(ITERATION number %i. NBAD = %i.\x SumResidRat=%r, SumResidRat0=%r.)", k, nbad,
                      now.ratios.sum, previous.ratios.sum);
          routine.say(R"(MaxResidRat=%r, MaxResidRat0=%r \x[0 ones from previous iteration])", now.ratios.largest,
                      previous.ratios.largest);
        }
      }
      if (now.largest != 0.0 && x0 != 0.0 && bmax != 0.0 && zgdebg::debg(kDebugConditionEstimate)) {
        routine.say(R"(("Condition" estimate=%r, Iteration number=%i))", (errmax / x0) / (now.largest / bmax), k);
      }
      if (routine.failed()) return;
      if (!zgdebg::debg(kDebugKeepRefining) && nbad > 1) return;
      ++noiter;
      for (int j = 1; j <= n; ++j) x[static_cast<std::size_t>(j - 1)] = y(j);
      if (noiter == maxit || now.largest == 0.0) return;
    }
    previous = now;

    // ---- correction ----
    solve_once(routine, 2, dqinc5::itrefr, dqinc5::itrefr, transposed);
    if (routine.status().failed()) return routine.trace();
    errmax = 0.0f;
    for (int j = 1; j <= n; ++j) {
      errmax = std::max(errmax, std::fabs(dqinc5::itrefr(j)));
      y(j) += dqinc5::itrefr(j);
      dqinc5::itrefaccwarnvalues(j) = std::max(dqinc5::itrefaccwarnvalues(j), std::fabs(y(j)));
    }
    // The iterations stop above when NOITER reaches the limit (10 or 16 here), so only a program error makes
    // more corrections than that; ">=" keeps a limit below 1 from refining for ever.
    if (k + 1 >= maxit + 1) return routine.internal_error("E-Should not reach here");
  }
}

void accuracy_warnings(const Routine& routine, std::string_view column_name, std::span<const float> x) {
  int warned = 0;
  int row = 0;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    for (int c = 1; c <= dqinc1::endcmp(v); ++c) {
      ++row;
      // Rows beyond the system's are only counted, for the check after the walk: neither the column nor the
      // largest values have them.
      if (row > dqinc1::totrow) continue;
      const float value = x[static_cast<std::size_t>(row - 1)];
      if (value == 0.0f) continue;
      const double figs = std::log10(dqinc5::itrefaccwarnvalues(row) / std::fabs(value));
      if (figs < 3.0) continue;
      const char type = dqinc1::cvctp(v);
      const bool large = (type == 'p' && std::fabs(value) >= 0.1f) || (type == 'c' && std::fabs(value) >= 5.0f);
      if (!zgdebg::debg(kDebugAllSuspects) && !large) continue;
      if (++warned == 1) {
        routine.say(R"(\n ITERATIVE REFINEMENT ACCURACY WARNINGS\x\n --------------------------------------)");
        routine.say(R"( \%\%WARNING. Relatively large changes during iterative %t\x\n   that the %t results for the following variables)",
                    "refinement indicate", column_name);
        routine.say(R"(   may not be very accurate. Please be careful when %t\x\n   results for these variables.)",
                    "using/reporting");
        routine.say(R"( [NOTE. If you are able to backsolve for these variables,\x\n         you may avoid these problems.])");
        if (routine.failed()) return;
      }
      if (warned > kMaxWarnings && !zgdebg::debg(kDebugAllAccuracyWarnings)) continue;
      // The row's own component, also of a variable that is endogenous in only some of its components.
      const std::string name = eqdvlh(row, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                      dqinc5::endlst.slice(1, dqinc5::tndlst), true, routine.status());
      if (routine.failed()) return;
      if (figs <= 11.0) {
        routine.say(R"(  %t. Result:%r, \bOne candidate:%r\b [Lose %i figs.])", name, value,
                    dqinc5::itrefaccwarnvalues(row), static_cast<int>(figs));
      } else {
        routine.say(R"(  %t. Result:%r, \bOne candidate:%r\b [Lose at least 10 figs.])", name, value,
                    dqinc5::itrefaccwarnvalues(row));
      }
      if (routine.failed()) return;
      count_warning();
      routine.status() = "W-Iterative refinement accuracy warnings";
    }
  }
  if (row != dqinc1::totrow) return routine.internal_error("E-numTested/N mismatch");
  if (warned > kMaxWarnings && !zgdebg::debg(kDebugAllAccuracyWarnings)) {
    routine.say(R"( (\%\% Another %i iterative refinement accurace warnings\n%s)", warned - kMaxWarnings,
                "  for this RHS have been suppressed.)");
  }
  if (warned == 0) return;
  routine.say(R"( [End of iterative refinement accuracy warnings for %t]\n)", column_name);
  if (!routine.failed()) qvmanref::manreftt("qvd9.7.6", "[See section 7.6 of QVD-9.]", routine.status());
}

}  // namespace

void refinement_accuracy_warnings(std::string_view column_name, std::span<const float> x, Status& status) {
  const Routine routine("M4828I", status);
  // The names of the components and the lines are made on the heap: memory refused for them is this routine's
  // allocation failure, with its trace.
  with_work_arrays(routine, [&] { accuracy_warnings(routine, column_name, x); });
  routine.trace();
}

int solve_with_step_factors(int job, std::span<const float> rhs, std::span<float> x, bool transposed) {
  const int n = dqinc1::totrow;
  if (!using48) {
    // MA28 solves in place, with the factors below the kept copy. A correction solve hands the same vector as
    // right-hand side and solution, which is then solved where it stands.
    if (rhs.data() != x.data()) std::copy(rhs.begin(), rhs.begin() + n, x.begin());
    ma28c(n, zgmnz::eqcoef, std::min(zgmnz::mmnz1, zgmnz::mmnz2), zgmnz::eqcol, dqinc5::ikeep1, x,
          dqinc5::simrw, 1);
    return 0;
  }
  std::copy(rhs.begin(), rhs.begin() + n, dqinc5::itrfar.begin());
  ma48c(n, n, transposed, job, zgmnz::mmnz48, zgmnz::eqcoef, zgmnz::eqrow, dqinc5::ikeep1, cntl, icntl,
        dqinc5::itrfar, x, error, dqinc5::simrw, dqinc5::iww, info);
  return info[0];
}

namespace {

// One solve and its refinement, under the debug switches as they stand.
void solve_and_refine(const Routine& routine, std::string_view column_name, std::span<const float> b,
                      std::span<float> x, bool transposed) {
  Status& status = routine.status();
  noiter = 0;
  errmax = 0.0f;
  maxit = using48 ? icntl[8] : ma28h.maxit;
  const bool refining = zgpf1.iterative_refinement;
  // The error estimates are MA48's own: with MA28 the refinement below is made whatever the debug switch.
  // Two descriptions of the solve disagree on JOB 2: one has MA48C refine the solution itself, within ICNTL(9)
  // iterations; MA48C's own makes JOB 2 one solve with its backward errors, and refines only with JOB 3 and 4.
  // We follow MA48C's own, which the factors' routines carry out: after JOB 2 all the refinement is the one
  // below, and after JOB 4, which MA48C has refined, the one below is not made.
  const int job = using48 && refining && zgdebg::debg(kDebugErrorEstimates) ? 4 : 2;
  solve_once(routine, job, b, x, transposed);
  if (status.failed()) return;
  if (job == 4 || maxit == 0 || !refining) return;
  refine(routine, b, x, transposed);
  if (status.failed()) return;
  accuracy_warnings(routine, column_name, x);
}

// Debug switch 228: four variants of the refinement, each measured by its residual ratios; the last, with the
// switches of the variants cleared, stands.
void compare_variants(const Routine& routine, std::string_view column_name, std::span<const float> b,
                      std::span<float> x, bool transposed) {
  Status& status = routine.status();
  zgdebg::debg(kDebugAbsoluteResiduals) = true;
  zgdebg::debg(kDebugErrorEstimates) = false;
  for (int variant = 1; variant <= 4; ++variant) {
    solve_and_refine(routine, column_name, b, x, transposed);
    if (status.failed()) return routine.trace();
    const ResidualRatios ratios = fqrsid(dqinc1::totrow, false, "", b, x, dqinc5::itrefr, dqinc5::ikeep1,
                                         transposed, false, status);
    if (status.failed()) return routine.trace();
    routine.say(" KPASS=%i. SumResidRat=%r, MaxResidRat=%r", variant, ratios.sum, ratios.largest);
    if (status.failed()) return routine.trace();
    if (variant == 1) {
      zgdebg::debg(kDebugErrorEstimates) = true;
      zgdebg::debg(kDebugAbsoluteResiduals) = true;
    } else if (variant == 2) {
      zgdebg::debg(kDebugKeepRefining) = true;
      zgdebg::debg(kDebugErrorEstimates) = false;
      zgdebg::debg(kDebugAbsoluteResiduals) = false;
    } else if (variant == 3) {
      zgdebg::debg(kDebugKeepRefining) = false;
      zgdebg::debg(kDebugAbsoluteResiduals) = false;
    }
  }
  zgdebg::debg(kDebugAbsoluteResiduals) = false;
}

}  // namespace

void m4828i(std::string_view column_name, std::span<const float> b, std::span<float> x, bool transposed,
            Status& status) {
  const Routine routine("M4828I", status);
  // Its reports, the names of the components it warns about and their lines are made on the heap: memory
  // refused for any of them is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] {
    if (zgdebg::debg(kDebugCompareVariants)) {
      compare_variants(routine, column_name, b, x, transposed);
    } else {
      solve_and_refine(routine, column_name, b, x, transposed);
    }
  });
  routine.trace();
}

}  // namespace yarv
