// The MA48 work of a step: a new analysis or a refactorisation with the kept pivots, and the pivot records.
#include "solve/internal/step_lu.h"

#include <algorithm>
#include <vector>

#include "files/files.h"
#include "frame/common/cd9077.h"
#include "frame/common/cplog4.h"
#include "frame/common/fqnz2.h"
#include "frame/common/nwnz.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgstmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "frame/common/mslave.h"
#include "solve/internal/block_reports.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/solve_diagnostics.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/singular_lhs.h"
#include "solve/internal/step_factor_sizes.h"
#include "solve/internal/store_growth.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugPretendReuseFailed = 38;
constexpr int kDebugNoRateInAnalysis = 128;
constexpr int kDebugReallocation = 107;
constexpr int kDebugCheckRestoredLhs = 54;
constexpr int kDebugLhsDumpListed = 32;
constexpr int kDebugPauses = 135;
constexpr int kDebugCompressions = 113;
constexpr int kDebugCompressionsSuppressed = 115;
constexpr int kDebugListingsToLog = 49;
constexpr int kDebugFullListingsToLog = 50;
constexpr int kDebugNumericallySingular = 46;
constexpr int kDebugAnalysisWritesPivots = 53;
constexpr int kDebugDiagonalPivots = 154;
constexpr int kDebugPivotInfo = 3;
constexpr int kDumpLimit = 6000;
constexpr std::string_view kLhsDumpName = "zgxxx.olh";

using namespace zgsim_state;

void write_analysed_pivot_section(const Routine& routine, const LuStep& step);

// The memory report after the arrays grew during a call of the LU routines: after an analysis when any of the
// three sizes grew, after a refactorisation (columns_too false) when MMNZ or MMNZ1 did.
bool report_growth(const Routine& routine, const LuStep& step, const StoreSizes& before, bool columns_too = true) {
  if (!step.report_memory || !*step.report_memory) return true;
  if (zgmnz::mmnz <= before.mmnz && zgmnz::mmnz1 <= before.mmnz1 &&
      (!columns_too || zgmnz::mmnz2 <= before.mmnz2)) {
    return true;
  }
  (*step.report_memory)({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}, {zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2},
                        routine.status());
  return !routine.failed();
}

StoreSizes current_sizes() { return {zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}; }

void raise_factor_sizes(int needed) {
  fqnz2.minnz = std::max(fqnz2.minnz, needed);
  fqnz2.minnz1 = std::max(fqnz2.minnz1, needed);
}

// The step's entries in pivot-structure order, kept while a refactorisation with reused pivots is tried, so
// that a failure can hand them to a new analysis.
struct KeptLhs {
  std::vector<float> values;
  std::vector<int> rows;
  std::vector<int> pointers;

  // The rows are those of the store, or those listed in zgmnz::eqcol after row_list_start when it is positive.
  // A lack of memory for the copy is the routine's allocation failure (false).
  bool keep(const Routine& routine, int n, int lhsnz, int row_list_start = 0) {
    const int* first_row = row_list_start > 0 ? zgmnz::eqcol.data() + row_list_start : zgmnz::eqrow.data();
    return make_work_copy(routine, values,
                          std::span<const float>(zgmnz::eqcoef.data(), static_cast<std::size_t>(lhsnz))) &&
           make_work_copy(routine, rows, std::span<const int>(first_row, static_cast<std::size_t>(lhsnz))) &&
           make_work_copy(routine, pointers,
                          std::span<const int>(dqinc5::colptr.data(), static_cast<std::size_t>(n) + 1));
  }
  void restore(int n) {
    std::copy(values.begin(), values.end(), zgmnz::eqcoef.begin());
    std::copy(rows.begin(), rows.end(), zgmnz::eqrow.begin());
    std::copy(pointers.begin(), pointers.end(), dqinc5::colptr.begin());
    for (int column = 1; column <= n; ++column) {
      for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) zgmnz::eqcol(k) = column;
    }
  }
};

std::span<const bool> debug_switches() { return zgdebg::debg; }

// Debug switch 54: the dump of the step's LHS, opened again. False (status set) when it cannot be.
int reopen_lhs_dump(const Routine& routine) {
  const int unit = new_unit("OLH", routine.status());
  if (routine.failed()) return 0;
  // The opening holds the file in memory: memory refused for it is the routine's allocation failure.
  bool opened = false;
  with_work_arrays(routine,
                   [&] { opened = opseq2(unit, kLhsDumpName, "wro", "unformatted", 0, routine.status()); });
  if (!opened) {
    if (!routine.failed()) routine.fail("E-OLH not reopened");
    return 0;
  }
  return routine.failed() ? 0 : unit;
}

