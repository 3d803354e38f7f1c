// The step solver: where the factors of a pass come from, the LU work with its redo cycles, and the solve.
#include "solve/internal/step_solver.h"

#include <cmath>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpdbl3.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog9.h"
#include "frame/common/e2wk.h"
#include "frame/common/mslave.h"
#include "frame/common/nwnz.h"
#include "frame/common/orsng.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmkow.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/column_sort.h"
#include "solve/internal/block_reports.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lhs_in_memory.h"
#include "solve/internal/lu_alternatives.h"
#include "solve/internal/lu_file_use.h"
#include "solve/internal/omitted_entries.h"
#include "solve/internal/solve_diagnostics.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/pass_columns.h"
#include "solve/internal/pass_shocks.h"
#include "solve/internal/pivot_reuse.h"
#include "solve/internal/right_hand_sides.h"
#include "solve/internal/solutions.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/step_lu28.h"

namespace yarv {
namespace {

constexpr int kDebugKeepWorkFiles = 124;
constexpr int kDebugNoFullMatrixCode = 140;  // CNTL(1) 1: no block goes over to full-matrix code
constexpr int kDebugKeepAddingReport = 47;
constexpr int kDebugTimeStamps = 240;
constexpr int kDebugAllPivotsFromTheFirst = 160;
constexpr int kDebugPauses = 135;
constexpr int kDebugStopBeforeLu = 101;
constexpr int kDebugLhsByColumns = 170;
constexpr int kDebugFillNewArrays = 119;

using namespace zgsim_state;

inline int lhsnz1 = 0;        // entries of the pivot structure of the first step of the first calculation

const StateReset step_solver_reset{[] { lhsnz1 = 0; }};

char kind_of(const StepState& step) { return step.newton.mode == ' ' ? 'u' : step.newton.mode; }

bool first_step_of_run(const PassContext& context) {
  return context.kpass == 1 && zgpf1.kmstsl == 1 && std::max(context.kattmp, 1) == 1;
}

void name_pivot_records(const PassContext& context, const StepRequest& request, bool keep_adding, int like_servant,
                        const Routine& routine) {
  const bool reuse = zgpf1.reuse_pivots;
  if (!reuse && !zgrcw1.automatic_accuracy) return;
  if (context.kpass == 1) {
    if (first_step_of_run(context)) {
      pivath = lhsath = "????";
      zgpiv2lh2.piv2lh2valid = false;
    }
    return;
  }
  if (context.kpass != 2 || !reuse || !(zgpf1.kmstsl >= 2 || request.redo_subinterval)) return;
  bool first_pair = false;
  if (!request.use48 || !keep_adding || mslave::isslave || zgdebg::debg(kDebugAllPivotsFromTheFirst)) {
    first_pair = true;
  } else if (like_servant == 1) {
    // Test switches: a run without servants starts a calculation where a servant would start it.
    first_pair = zgpf1.kmstsl == zgpf1.nmstsl;
    if (first_pair) routine.say(" LikeServ1 set so starting this KMSTSL at PIV1, LH1");
  } else if (like_servant == 2) {
    first_pair = true;
    routine.say(" LikeServ2 set so starting this KMSTSL at PIV1, LH1");
  } else {
    first_pair = request.redo_subinterval && !zgpiv2lh2.piv2lh2valid;
  }
  if (!first_pair || routine.failed()) return;
  pivath = "PIV1";
  lhsath = "LH1 ";
  if (request.use48) lhsnz_pivot = lhsnz1;
}

// The argument sets of the condensed variables, for the names in messages.
bool gather_condensed_arguments(const Routine& routine) {
  int condensed = 0;
  int top = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    if (dqinc1::vcstat(v) != 'c') continue;
    // The table has room for the condensed variables counted when it was allocated: a status list with more
    // stops here, before an entry would be written past its end.
    if (++condensed > dqinc1::cvcnin.size()) {
      routine.internal_error("E-More condensed variables than NUMCVC");
      return false;
    }
    dqinc1::cvcnin(condensed) = dqinc1::vcnind(v);
    for (int a = 0; a < dqinc1::vcnind(v); ++a) {
      if (++top > dqinc1::dcvcsn) {
        // The sizes come from the Auxiliary files: reported as damaged files rather than as a program error.
        refuse_damaged_files(routine, "E-DCVCSN error");
        return false;
      }
      dqinc1::cvcstn(top) = dqinc1::vcstn(dqinc1::vcstnp(v) + a);
    }
  }
  return true;
}

void pass_message(const Routine& routine, const PassContext& context) {
  if (context.kpass > 1) {
    routine.say(R"( (There are now %i nonzeros in those parts of\n%s)", zgmnz::eqnz,
                "   the equations calculated for this step.)");
  }
  if (zgpf1.nsubint == 1) {
    if (context.kpass == 1 && context.npass == 1) {
      routine.say(R"(\n (Beginning a simulation.))");
    } else {
      routine.say(R"(\n (Beginning simulation for pass number %i \xof a %i-pass simulation.))", context.kpass,
                  context.npass);
    }
  } else {
    routine.say(R"(\n (Beginning simulation for pass number %i\x of a %i-pass simulation,\n   %s%t.))", context.kpass,
                context.npass, "subinterval ", qvaitc(zgpf1.ksint));
  }
  if (zgdebg::debg(kDebugTimeStamps)) routine.say("%t -- starting SIMULATION [zgsim]", qvtdc());
}

// Empty rows or columns of a left-hand side whose shocked columns went straight to the right-hand side.
void check_structure(const Routine& routine) {
  const MatrixStructure empty = eqrcz2(dqinc1::totrow, dqinc1::totrow, "lhs", routine.status());
  if (routine.failed()) return;
  if (empty.empty_rows == 0 && empty.empty_columns == 0) return;
  // The lines of the report are made on the heap: memory refused for one ends the step as its allocation
  // failure, with its trace, as a failed write does.
  with_work_arrays(routine, [&] {
    routine.say(
        R"(\n  The LHS Matrix must be structurally singular because\x\n   at least one row or column contains no entries.)");
    for (const auto& [topic, text] : {std::pair{"qvd1.2.13.2", "[See section 2.13.2 of QVD-1.]"},
                                      std::pair{"qvd3.15.1", "[See section 15.1 of QVD-3.]"},
                                      std::pair{"qvd3.15.2", "[See section 15.2 of QVD-3.]"}}) {
      if (!routine.failed()) qvmanref::manreftt(topic, text, routine.status());
    }
    routine.say(
        R"(  See above for detailed information about the row(s)\x   and/or column(s) which show these problems.)");
    zgsin1.singular = true;
    if (!routine.failed()) routine.fail("E-One row or column of LHS Matrix has no entries");
  });
}

// The left-hand side in the form the LU routines take: the endogenous columns, sorted by columns.
bool prepare_lhs(const Routine& routine, const PassContext& context, const StepRequest& request, int& lhsnz) {
  lhsnz = zgmnz::eqnz;
  if (dqinc1::fmrhsc) {
    if (context.fstpas) routine.say(R"(\n  (Total number of endogenous variables is %i.))", dqinc1::totrow);
    routine.say(R"(  (Total number of nonzero entries \x\n   in the left hand side matrix is %i.))", lhsnz);
    if (routine.failed()) return false;
    // Sorted whichever LU routines follow, not only when pivots are kept: the check of empty rows and
    // columns walks the store by its column pointers. The sort keeps the order within each column.
    mc20a(dqinc1::totrow, lhsnz, routine.status());
    if (routine.failed()) return false;
    check_structure(routine);
  } else {
    std::vector<int> work;
    if (!make_work_vector(routine, work, dqinc5::mmcomp)) return false;
    fqflhm("zg", lhsnz, work, routine.status());
  }
  if (routine.failed()) return false;
  if (request.transpose) {
    for (int k = 1; k <= lhsnz; ++k) std::swap(zgmnz::eqrow(k), zgmnz::eqcol(k));
    mc20a(dqinc1::totrow, lhsnz, routine.status());
    if (routine.failed()) return false;
    routine.say(" [Have formed transpose of LHS matrix.]");
    if (routine.failed()) return false;
  }
  if (request.scale_equations) {
    // The three words that let debug flag 72 print the factors: the subinterval, the current pass and the
    // multi-step calculation. Two descriptions of the second word disagree (the current pass, or the sixth word of
    // the position block, which holds the calculation); the current pass is passed, so that the factors are
    // printed once, at the first pass of the first calculation of the first subinterval.
    const ScalingPosition position{.word1 = zgpf1.ksint, .pass = context.kpass, .word3 = zgpf1.kmstsl};
    zgsim2(zgdebg::debg, dqinc1::totrow, lhsnz, position, dqinc5::rscal, dqinc5::cscal, zgmnz::eqcoef,
           zgmnz::eqrow, zgmnz::eqcol, dqinc5::simrw, arithmetic_check(), routine.status());
    return !routine.failed();
  }
  return !routine.failed();
}

// The entries of the shocked columns that the first pass of the subinterval kept, in column order.
bool read_stored_lhs(const Routine& routine, const ShockEntryFile& file) {
  const int count = file.records;
  // Against the smallest of the three arrays, since each of them receives every entry.
  if (count > zgmnz::minmmnz) {
    routine.internal_error("E-STRHNZ exceeds MMNZ");
    return false;
  }
  if (!read_store_entries(file.unit, count, routine)) return false;
  zgmnz::eqnz = count;
  mc20a(dqinc1::totcol, count, routine.status());
  return !routine.failed();
}

// The prepared left-hand side on the E2K file, so that a factorisation that needs larger arrays can start
// again from it. It is saved before every LU work that can ask for larger arrays: an analysis (MA28, or MA48
// with its factorisation), and the reading of an LU file, which may not fit. A factorisation that reuses pivots
// and fails is followed by an analysis, not by larger arrays. So a cycle never enlarges the arrays with nothing
// saved, and what is read back is the lhsnz entries written here, one record each.
bool save_lhs(const Routine& routine, int lhsnz) {
  if (!e2wk.used || !e2wk.open) return true;
  qvrew(e2wk.unit, routine.status());
  if (routine.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    if (!OutputRecord().real(zgmnz::eqcoef(k)).integer(zgmnz::eqrow(k)).integer(zgmnz::eqcol(k)).write(e2wk.unit, routine)) {
      return false;
    }
  }
  return true;
}

// Larger arrays at the sizes that the factorisation asked for, and the prepared left-hand side back in them.
bool enlarge_and_restore(const Routine& routine, StepState& step, int lhsnz) {
  // Whichever package ran, and also when the factors come from an LU file, the new cycle takes the left-hand
  // side back from the E2K file, since it does not prepare the system again; so the file must be open for
  // MA48 as for MA28. With it open save_lhs has always written the lhsnz entries: there is no cycle with
  // nothing saved, and no count of saved entries that could differ from lhsnz, to check here.
  if (!e2wk.used || !e2wk.open) {
    routine.internal_error("E-Expect E2KOP to be true");
    return false;
  }
  if (zgdebg::debg(95)) qvhmem("before reallocation of MMNZ,MMNZ1");
  // Never below 2 LHSNZ + M, and MMNZ1 never below MMNZ, which the allocation refuses as an internal error.
  // With MA28 the new cycle keeps its copy of the left-hand side at the top of the arrays, which takes 2 LHSNZ
  // of them; with MA48 the new cycle makes no pivot comparison, but that of the next step asks for 2 LHSNZ + M.
  // Sizes read from a factorisation or an LU file alone could stop the run at the copy, or enlarge the arrays
  // once more at the next step.
  const std::int64_t wanted1 = std::max<std::int64_t>(nwnz.new_mmnz, 2 * std::int64_t{lhsnz} + dqinc1::totrow);
  const std::int64_t wanted2 = std::max<std::int64_t>(nwnz.new_mmnz1, wanted1);
  zgmnz::allmnz("e", wanted1, wanted2, routine.status());
  if (routine.failed()) return false;
  ++nwnz.allocations;
  if (zgdebg::debg(kDebugFillNewArrays)) {
    // Whatever is read before it is written shows itself.
    zgmnz::eqcoef.fill(66.66f);
    zgmnz::eqrow.fill(-1);
    zgmnz::eqcol.fill(-1);
  }
  ++zgmnz::numnwalnz;
  if (zgmemwf::nzshm) {
    zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
    zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
    zgnzbg.mmnz2 = std::max(zgnzbg.mmnz2, zgmnz::mmnz2);
  }
  if (step.report_memory) {
    step.report_memory({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}, {zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2},
                       routine.status());
    if (routine.failed()) return false;
  }
  if (zgdebg::debg(95)) qvhmem("after reallocation of MMNZ,MMNZ1");
  qvrew(e2wk.unit, routine.status());
  if (routine.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    InputRecord record(e2wk.unit);
    zgmnz::eqcoef(k) = record.real();
    zgmnz::eqrow(k) = record.integer();
    zgmnz::eqcol(k) = record.integer();
    if (record.failed(routine)) return false;
  }
  routine.say(R"(\n (Redoing simulation with MMNZ allocation number %i.)\n)", nwnz.allocations);
  nwnz.redo = true;
  return !routine.failed();
}

// The step that the test of LU alternatives factorises six ways.
LuStep alternatives_step(const PassContext& context, StepState& step, int lhsnz) {
  return {.n = dqinc1::totrow, .lhsnz = lhsnz, .kstepa = context.kpass, .npassa = context.npass,
          .fractions = step.fractions};
}

// The published defaults of the MA28 control blocks, which every cycle of the step starts from.
void restore_ma28_defaults() {
  bdma28();
  bdma30();
  bdmc19();
  bdmc23();
}

// The LU work of a step with MA28, in cycles: the copy kept, the pivots reused or a new analysis, larger arrays
// or the modified equations and the same left-hand side again. Ends with the block report and the pivot
// records of a new analysis.
bool factorise_with_ma28(const Routine& routine, PassContext& context, StepState& step,
                         const StepRequest& request, int& lhsnz) {
  for (;;) {
    // Kept afresh after the equations were modified too: refinement and the warnings check the solution
    // against the system that was factorised, which the singular one is not.
    if (!keep_ma28_copy(routine, lhsnz)) return false;
    LuStep lu{.n = dqinc1::totrow, .lhsnz = lhsnz, .kstepa = context.kpass, .npassa = context.npass,
              .reuse_pivots = zgpf1.reuse_pivots, .first_step_of_run = first_step_of_run(context),
              .transposed = request.transpose, .fractions = step.fractions,
              .report_memory = &step.report_memory};
    const bool analyse = ma28_analysis_needed(lu, !nwnz.redo, routine.status());
    if (routine.failed()) return false;
    // The test of LU alternatives takes the place of the first factorisation, after the decision on the pivots.
    if (testing_lu_alternatives()) {
      test_lu_alternatives(routine, alternatives_step(context, step, lhsnz));
      return false;
    }
    nwnz.redo = false;
    // The entries on the E2K file serve a structurally singular report and larger arrays.
    if (!save_lhs(routine, lhsnz)) return false;
    const LuOutcome outcome = factorise_step28(routine, lu, analyse);
    if (routine.failed()) return false;
    if (outcome == LuOutcome::factorised) {
      if (!lu.analysed) return true;
      report_ma28_blocks(routine, dqinc1::totrow, lhsnz);
      if (routine.failed()) return false;
      const bool with_factors = zgrcw1.automatic_accuracy && context.kpass == 1 && zgpf1.kmstsl == 1;
      if (zgpf1.reuse_pivots || with_factors) {
        write_ma28_pivot_records(routine, context.kpass == 1, dqinc1::totrow,
                                 with_factors && !request.redo_subinterval, request.scale_equations);
      }
      return !routine.failed();
    }
    if (outcome == LuOutcome::modified) {
      lhsnz = lu.lhsnz;
      context.npass = 1;
      nwnz.redo = true;
      continue;
    }
    if (copy_count == 0) {
      routine.say(R"(\n You need to increase MMNZ and MMNZ1 to at least\x\n    %i and %i respectively.\n%t.)",
                  nwnz.new_mmnz, nwnz.new_mmnz1, R"(    Use "start with MMNZ" and "start with MMNZ1")");
      if (!routine.failed()) qvmanref::manreftt("qvd3.13.3", "[See section 13.3 of QVD-3.]", routine.status());
      routine.say(R"( [If you were using iterative refinement or warning\x\n   about equations not satisfied well, the\n    %t.])",
                  "software would increase these automatically for you");
      if (!routine.failed()) routine.fail("E-Must increase MMNZ or MMNZ1");
      return false;
    }
    if (!enlarge_and_restore(routine, step, lhsnz)) return false;
    restore_ma28_defaults();
  }
}

void after_solve(const Routine& routine, const PassContext& context, StepState& step, const StepRequest& request) {
  double sum = 0.0;
  double squares = 0.0;
  for (int i = 1; i <= dqinc1::totrow; ++i) {
    const double value = dqinc5::cumcol(i, 1);
    sum += std::fabs(value);
    squares += value * value;
  }
  const float s = static_cast<float>(sum);
  const float norm = static_cast<float>(std::sqrt(squares));
  const char kind = kind_of(step);
  if (context.kpass >= 2) {
    if (kind == 'n') {
      routine.say(R"(\n [After Newton correction number %i after %i Euler steps.])", step.newton_corrections_made,
                  zgpf1.kpass);
      routine.say(R"(\n The norm of this Newton correction vector is %r.\x Sum of absolute values of endogenous variables\x for Newton correction is %r.)",
                  norm, s);
      if (routine.failed()) return;
    } else {
      const bool within = 0.5f * step.prev_sum_abs <= s && s <= 2.0f * step.prev_sum_abs;
      const bool other_length = cplog1.approx_run && (cpdbl3.step_length > 1.0001f * cpdbl2.cpslen ||
                                                      cpdbl3.step_length < 0.9999f * cpdbl2.cpslen);
      if (!within && !other_length && !(cplog1.approx_run && cplog9.changed_last_step)) {
        routine.say(R"(\n \%\%WARNING. Variation in endogenous values between this\x\n   and the previous pass may indicate nonconvergence %s.)",
                    "of the solutions");
        routine.say(R"( Sum of absolute values of the endogenous variables\x on pass %i is %r\x\n  while this sum was %r on the previous pass.)",
                    context.kpass, s, step.prev_sum_abs);
        if (!routine.failed())
          qvmanref::manreftt("qvd3.12.6.2", "[See section 12.6.2 of QVD-3 for more information.]", routine.status());
        if (routine.failed()) return;
        count_warning();
        routine.status() = "W-Variation in solutions between passes";
      }
    }
  }
  step.prev_sum_abs = s;
  if (context.kpass == 1 && (kind == 'u' || kind == 'c')) {
    read_total_shocks(routine);  // from the start of the shocks work file
    if (routine.failed()) return;
    zgpshk(partition_of(context, step, zgpf1.kmstsl, zgpf1.nsteps), routine.status());
    if (routine.failed()) return;
    if (kind == 'c') zgnwsh("add", routine.status());
    if (routine.failed()) return;
  } else if (context.kpass == 1) {
    qvrew(zgun1.swkun, routine.status());
    if (routine.failed()) return;
  }
  const bool last = zgpf1.kmstsl == zgpf1.nmstsl && context.kpass == context.npass && zgpf1.ksint == zgpf1.nsubint;
  // The PWK file is open from the set-up of the run until it is closed here. The open flag only keeps a file
  // closed already from a second close: clseq reports a unit without a file as an internal error.
  if (last && zgpf1.reuse_pivots && zglg1.pwk_open) {
    if (cplog1.approx_run) {
      qvrew(zgun1.pwkun, routine.status());
    } else if (!zgrcw1.automatic_accuracy) {
      clseq(zgun1.pwkun, zgdebg::debg(kDebugKeepWorkFiles) ? "keep" : "delete", routine.status());
      zglg1.pwk_open = false;
    }
    if (routine.failed()) return;
  }
  if (dqinc1::pgdsim && zgmemwf::nzshm) {
    dqinc5::all_sim1(1, routine.status());
    if (!routine.failed()) dqinc5::allsrw(1, routine.status());
    if (!routine.failed() && request.scale_equations) dqinc5::all_scal(1, routine.status());
    if (!routine.failed()) dqinc5::zgarsimwk(dqinc1::totcol, routine.status());
  }
  // A failure of the last of these ends the step with this routine's trace too: the solve of a redone
  // subinterval's first step returns straight from here.
  routine.trace();
}

// The step of zgsim, with its trace line.
void solve_step(const PassContext& pass, StepState& step, const StepRequest& given, const Routine& routine) {
  Status& status = routine.status();
  // The modified equations of a structurally singular first step leave this step the only pass (NPASSA 1).
  PassContext context = pass;
  StepRequest request = given;  // an LU file read at the first step chooses the scaling, for the
                                // rest of the run too (step.lu_file_scaling)
  const bool keep_adding = zgpf1.reuse_pivots && request.keep_adding_option != "no" &&
                           (request.keep_adding_option == "yes" || !zgmemwf::nzshm);
  if (zgdebg::debg(kDebugKeepAddingReport)) {
    if (keep_adding) {
      routine.say(R"( [Release 10 reuse of pivots idea - always increase\n%t)",
                  "    set of entries sent to MA48A - now in force.]");
    } else if (request.modify_option == "no") {
      routine.say(R"( ** KeepAddingToRUPivLHSMA48 and MayModifyPivotInfo are false\x\n  so get Rel 9 reuse of pivots strategy. **)");
    } else {
      routine.say(" ** KeepAddingToRUPivLHSMA48 is false. **");
    }
    if (routine.failed()) return;
  }
  start_lu_alternatives_test(request.transpose, routine);
  if (routine.failed()) return;
  // Taken after the set-up of the test of LU alternatives, which switches the reuse of pivots off.
  const bool reuse = zgpf1.reuse_pivots;
  // Cleared once per call, not at each new cycle: a step whose modified equations then needed larger
  // arrays is still one solved with modified equations, which the end of the run must report.
  orsng.modified = false;
  nwnz.redo = false;

  // ---- memory sharing and the set-up of the LU routines ----
  if (dqinc1::pgdsim && zgmemwf::nzshm) {
    dqinc5::all_sim1(dqinc5::mmnrow, status);
    if (!routine.failed()) dqinc5::allsrw(5 * dqinc5::mmnrow, status);
    if (!routine.failed() && request.scale_equations) dqinc5::all_scal(dqinc5::mmnrow, status);
    if (!routine.failed()) dqinc5::zgwdsimwk(dqinc1::totcol, true, status);
    if (routine.failed()) return;
  }
  const bool first_of_run = context.fstpas && zgpf1.kmstsl == 1 && context.kpass == 1;
  // usedlu stays clear: an LU file that carries the map of its entries gives the later steps its pivot
  // structure and they refactorise with its pivots, so that a run from the file gives the bits of the run
  // that wrote it; without the map they find no structure and analyse afresh.
  bool load_from_lu = first_of_run && zglg1.uselu;
  if (load_from_lu) {
    if (!check_lu_file(routine, request.use48, request.scale_equations)) return;
    step.lu_file_scaling = request.scale_equations;
    // Scaling that the file turns on needs the scale factors, which a run that did not ask for scaling has
    // not allocated.
    if (request.scale_equations && dqinc5::dscal < dqinc1::totrow) dqinc5::all_scal(dqinc5::mmnrow, status);
    if (routine.failed()) return;
  }
  // With automatic accuracy the LU file serves the first subinterval only (a rejected one may read it again).
  if (zgrcw1.automatic_accuracy && zgpf1.ksint > 1 && zglg1.uselu) {
    clseq(zgun1.envun, "keep", status);
    if (routine.failed()) return;
    zglg1.uselu = false;
  }
  using48 = request.use48;
  if (request.use48) {
    ma48i(cntl, icntl);
    if (zgmkow.markowitz) icntl[3] = 0;
    if (zgdebg::debg(kDebugNoFullMatrixCode)) cntl[0] = 1.0f;
  } else {
    restore_ma28_defaults();
  }
  step.newton_corrections_made = kind_of(step) == 'n' ? step.newton_corrections_made + 1 : 0;
  name_pivot_records(context, request, keep_adding, step.like_servant, routine);
  if (routine.failed()) return;

  // ---- the first pass of a later calculation was solved with the first calculation's factors ----
  if (context.kpass == 1 && zgpf1.kmstsl > 1) {
    for (int t = 1; t <= dqinc5::nsubto + 1; ++t) {
      for (int i = 1; i <= dqinc1::totrow; ++i) dqinc5::cumcol(i, t) = dqinc5::mstsol(i, t, zgpf1.kmstsl);
    }
    after_solve(routine, context, step, request);
    return routine.trace();
  }
  if (context.fstpas && context.kpass == 1) {
    incpar(dqinc1::totrow, dqinc5::mbncol, "MBNCOL", status);
    if (routine.failed()) return;
  }
  if (!gather_condensed_arguments(routine)) return;
  // The existing Equations file holds the system of the first step of the run only. Its reader compares the
  // file's rows, columns and condensed variables with the model's and refuses a file that differs, as the
  // user's error, so no counts are taken from it here or checked again ("E 1 110", "E 1 120", "E 1 130").
  // A redone first subinterval reads it again only as a run from an existing Equations file; the other case in
  // which a first step would read it, a redo whose first attempt kept no entries of its shocked columns, never
  // arises: a redo follows only an attempt whose first pass kept them, and they are read back below.
  if (zgpf1.useeqf && zgpf1.ksint == 1 && zgpf1.kmstsl == 1 && context.kpass == 1) {
    // The reader comes from above, through the step: a step without one is a fault of the caller.
    if (!step.read_equations_file) return routine.internal_error("E-No reader of the Equations file");
    qvrew(zgun1.eqsun, status);
    if (routine.failed()) return;
    step.read_equations_file(zgun1.eqsun, status);
    if (routine.failed()) return;
  }
  pass_message(routine, context);
  if (routine.failed()) return;

  // ---- a redone subinterval takes its first step back: the entries of the shocked columns from the EWK
  // file for the right-hand sides, the factors from the PWK file ----
  // Also while the LU file is still open for a redone first subinterval: the redo does not build its
  // left-hand side again, so it takes the factors that its first attempt read from the file back from the PWK
  // file.
  const bool load_from_pwk = request.redo_subinterval && context.kpass == 1 && zgpf1.kmstsl == 1;
  if (load_from_pwk) {
    // A redo follows only an attempt whose first pass kept the entries of its shocked columns.
    if (!step.ewk_written) return routine.internal_error("E-Redone subinterval without its stored LHS");
    if (!read_stored_lhs(routine, step.ewk)) return;
  }
  if (zgdebg::debg(kDebugPauses)) {
    pause_for_return(routine, "About to call ZGSIM1. C/R to continue");
    if (routine.failed()) return;
  }
  zgsim1(context, step, request.redo_subinterval, status);
  if (routine.failed()) return;
  if (load_from_pwk) {
    if (request.use48) {
      load_first_step_factors(routine, dqinc1::totrow, lhsnz1, request.scale_equations);
    } else {
      load_first_step_factors28(routine, dqinc1::totrow, request.scale_equations);
    }
    if (routine.failed()) return;
    report_before_solve(routine, dqinc1::totrow);
    if (routine.failed()) return;
    zgs3c(context.kpass, request.transpose, request.scale_equations, status);
    if (routine.failed()) return;
    return after_solve(routine, context, step, request);
  }
  int lhsnz = 0;
  // Prepared even when the factors come from an LU file and neither refinement nor the warnings need the
  // left-hand side: the factors of the file are tried on it before they are used (load_lu_factors).
  if (!prepare_lhs(routine, context, request, lhsnz)) return;
  // MA28 destroys what it factorises: the copy for refinement and the warnings is kept before the dump and the
  // stop of the debug switches, so that a store that cannot hold it is reported first. The LU work keeps it
  // again at each of its cycles; at the first the entries are the same.
  if (!request.use48 && !keep_ma28_copy(routine, lhsnz)) return;
  if (zgdebg::debg(kDebugStopBeforeLu)) return routine.fail("E-Need to fix up DEBG option 101 - open transparent");
  if (zgdebg::debg(kDebugLhsByColumns)) {
    dump_lhs_by_columns(routine, lhsnz, dqinc1::totrow);
    if (routine.failed()) return;
  }
  // ---- the LU work, in cycles: a refactorisation that fails is followed by one new analysis, and a lack of
  // room by larger arrays and the same left-hand side ----
  // A cycle after larger arrays starts again from the left-hand side as it was prepared for the LU routines,
  // not from the start of the step: unless the equations sent the shocked columns straight to the right-hand
  // sides, these were formed from the shocked columns of the store, which the preparation then dropped (moving
  // the endogenous columns down and renumbering them); and the entries are transposed and scaled already.
  // None of it can be done a second time on what was saved, so the messages of the pass are not repeated.
  bool reuse_failed = false;
  ReuseDecision decision;
  bool need_room = false;
  bool refactorise = false;
  while (load_from_lu && !load_lu_factors(routine, dqinc1::totrow, lhsnz, context.kpass, request.use48,
                                          request.scale_equations, reuse, need_room, refactorise)) {
    if (refactorise) {
      load_from_lu = false;
      break;
    }
    if (!need_room || !save_lhs(routine, lhsnz) || !enlarge_and_restore(routine, step, lhsnz)) return;
  }
  if (load_from_lu) {
    lhsnz1 = lhsnz;
    nwnz.redo = false;  // the enlarged arrays began a new cycle, which has now read the factors
  }
  if (!load_from_lu && !request.use48) {
    if (!factorise_with_ma28(routine, context, step, request, lhsnz)) return;
  }
  for (; !load_from_lu && request.use48;) {
    // The decision on the pivots is made in the first cycle of the step only; a later cycle analyses afresh
    // what it was given. Larger arrays follow only an analysis, whose entries were saved after the decision
    // had written their structure, so a second comparison would only meet that structure again; the modified
    // equations of a singular system are a system of their own, which no kept pivots fit.
    if (!nwnz.redo) {
      omit_listed_entries(lhsnz, request.use48, routine);
      if (routine.failed()) return;
      // An attempt count of 0 is a run that has begun no subinterval yet, so its step belongs to the first
      // attempt.
      decision = zgsim3({.reuse_pivots = reuse, .pass = context.kpass, .attempts = std::max(context.kattmp, 1),
                         .keep_adding = keep_adding, .modify_option = request.modify_option,
                         .reuse_failed = reuse_failed, .transposed = request.transpose},
                        lhsnz, lhsnz1, status);
      if (routine.failed()) return;
    }
    // The test of LU alternatives takes the place of the first factorisation, after the decision on the pivots.
    if (testing_lu_alternatives()) return test_lu_alternatives(routine, alternatives_step(context, step, lhsnz));
    nwnz.redo = false;
    if (decision.full_analysis && !save_lhs(routine, lhsnz)) return;
    LuStep lu{.n = dqinc1::totrow, .lhsnz = lhsnz, .kstepa = context.kpass, .npassa = context.npass,
              .reuse_pivots = reuse, .first_step_of_run = first_step_of_run(context),
              .transposed = request.transpose, .attempts = std::max(context.kattmp, 1),
              .fractions = step.fractions, .report_memory = &step.report_memory};
    const LuOutcome outcome = factorise_step(routine, lu, decision);
    if (routine.failed()) return;
    if (outcome == LuOutcome::factorised) break;
    if (outcome == LuOutcome::modified) {
      // The modified system is analysed afresh.
      lhsnz = lu.lhsnz;
      context.npass = 1;
      decision = {};
      nwnz.redo = true;
      continue;
    }
    if (outcome == LuOutcome::reuse_failed) {
      // A failed reuse of the pivots is followed by a factorisation afresh: a second failure in one step is a
      // fault of the program, and the step would go round without end.
      if (reuse_failed) return routine.internal_error("E-Reusing pivots failed twice in one step");
      reuse_failed = true;
      continue;
    }
    if (!enlarge_and_restore(routine, step, lhsnz)) return;
    decision = {};
  }
  // Factors read from an LU file have no blocks of this run's LU work to report.
  if (request.use48 && !load_from_lu) report_lu_blocks(routine, decision.full_analysis);
  if (routine.failed()) return;
  // With automatic accuracy the first step of a subinterval's first attempt keeps its factors for a redo,
  // whether or not pivots are reused. A redo takes them back (above, before any factorisation) and writes
  // none, as the MA28 work says too.
  const bool with_factors =
      zgrcw1.automatic_accuracy && context.kpass == 1 && zgpf1.kmstsl == 1 && !request.redo_subinterval;
  if (request.use48 && !load_from_lu && (decision.full_analysis || decision.modify_pivot_info)) {
    if (decision.modify_pivot_info && (reuse || with_factors)) {
      routine.say(" [ModifyPivotInfo is true. Writing pivot info in ZGSIM.]");
    }
    if (reuse && analysis_writes_pivot_section()) {
      // The analysis has written its section; a modified one is written in the same form, as the later steps
      // read that section back and would otherwise find the pivots of the analysis beside a modified structure.
      if (!decision.full_analysis) write_pivot_image_records(routine, pivath, dqinc1::totrow, lhsnz);
    } else if (reuse) {
      write_pivot_records(routine, pivath, dqinc1::totrow, lhsnz, with_factors, request.scale_equations);
    } else if (with_factors) {
      // Also under the debug switch that has the analysis write its pivot section: it writes one only when
      // pivots are reused, so without reuse a redone subinterval would find the first step's factors nowhere.
      write_first_step_records(routine, dqinc1::totrow, lhsnz, request.scale_equations);
      lhsnz1 = lhsnz;
    }
    if (routine.failed()) return;
  }
  if (first_of_run && zglg1.savelu) {
    save_lu_file(routine, dqinc1::totrow, request.use48, request.scale_equations);
    if (routine.failed()) return;
  }

  // ---- the solutions ----
  report_before_solve(routine, dqinc1::totrow);
  if (routine.failed()) return;
  zgs3c(context.kpass, request.transpose, request.scale_equations, status);
  if (routine.failed()) return;
  after_solve(routine, context, step, request);
}

}  // namespace

void zgsim(const PassContext& pass, StepState& step, const StepRequest& given, Status& status) {
  const Routine routine("ZGSIM", status);
  // The lines of the step's messages, the texts of its numbers and the work lists of the routines it calls are
  // made on the heap: memory refused for one ends the step as its allocation failure, with its trace line once,
  // and not as an exception past it.
  with_work_arrays(routine, [&] { solve_step(pass, step, given, routine); });
}

int first_step_pivot_entries() { return lhsnz1; }

void take_first_step_pivot_entries(int entries) { lhsnz1 = entries; }

}  // namespace yarv