// Reads the dump back (values, rows, column pointers) and deletes it; under debug switch 32 lists it.
bool read_lhs_dump(const Routine& routine, int n, KeptLhs& dumped) {
  const int unit = reopen_lhs_dump(routine);
  if (unit == 0) return false;
  // The dump holds the step's own entries, which can be more than the pivot structure's, so the room is that
  // of the store rather than one more than the structure's entries; the column pointers are one per column.
  const int room = std::max(zgmnz::mmnz1, zgmnz::mmnz);
  Status& status = routine.status();
  if (!make_work_vector(routine, dumped.values, room) || !make_work_vector(routine, dumped.rows, room) ||
      !make_work_vector(routine, dumped.pointers, std::int64_t{n} + 1)) {
    close_and_free(unit, "keep", status);
    return false;
  }
  const int values = r1r1bd(unit, "OLH values", dumped.values, 1, status);
  const int rows = routine.failed() ? 0 : rd1i1b(unit, dumped.rows, 1, status);
  if (!routine.failed()) tsteqi(rows, values, "E 1 121", status);
  const int pointers = routine.failed() ? 0 : rd1i1b(unit, std::span(dumped.pointers).first(static_cast<std::size_t>(n)), 1, status);
  if (!routine.failed()) tsteqi(pointers, n, "E 1 122", status);
  if (routine.failed()) {
    close_and_free(unit, "keep", status);
    return false;
  }
  dumped.values.resize(static_cast<std::size_t>(values));
  dumped.rows.resize(static_cast<std::size_t>(rows));
  dumped.pointers[static_cast<std::size_t>(n)] = values + 1;
  if (zgdebg::debg(kDebugLhsDumpListed)) {
    routine.say("DEBG(32) output from ZGSIM");
    routine.say("EQCOEF:");
    list_reals(routine, std::span<const float>(dumped.values).first(std::min<std::size_t>(dumped.values.size(), kDumpLimit)));
    routine.say("EQROW:");
    list_integers(routine, std::span<const int>(dumped.rows).first(std::min<std::size_t>(dumped.rows.size(), kDumpLimit)));
    routine.say("COLPTR:");
    list_integers(routine, std::span<const int>(dumped.pointers).first(std::min<std::size_t>(static_cast<std::size_t>(n), kDumpLimit)));
    routine.say("End of DEBG(32) output from ZGSIM");
  }
  close_and_free(unit, "delete", status);
  return !routine.failed();
}

// After a refactorisation with reused pivots failed: the LHS in its own order again, from the image of the
// permuted matrix that the analyse left in the store, sorted by columns. Under debug switch 54 it is compared
// with the dump of the step's entries written before the refactorisation ("zgxxx.olh"), read back.
bool restore_from_pivot_structure(const Routine& routine, int n, int lhsnz) {
  zgolhs(lhsnz, n, zgmnz::eqrow, zgmnz::eqcol, dqinc5::ikeep1, routine.status());
  if (routine.failed()) return false;
  mc20a(n, lhsnz, routine.status());
  if (routine.failed()) return false;
  if (!zgdebg::debg(kDebugCheckRestoredLhs)) return true;
  KeptLhs dumped;
  if (!read_lhs_dump(routine, n, dumped)) return false;
  // Every nonzero of the restored LHS (the pivot structure, zeros where the step has no entry) must be an
  // entry of the step's LHS with the same value.
  zgcsp(n, lhsnz, zgmnz::eqcoef, zgmnz::eqrow, dqinc5::colptr, static_cast<int>(dumped.values.size()), dumped.values,
        dumped.rows, dumped.pointers, routine.status());
  if (routine.failed()) return false;
  routine.say(" [DEBG(54). Checked restored LHS is ok]");
  return !routine.failed();
}

// The MA48 failures handed to the report. It gets no MA28A flag or MA28A minimum lengths (MINICN, MINIRN): it
// reads them only for a failure of "ma28a", and no MA28A call belongs to an MA48 step, so they stay 0.
LuFailure failure_of(std::string_view routine) {
  return {.routine = routine, .info = info, .kind = 'm', .size1 = zgmnz::mmnz1,
          .name1 = "MMNZ1 declared in the main program", .size2 = zgmnz::mmnz, .name2 = "MMNZ"};
}

// Returns false when the step cannot go on with this analysis; singular is set when it failed because the
// failure report found the LHS structurally singular. With kept_pivots (debug switch 180) the analysis takes
// the permutations of the kept pivot information, which KEEP holds.
bool analyse(const Routine& routine, LuStep& step, bool kept_pivots, LuOutcome& outcome, bool& singular) {
  const StoreSizes before = current_sizes();
  zgnzbg.lhsnz = std::max(zgnzbg.lhsnz, step.lhsnz);
  qvaprw("before call to MA48A", "", routine.status());
  if (routine.failed()) return false;
  if (zg48or.use_original) {
    routine.say(" [Calling MA48A.]");
    if (routine.failed()) return false;
    ma48a(step.n, step.n, step.lhsnz, 1, zgmnz::mmnz48, zgmnz::eqcoef, zgmnz::eqrow, zgmnz::eqcol, dqinc5::ikeep1,
          cntl, icntl, dqinc5::iww, info, rinfo, debug_switches(), zgma48a1, zgma48a2, routine.status());
  } else {
    if (zgdebg::debg(kDebugPauses)) {
      pause_for_return(routine, "About to call MA48AG. C/R to continue");
      if (routine.failed()) return false;
    }
    routine.say(" [Calling MA48AG with LHSNZ=%i.]", step.lhsnz);
    if (routine.failed()) return false;
    int job = 1;
    if (kept_pivots) {
      // The pivot-reuse comparison has read the permutations of the kept pivot information into KEEP. They
      // are not read here: the comparison then wrote the new pivot structure, followed by the bare header of
      // this analysis' pivot section, and named that section in pivath; a later pass's kept section, under
      // "PIV2", was written over. pivath no longer names the kept section, and the one it names is empty.
      job = 2;
      routine.say("Calling MA48AG with JOB=2");
      if (routine.failed()) return false;
    }
    if (zgdebg::debg(kDebugDiagonalPivots)) {
      // Pivots on the diagonal only, the matrix kept in one block.
      job = 3;
      dqinc5::iww(1) = 1;
      dqinc5::iww(2) = 1;
      dqinc5::iww(3) = 0;
    }
    ma48ag(step.n, step.n, step.lhsnz, job, dqinc5::ikeep1, cntl, icntl, dqinc5::iww, info, rinfo, debug_switches(),
           zgma48a1, zgma48a2, store_growth(), arithmetic_check(), routine.status());
  }
  if (routine.failed()) return false;
  qvaprw("during call to MA48A", "", routine.status());
  if (routine.failed()) return false;
  step.analysed = true;
  raise_factor_sizes(info[2]);
  fqnz2.minnz2 = std::max(fqnz2.minnz2, info[2]);
  raise_shared_sizes();
  if (!report_growth(routine, step, before)) return false;
  if (zgdebg::debg(kDebugCompressions)) {
    if (zg48or.use_original) {
      routine.say(" [There were %i compressions in MA48A.]", info[1]);
    } else if (zgdebg::debg(kDebugCompressionsSuppressed)) {
      routine.say(" [%i compressions in %t were suppressed by DEBG(115).]", info[1], "MA48AG");
    } else {
      routine.say(" [There were %i compressions in %t.]", info[1], "MA48AG");
    }
    if (routine.failed()) return false;
  }
  if (info[0] == 0) return true;
  if (cd9077.can_grow && info[0] == -3) {
    nwnz.new_mmnz = nwnz.new_mmnz1 = info[2];
    if (info[2] > zgmnz::mmnz1 || info[2] > zgmnz::mmnz) {
      if (zgdebg::debg(kDebugReallocation)) {
        routine.say(" [ZGSIM5. Need to increase MMNZ etc found in MA48A.]");
        if (routine.failed()) return false;
      }
      outcome = LuOutcome::need_more_room;
      return false;
    }
    routine.internal_error("E-NWMNZ,NWMNZ1 problem");
    return false;
  }
  fqiflg("zg", failure_of("ma48a"), routine.status());
  singular = info[0] == -4 && routine.status().failed();
  return !routine.failed();
}

}  // namespace

bool analysis_writes_pivot_section() { return zgdebg::debg(kDebugAnalysisWritesPivots); }

void write_lhs_dump(const Routine& routine, int lhsnz, int m) {
  Status& status = routine.status();
  const int unit = new_unit("OLH", status);
  if (routine.failed()) return;
  // The opening holds the file in memory: memory refused for it is the routine's allocation failure, as in
  // reopen_lhs_dump.
  bool opened = false;
  with_work_arrays(routine, [&] { opened = opseq2(unit, kLhsDumpName, "new", "unformatted", 0, status); });
  if (!opened) {
    if (!routine.failed()) routine.fail("E-OLH not open");
    return;
  }
  wr1r1b(unit, zgmnz::eqcoef, 1, lhsnz, status);
  if (!routine.failed()) wr1i1b(unit, zgmnz::eqrow, 1, lhsnz, status);
  if (!routine.failed()) wr1i1b(unit, dqinc5::colptr, 1, m, status);
  close_and_free(unit, "keep", status);
  if (routine.failed()) return;
  if (zgdebg::debg(kDebugLhsDumpListed)) {
    dump_lhs(routine, "DEBG(32) output from ZGSIM3", "End of DEBG(32) output from ZGSIM3", lhsnz, m, kDumpLimit);
  }
}

void discard_lhs_dump(const Routine& routine) {
  const int unit = reopen_lhs_dump(routine);
  if (unit != 0) close_and_free(unit, "delete", routine.status());
}

StoreGrowth store_growth() {
  return [](std::string_view caller, std::string_view dowhich, int use_rate, std::int64_t needed, int& compress_on,
            Status& status) {
    bool compress = false;
    zgmnz::zgsvramnz(caller, dowhich == "3" ? zgmnz::Grow::all : zgmnz::Grow::coefficients_and_rows,
                     use_rate != 0 && !zgdebg::debg(kDebugNoRateInAnalysis), needed, compress, status);
    compress_on = compress ? 1 : 0;
  };
}

ArithmeticCheck arithmetic_check() {
  return [](std::string_view where, Status& status) { qvaprw(where, "", status); };
}

void LuClocks::report(const Routine& routine, std::string_view cpu_format, std::string_view elapsed_label) const {
  if (!zgpf1.report_cpu) return;
  routine.say(cpu_format, qvcpu() - cpu);
  if (!routine.failed()) qvrelaps({elapsed_label}, elapsed, routine.status());
}

bool start_lu_work(const Routine& routine, const LuStep& step) {
  // The dense kernels of the factorisation take their work room from the system: a run that the system refuses
  // it cannot factorise, and stops here, before the LU work is announced.
  if (!lu::blas_ready(routine)) return false;
  if (step.alternatives_test) return true;
  routine.say(R"(\n (Calculating the LU decomposition.))");
  routine.say(" [KSTEPA=%i, NPASSA=%i]", step.kstepa, step.npassa);
  if (zgmnz::numnwalnz > 0) {
    routine.say(R"( [Have been %i extra reallocations of MMNZ,MMNZ1. This may be\x\n   slowing down this sim considerably. A suitable\n%t\n%t.])",
                zgmnz::numnwalnz, R"(   "start with MMNZ = <value> ;" statement)", "    may speed things up");
    if (!routine.failed()) qvmanref::manreftt("qvd3.13.3", "[See section 13.3 of QVD-3.]", routine.status());
  }
  if (cplog4.automatic_accuracy && !routine.failed()) {
    routine.say(" [Completed %r %t. Subint %i will do %r.]", static_cast<float>(100.0 * step.fractions.done),
                "percent of the whole sim", zgpf1.ksint, static_cast<float>(100.0 * step.fractions.length));
  }
  return !routine.failed();
}

namespace {

// The largest sizes of the run under memory sharing take the stored sizes too; true when the store's rows or
// values are shorter than them.
bool shared_store_is_short() {
  if (zgstmnz.mmnz > 0 && zgstmnz.mmnz1 > 0) {
    zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgstmnz.mmnz);
    zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgstmnz.mmnz1);
  }
  return zgnzbg.mmnz > zgmnz::mmnz || zgnzbg.mmnz1 > zgmnz::mmnz1;
}

// The store's rows and values grown to the largest sizes seen, their contents kept.
bool grow_to_largest_sizes(const Routine& routine, std::string_view caller) {
  bool compress = false;
  zgmnz::zgsvramnz(caller, zgmnz::Grow::coefficients_and_rows, false, std::max(zgnzbg.mmnz, zgnzbg.mmnz1),
                   compress, routine.status());
  return !routine.failed();
}

// With memory sharing, after the analysis or before a refactorisation: the store at the largest sizes seen,
// and the column array, after an analysis, only as long as the map.
bool share_store(const Routine& routine, int lhsnz, bool full_analysis) {
  if (!zgmemwf::nzshm) return true;
  if (!shared_store_is_short() && !full_analysis) return true;
  zgmnz::zgsvraeqcol(lhsnz, routine.status());
  if (routine.failed() || !shared_store_is_short()) return !routine.failed();
  return grow_to_largest_sizes(routine, "ZGSIM5");
}

}  // namespace

bool restore_shared_store(const Routine& routine, std::string_view caller) {
  if (!zgmemwf::nzshm || !shared_store_is_short()) return true;
  return grow_to_largest_sizes(routine, caller);
}

namespace {

// The LU work of factorise_step, whose analysis stage reports under its own trace name: the messages and the
// lists of that stage are made on the heap, and memory refused for one of them is the analysis' allocation
// failure, with its trace line, then the step solver's.
LuOutcome factorise(const Routine& routine, const Routine& analysis, LuStep& step,
                    const ReuseDecision& decision) {
  Status& status = routine.status();
  const auto in_analysis = [&analysis](auto work) { with_work_arrays(analysis, work); };
  const int n = step.n;
  const LuClocks clocks;
  if (!start_lu_work(routine, step)) return LuOutcome::factorised;

  // ---- the analysis ----
  // Two descriptions of the step's LU work disagree on when the run's pivot threshold goes into CNTL(2): only
  // before an analysis, or before every factorisation. The second is followed: a refactorisation that partly
  // reuses the pivots of an earlier step (JOB 81) chooses each pivot of a non-triangular block again among
  // the entries of at least CNTL(2) times the largest of its column, and must choose by the run's threshold
  // rather than by the default of ma48i. The fast refactorisation with the same pivots (JOB 2) does not read
  // CNTL(2); for it the value shows only in the listings of debug switches 49 and 50. The defaults themselves
  // are set once at the start of the step's LU work, and within the step only these lines change the arrays,
  // setting the same values before every factorisation (the comparison of LU alternatives, which sets them
  // afresh for each of its runs, ends the run), so each analysis of the step sees them as set there.
  cntl[1] = zgpf1.harwell_u;
  const bool to_log = zgdebg::debg(kDebugListingsToLog) || zgdebg::debg(kDebugFullListingsToLog);
  if (to_log && (qvlog().mode == 'l' || qvlog().mode == 'b')) {
    // The routines' own printing goes to the LOG file. Like the threshold, it is set before every
    // factorisation, not only before an analysis: the arrays are set afresh at each step, and a step that
    // only refactorises with the kept pivots would otherwise list nothing of that refactorisation under the
    // switches. The print level goes with the units: without a LOG file they stay 0, so that no level would
    // print anything, and the level too keeps the default 0 of ma48i.
    icntl[0] = icntl[1] = qvlog().unit;
    icntl[2] = zgdebg::debg(kDebugFullListingsToLog) ? 4 : 3;
  }
  KeptLhs kept;
  LuOutcome outcome = LuOutcome::factorised;
  if (decision.full_analysis) {
    bool singular = false;
    bool analysed = false;
    in_analysis([&] { analysed = analyse(analysis, step, decision.kept_pivots, outcome, singular); });
    if (!analysed) {
      // An analysis that found the factor space too short has left KEEP unfinished (its blocks need not be
      // formed yet), so neither the test of debug switch 46 nor the reports of the blocks look at it: the step
      // is analysed again at once in the enlarged arrays, and they follow that analysis.
      if (outcome == LuOutcome::need_more_room && zgmnz::mmnz < 2 * step.lhsnz) {
        routine.internal_error("E-MMNZ,LHNZOR problem");
      }
      if (singular &&
          report_structural_singularity(n, step.lhsnz, step.first_step_of_run, step.transposed, routine)) {
        return LuOutcome::modified;
      }
      return outcome;
    }
    in_analysis([&] {
      clocks.report(analysis, "  [CPU time for MA48A is %r seconds.]", "  Elapsed time for MA48A is:");
    });
    if (analysis.failed()) return outcome;
    if (step.reuse_pivots && analysis_writes_pivot_section()) {
      in_analysis([&] { write_analysed_pivot_section(analysis, step); });
      if (analysis.failed()) return outcome;
    }
    bool shared = false;
    in_analysis([&] { shared = share_store(analysis, step.lhsnz, true); });
    if (!shared) return outcome;
    if (zgdebg::debg(kDebugNumericallySingular)) {
      // A test of the numerically singular stop, at one fixed step of the run.
      const bool here = mslave::isslave ? mslave::thisslaveksinta == 1 && zgpf1.kpass == 3
                                        : step.attempts == 1 && zgpf1.kpass == 2;
      if (here) {
        zgsin1.singular = true;
        routine.fail("E-LHS numerically singular - DEBG(46)");
        return outcome;
      }
    }
    // The blocks of the analysis, before the factorisation that follows it.
    report_analysis_blocks(routine, n, step.transposed);
    if (routine.failed()) return outcome;
  } else {
    bool shared = false;
    in_analysis([&] { shared = share_store(analysis, step.lhsnz, false); });
    if (!shared) return outcome;
    if (!decision.modify_pivot_info) {
      if (step.reuse_pivots && !kept.keep(routine, n, step.lhsnz)) return outcome;
      zgsim5a(pivath, n, step.lhsnz, false, status);
      if (analysis.failed()) return outcome;
    } else if (step.reuse_pivots && !kept.keep(routine, n, step.lhsnz, decision.row_list_start)) {
      return outcome;
    }
  }

  // ---- the factorisation ----
  int job = 1;
  if (!decision.full_analysis && !analysis_writes_pivot_section()) {
    if (!decision.modify_pivot_info || decision.all_above) {
      job = 2;
      routine.say(" (Calculating the LU decomposition reusing pivots.)");
    } else {
      job = 81;
      routine.say(" [Calling MA48B with JOB=1 - partial reuse of pivots]");
    }
    if (routine.failed()) return outcome;
  }
  const bool reusing = step.reuse_pivots && !decision.full_analysis;
  zgnzbg.lhsnz = std::max(zgnzbg.lhsnz, step.lhsnz);
  const StoreSizes before = current_sizes();
  qvaprw("before call to MA48B", "", status);
  if (routine.failed()) return outcome;
  if (zg48or.use_original) {
    routine.say(" [Calling MA48B.]");
    if (routine.failed()) return outcome;
    ma48b(n, n, step.lhsnz, job == 81 ? 1 : job, zgmnz::mmnz48, zgmnz::eqcoef, zgmnz::eqrow, zgmnz::eqcol,
          dqinc5::ikeep1, cntl, icntl, dqinc5::simrw, dqinc5::iww, info, rinfo, debug_switches(), status);
  } else {
    routine.say(" [Calling MA48BG.]");
    if (routine.failed()) return outcome;
    ma48bg(n, n, step.lhsnz, job, zgmnz::eqcol, dqinc5::ikeep1, cntl, icntl, dqinc5::simrw, dqinc5::iww, info,
           rinfo, debug_switches(), store_growth(), status);
  }
  if (routine.failed()) return outcome;
  qvaprw("during call to MA48B", "", status);
  if (routine.failed()) return outcome;
  raise_factor_sizes(info[3]);
  // A refactorisation raises the largest MMNZ and MMNZ1 of the run only: the largest MMNZ2 stays the length
  // that the analyses needed, to which a failed reuse of pivots restores the column array.
  if (zgmemwf::nzshm) {
    zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
    zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
  }
  if (!report_growth(routine, step, before, false)) return outcome;
  if (zgdebg::debg(kDebugPretendReuseFailed) && info[0] == 0 && reusing) {
    routine.say(R"(\n DEBG(38). Pretending reuse in MA48B failed. %t.\n)", "Setting INFO(1)=-7");
    if (routine.failed()) return outcome;
    info[0] = -7;
  }
  if (info[0] != 0) {
    if (reusing) {
      routine.say(" (For information only - reusing %s. INFO(1) = %i.)", "pivots unsuccessful", info[0]);
      routine.say(R"( (Although reusing pivots was unsuccessful, we can %s\x\n  simulation by recomputing the LU decomposition %s.))",
                  "continue the", "from scratch");
      if (routine.failed()) return outcome;
      if (zgmemwf::nzshm && zgmnz::mmnz2 < zgnzbg.mmnz2) {
        // The analysis that follows needs the column array at its full length again.
        routine.say("  [Restoring MMNZ2 to value needed for MA48A.]");
        bool compress = false;
        if (!routine.failed()) {
          zgmnz::zgsvramnz("ZGSIM", zgmnz::Grow::all, false, zgnzbg.mmnz2, compress, routine.status());
        }
        if (routine.failed()) return outcome;
      }
      clocks.report(routine, "  [CPU time for (unsuccessful) MA48B is %r seconds.]",
                    "  Elapsed time for (unsuccessful) MA48B is:");
      if (routine.failed()) return outcome;
      // Entries summed into one place by the analyse leave fewer places than entries: the pivot structure
      // cannot give them back one by one, and the entries kept before the refactorisation are taken instead.
      const bool one_place_each = dqinc5::ikeep1(5 * n + 1 + n + 1) - 1 == step.lhsnz;
      if (!one_place_each) {
        kept.restore(n);
        if (zgdebg::debg(kDebugCheckRestoredLhs)) discard_lhs_dump(routine);
        if (routine.failed()) return outcome;
      } else if (!restore_from_pivot_structure(routine, n, step.lhsnz)) {
        return outcome;
      }
      return LuOutcome::reuse_failed;
    }
    if (info[0] == -3 && cd9077.can_grow) {
      // Only the published refactorise stops for room; the adapted one enlarges the store itself.
      nwnz.new_mmnz = nwnz.new_mmnz1 = info[3];
      if (info[3] <= std::min({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2})) {
        routine.internal_error("E-NWMNZ,NWMNZ1,MMNZ2 problem MA48");
        return outcome;
      }
      raise_factor_sizes(info[3]);
      if (zgdebg::debg(kDebugReallocation)) routine.say(" [ZGSIM. Need to increase MMNZ etc found in MA48B.]");
      return LuOutcome::need_more_room;
    }
    // The report knows the refactorise, adapted or published, by its five-letter name.
    fqiflg("zg", failure_of("ma48b"), status);
    if (routine.failed()) return outcome;
  }
  if (reusing && info[0] == 0 && zgdebg::debg(kDebugPivotInfo)) {
    routine.say("(Reusing pivots successful in MA48B.)");
    if (routine.failed()) return outcome;
  }
  if (reusing && zgdebg::debg(kDebugCheckRestoredLhs)) {
    discard_lhs_dump(routine);
    if (routine.failed()) return outcome;
  }
  clocks.report(routine, "  [CPU time for MA48B is %r seconds.]", "  Elapsed time for MA48B is:");
  if (routine.failed()) return outcome;
  if (decision.full_analysis || decision.modify_pivot_info) {
    routine.say(" (Minimum size of MMNZ and MMNZ1 to %s MA48 is %i.)", "allow LU decomposition by", info[3]);
    raise_factor_sizes(info[3]);
    if (zgdebg::debg(kDebugCompressions)) {
      routine.say(" Compressions in MA28: IRNCP = %i, ICNCP = %i.", ma28f.irncp, ma28f.icncp);
    }
  }
  clocks.report(routine, " [CPU time for LU decomposition is %r seconds.]", " Elapsed time for LU decomposition is:");
  routine.trace();
  return LuOutcome::factorised;
}

}  // namespace

LuOutcome factorise_step(const Routine& routine, LuStep& step, const ReuseDecision& decision) {
  const Routine analysis("ZGSIM5", routine.status());
  // The rest of the LU work is the step solver's: memory refused for its messages, texts and lists is the
  // step solver's allocation failure, reported here, before it could pass the analysis' name on its way out.
  LuOutcome outcome = LuOutcome::factorised;
  with_work_arrays(routine, [&] { outcome = factorise(routine, analysis, step, decision); });
  return outcome;
}

namespace {

// The records after the header, where the PWK file stands.
void write_records_after_header(const Routine& routine, std::string_view header, int n, int lhsnz,
                                bool with_factors, bool scaled, int rows) {
  Status& status = routine.status();
  const int unit = zgun1.pwkun;
  const int nb = dqinc5::ikeep1(6 * n + 5);
  const int keep_length = 6 * n + 2 + 3 * nb;
  if (!OutputRecord().text("MA48").write(unit, routine)) return;
  const int first_row = zgmnz::eqrow(1);
  wr1i1b(unit, zgmnz::eqrow, 1, rows, status);
  if (routine.failed()) return;
  // Writing the factors' row indices must leave them as they were; once, a compiler's code did not.
  if (zgmnz::eqrow(1) != first_row) {
    routine.say(R"(\n \%\% An internal error has occurred. This seems to\n%s)", "  be caused by a compiler bug.");
    routine.say(R"(\n  We suggest that you rerun this again, not reusing\n%s)",
                R"(  pivots. [That is, put "NRP = YES ;" in your Command file.])");
    routine.say(R"(\n If the rerun crashes again, please notify the%t.\n)", " Morvane developers");
    if (!routine.failed()) routine.fail(R"(E-Try "NRP = YES ;")");
    return;
  }
  wr1i1b(unit, zgmnz::eqcol, 1, lhsnz, status);
  if (routine.failed()) return;
  const bool first = header == "PIV1";
  if (!OutputRecord().text(first ? "IKP1" : "IKP2").write(unit, routine)) return;
  wr1i1b(unit, dqinc5::ikeep1, 1, keep_length, status);
  if (routine.failed()) return;
  if (with_factors) {
    // As many factors as row indices (see write_pivot_records), as the reader of the section expects.
    wr1r1b(unit, zgmnz::eqcoef, 1, rows, status);
    if (!routine.failed() && scaled) wr1r1b(unit, dqinc5::rscal, 1, n, status);
    if (!routine.failed() && scaled) wr1r1b(unit, dqinc5::cscal, 1, n, status);
    if (routine.failed()) return;
  }
  if (first && !OutputRecord().text("LH2 ").write(unit, routine)) return;
  pivath = header;
  zgpiv2lh2.piv2lh2valid = !first;
}

// The records after the header, the PWK file rewound and positioned after it.
void write_section(const Routine& routine, std::string_view header, int n, int lhsnz, bool with_factors, bool scaled,
                   int rows) {
  qvrew(zgun1.pwkun, routine.status());
  if (routine.failed()) return;
  posfil(zgun1.pwkun, header, routine.status());
  if (routine.failed()) return;
  write_records_after_header(routine, header, n, lhsnz, with_factors, scaled, rows);
}

// Debug switch 53: the pivot section of the analysis, written before the factorisation: the image of the
// permuted matrix (KEEP(6N+2) - 1 rows), the map and KEEP, after "PIV1" at the first pass, else "PIV2". Each
// count is checked where its records are written.
void write_analysed_pivot_section(const Routine& routine, const LuStep& step) {
  Status& status = routine.status();
  const int n = step.n;
  const int unit = zgun1.pwkun;
  const bool first = step.kstepa == 1;
  qvrew(unit, status);
  if (routine.failed()) return;
  posfil(unit, first ? "PIV1" : "PIV2", status);
  if (routine.failed()) return;
  if (!OutputRecord().text("MA48").write(unit, routine)) return;
  const int rows = dqinc5::ikeep1(6 * n + 2) - 1;
  if (rows > step.lhsnz) return routine.internal_error("E-ROWKP problem");
  wr1i1b(unit, zgmnz::eqrow, 1, rows, status);
  if (routine.failed()) return;
  wr1i1b(unit, zgmnz::eqcol, 1, step.lhsnz, status);
  if (routine.failed()) return;
  const int nb = dqinc5::ikeep1(6 * n + 5);
  if (nb > n) return routine.internal_error("E-NunDiagBlocks problem");
  if (!OutputRecord().text(first ? "IKP1" : "IKP2").write(unit, routine)) return;
  wr1i1b(unit, dqinc5::ikeep1, 1, 6 * n + 2 + 3 * nb, status);
  if (routine.failed()) return;
  if (first && !OutputRecord().text("LH2 ").write(unit, routine)) return;
  pivath = first ? "PIV1" : "PIV2";
  zgpiv2lh2.piv2lh2valid = !first;
}

// The block count read from KEEP sizes the KEEP record: beside a count above n, a negative count or a record
// longer than the KEEP store would be written from outside the array, so they are refused alike, before the
// section is begun.
bool diagonal_blocks_fit(const Routine& routine, int n) {
  const int nb = dqinc5::ikeep1(6 * n + 5);
  if (nb >= 0 && nb <= n && 6 * n + 2 + 3 * nb <= dqinc5::dkeep1) return true;
  routine.internal_error("E-NumDiagBlocks problem");
  return false;
}

}  // namespace

// The factor part written is INFO(4) long. A factorisation that succeeded keeps INFO(4) within the length it
// worked in, the smaller of MMNZ and MMNZ1, and factors read from an LU file were given arrays of their
// length; the count is held to that length all the same, so that no record is written from beyond the arrays,
// and the row indices and the factors are held alike, so that they stay as many as each other.
void write_pivot_records(const Routine& routine, std::string_view header, int n, int lhsnz, bool with_factors,
                         bool scaled) {
  if (!diagonal_blocks_fit(routine, n)) return;
  write_section(routine, header, n, lhsnz, with_factors, scaled, std::min(info[3], zgmnz::mmnz48));
}

void write_pivot_image_records(const Routine& routine, std::string_view header, int n, int lhsnz) {
  if (!diagonal_blocks_fit(routine, n)) return;
  write_section(routine, header, n, lhsnz, false, false, dqinc5::ikeep1(6 * n + 2) - 1);
}

// The factor part no longer than the arrays, as in write_pivot_records.
void write_first_step_records(const Routine& routine, int n, int lhsnz, bool scaled) {
  if (!diagonal_blocks_fit(routine, n)) return;
  qvrew(zgun1.pwkun, routine.status());
  if (routine.failed()) return;
  if (!OutputRecord().text("PIV1").write(zgun1.pwkun, routine)) return;
  write_records_after_header(routine, "PIV1", n, lhsnz, true, scaled, std::min(info[3], zgmnz::mmnz48));
}

namespace {

// The pivot section named by the header, read for the routine that asks for it: for a refactorisation with
// its pivots (zgsim5a), or, not `for_refactorise`, for the first step's factors that a redone subinterval
// takes back.
void read_pivot_section(const Routine& routine, std::string_view header, int n, int ne, bool keep_only,
                        int* image_length, std::string_view wrong_keep_mark, bool for_refactorise = true) {
  Status& status = routine.status();
  const float start = qvcpu();
  const int unit = zgun1.pwkun;
  qvrew(unit, status);
  if (routine.failed()) return;
  posfil(unit, header, status);
  if (routine.failed()) return;
  {
    InputRecord record(unit);
    const std::string name = record.text(4);
    if (record.failed(routine)) return;
    if (name != "MA48") return routine.internal_error("E-THEAD should be MA48");
  }
  const std::string keep_name = concat("IKP", header.substr(header.size() - 1));
  int image_rows = 0;
  if (!keep_only) {
    const int image = rd1i1b(unit, zgmnz::eqrow.slice(1, zgmnz::mmnz48), 1, status);
    image_rows = image;
    if (image_length != nullptr) *image_length = image;
    if (routine.failed()) return;
    const int columns = rd1i1b(unit, zgmnz::eqcol, 1, status);
    if (routine.failed()) return;
    // Two routines' descriptions disagree on how a failed check of the section ends the reader: with the
    // reader's trace line and the status again, or with its trace line alone. We follow the second, as after
    // any callee's error: the check writes the internal-error box and the reason under its own trace line, and
    // repeating the reason would print it twice. So with "E 1 844" and "E 1 842" below.
    tsteqi(columns, ne, "E 1 843", status);
    if (routine.failed()) return;
    InputRecord record(unit);
    const std::string name = record.text(4);
    if (record.failed(routine)) return;
    if (name != keep_name) {
      return routine.internal_error(wrong_keep_mark.empty() ? concat("E-THEAD should be ", keep_name)
                                                            : std::string(wrong_keep_mark));
    }
  } else {
    if (image_length != nullptr) *image_length = -1;
    posfil(unit, keep_name, status);
    if (routine.failed()) return;
  }
  const int count = rd1i1b(unit, dqinc5::ikeep1, 1, status);
  if (routine.failed()) return;
  if (count <= 6 * n + 4) return routine.internal_error("E-N1 problem");
  const int nb = dqinc5::ikeep1(6 * n + 5);
  tsteqi(count, 6 * n + 2 + 3 * nb, "E 1 844", status);
  if (routine.failed()) return;
  if (!keep_only && for_refactorise && analysis_writes_pivot_section()) {
    tsteqi(image_rows, dqinc5::ikeep1(6 * n + 2) - 1, "E 1 842", status);
    if (routine.failed()) return;
  }
  if (for_refactorise && zgdebg::debg(kDebugPivotInfo)) {
    routine.say(R"(\n (Pivot info read from '%s', ready for MA48B.))", header);
    if (zgpf1.report_cpu) {
      routine.say(R"(\n  [CPU time for reading %s MA48B is %r seconds.])", "pivot info for", qvcpu() - start);
    }
  }
}

}  // namespace

void zgsim5a(std::string_view header, int n, int ne, bool keep_only, Status& status, int* image_length,
             std::string_view wrong_keep_mark) {
  const Routine routine("ZGSIM5A", status);
  // The names of the section's records, its reasons and the notes of debug switch 3 are made on the heap: a
  // lack of memory for any of them is the reader's own allocation failure, with its trace line once, and not
  // an exception past it to the routine that asked for the section.
  with_work_arrays(
      routine, [&] { read_pivot_section(routine, header, n, ne, keep_only, image_length, wrong_keep_mark); });
  routine.trace();
}

}  // namespace yarv

namespace yarv {

namespace {

void read_first_step_factors(const Routine& routine, int n, int lhsnz, bool scaled) {
  Status& status = routine.status();
  int rows = 0;
  // Read by the reader of every pivot section, which also checks the count of the map against the entries of
  // the first step's pivot structure that was written with it ("E 1 843"). The count of the row indices is
  // the factors' own, checked against the factors below; nothing of the step after this reads it. The section
  // is not read for a refactorisation: its rows are not checked against the image of the permuted matrix, as
  // a section that the analysis writes under its debug switch is (the first step's factors are written by the
  // step solver, with their rows, also under it), and no pivot information is said to be ready for MA48B.
  read_pivot_section(routine, "PIV1", n, lhsnz, false, &rows, "E-Expect IKP1 here", false);
  if (routine.failed()) return;
  const int unit = zgun1.pwkun;
  // The factors are as many as their row indices.
  tsteqi(r1r1bd(unit, "MMNZ1", zgmnz::eqcoef, 1, status), rows, "E 1 8431", status);
  if (routine.failed()) return;
  read_factor_scales(routine, unit, n, scaled);
}

}  // namespace

void load_first_step_factors(const Routine& routine, int n, int lhsnz, bool scaled) {
  // The note on the factors read is a line made on the heap: memory refused for it is the step's allocation
  // failure, with its trace.
  with_work_arrays(routine, [&] { read_first_step_factors(routine, n, lhsnz, scaled); });
}

}  // namespace yarv
