// The MA28 work of a step: the kept copy of the left-hand side, a new analysis or a refactorisation with
// stored pivots, and the MA28 pivot records.
#include "solve/internal/step_lu28.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "files/files.h"
#include "frame/common/cd9077.h"
#include "frame/common/fqnz2.h"
#include "frame/common/nwnz.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/singular_lhs.h"
#include "solve/internal/step_factor_sizes.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugPivotsRead = 3;
constexpr int kDebugGrowth = 8;
constexpr int kDebugReallocation = 107;
constexpr int kDebugCompressions = 113;
constexpr int kDebugLuBlocks = 2;
constexpr int kDebugBlockEnds = 102;

using namespace zgsim_state;

bool copy_kept() { return copy_count > 0; }

// The lengths that MA28 may use: everything below the copy, and no more than the arrays hold.
int licn() { return std::min({copy_coef_start - 1, zgmnz::mmnz1, zgmnz::mmnz2}); }
int lirn() { return std::min(copy_row_start - 1, zgmnz::mmnz); }

// C, the size of the kept copy, with the check that both of its parts are equally long.
bool copy_size(const Routine& routine, std::string_view problem, int& c) {
  if (zgmnz::mmnz1 - copy_coef_start != zgmnz::mmnz - copy_row_start) {
    routine.internal_error(problem);
    return false;
  }
  c = zgmnz::mmnz1 - copy_coef_start + 1;
  return true;
}

// The step's entries while a refactorisation is tried without a kept copy: MA28B moves the values and the
// stored factor indices overwrite the columns, so a failure needs them from here.
struct EntriesInMemory {
  std::vector<float> values;
  std::vector<int> rows;
  std::vector<int> columns;

  void keep(int lhsnz) {
    values.assign(zgmnz::eqcoef.begin(), zgmnz::eqcoef.begin() + lhsnz);
    rows.assign(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + lhsnz);
    columns.assign(zgmnz::eqcol.begin(), zgmnz::eqcol.begin() + lhsnz);
  }
  void restore() const {
    std::copy(values.begin(), values.end(), zgmnz::eqcoef.begin());
    std::copy(rows.begin(), rows.end(), zgmnz::eqrow.begin());
    std::copy(columns.begin(), columns.end(), zgmnz::eqcol.begin());
  }
};

// Steps 3 and 4: the stored pivot information, read into the front of the column-index array and KEEP.
bool read_stored_pivots(const Routine& routine, int n) {
  const int unit = zgun1.pwkun;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  posfil(unit, pivath, routine.status());
  if (routine.failed()) return false;
  {
    InputRecord record(unit);
    const std::string mark = record.text(4);
    if (record.failed(routine)) return false;
    if (mark != "MA28") {
      routine.internal_error("E-THEAD should be MA28");
      return false;
    }
  }
  {
    InputRecord record(unit);
    record.text(4);
    ma28g.idisp[0] = record.integer();
    if (record.failed(routine)) return false;
  }
  ma28g.idisp[1] = rd1i1b(unit, std::span<int>(zgmnz::eqcol).first(static_cast<std::size_t>(licn())), 1,
                          routine.status());
  if (routine.failed()) return false;
  const int kept = rd1i1b(unit, dqinc5::ikeep1, 1, routine.status());
  if (routine.failed()) return false;
  tsteqi(kept, 5 * std::int64_t{n}, "E 2 220", routine.status());
  if (routine.failed()) return false;
  // Mends unsafe input: a damaged pivot record would send the refactorisation outside its arrays.
  if (ma28g.idisp[0] < 1 || ma28g.idisp[0] > ma28g.idisp[1] + 1) {
    routine.internal_error("E-IDISP problem in the MA28 pivot information");
    return false;
  }
  if (zgdebg::debg(kDebugPivotsRead)) {
    routine.say(R"(\n (Pivot info read from '%s', ready for MA28B.))", pivath);
  }
  routine.say(" (Calculating the LU decomposition reusing pivots.)");
  return !routine.failed();
}

void say_times(const Routine& routine, std::string_view which, const LuClocks& clocks) {
  if (zgdebg::debg(kDebugGrowth)) {
    routine.say(R"( ("Growth" estimate from %s is %r.))", which, dqinc5::simrw(1));
  }
  if (!zgpf1.report_cpu || routine.failed()) return;
  routine.say(" [CPU time for %s is %r seconds.]", which, qvcpu() - clocks.cpu);
  // The elapsed-time heading is made as a string: a lack of memory for it is the routine's allocation failure.
  if (!routine.failed()) {
    with_work_arrays(routine, [&] {
      qvrelaps({concat("Elapsed time for ", which, " is:")}, clocks.elapsed, routine.status());
    });
  }
}

// Step 12 with too little room: the new sizes, from the flag of the analysis.
LuOutcome ask_for_room(const Routine& routine, int iflag, int n) {
  std::int64_t word1 = 0, word2 = 0;
  if (iflag == -7) {
    word1 = std::int64_t{zgmnz::mmnz} + n;
    word2 = std::int64_t{zgmnz::mmnz1} + n;
  } else if (iflag == -5) {
    word1 = word2 = ma28f.minicn;
  } else {
    word1 = ma28f.minirn;
    word2 = ma28f.minicn;
  }
  if (word2 <= zgmnz::mmnz1 && word1 <= zgmnz::mmnz) {
    routine.internal_error("E-NWMNZ,NWMNZ1 problem MA28");
    return LuOutcome::factorised;
  }
  // Mends an overflow: sizes beyond the largest integer would wrap round to a smaller allocation.
  if (word1 > std::numeric_limits<int>::max() || word2 > std::numeric_limits<int>::max()) {
    routine.fail("E-MinMMNZ too large");
    return LuOutcome::factorised;
  }
  nwnz.new_mmnz = static_cast<int>(word1);
  nwnz.new_mmnz1 = static_cast<int>(word2);
  fqnz2.minnz = std::max(fqnz2.minnz, nwnz.new_mmnz);
  fqnz2.minnz1 = std::max(fqnz2.minnz1, nwnz.new_mmnz1);
  fqnz2.minnz2 = fqnz2.minnz1;
  if (zgdebg::debg(kDebugReallocation)) routine.say(" [ZGSIM. About to reallocate MMNZ etc after MA28A.]");
  return LuOutcome::need_more_room;
}

// Steps 9 to 12: the analysis. False when the step cannot go on with it (outcome says why).
bool analyse(const Routine& routine, LuStep& step, LuOutcome& outcome) {
  const LuClocks clocks;
  // The memory report of the run counts the largest left-hand side factorised (and, after the analysis, the
  // largest sizes of the arrays under memory sharing): each analysis raises them, whichever package it uses.
  zgnzbg.lhsnz = std::max(zgnzbg.lhsnz, step.lhsnz);
  qvaprw("before call to MA28A", "", routine.status());
  if (routine.failed()) return false;
  int iflag = 0;
  ma28ax(step.n, step.lhsnz, zgmnz::eqcoef, licn(), zgmnz::eqrow, lirn(), zgmnz::eqcol, zgpf1.harwell_u,
         dqinc5::ikeep1, dqinc5::iww, dqinc5::simrw, iflag, routine.status());
  if (routine.failed()) return false;
  qvaprw("during call to MA28A", "", routine.status());
  if (routine.failed()) return false;
  // Entries at one position were summed: the factors are those of the summed matrix.
  if (iflag == -14) iflag = 0;
  if (iflag == -1) info[9] = mc23b.numnz;
  int c = 0;
  if (!copy_size(routine, "E-MINIRN,MINICN problem 1", c)) return false;
  fqnz2.minnz = std::max(fqnz2.minnz, ma28f.minirn + c);
  fqnz2.minnz1 = std::max(fqnz2.minnz1, c + ma28f.minicn);
  fqnz2.minnz2 = fqnz2.minnz1;
  if (step.alternatives_test) {
    routine.say("  [Min value of MMNZ1=MMNZ2 is %i and %t %i.]", c + ma28f.minicn, "min value of MMNZ is",
                ma28f.minirn + c);
  }
  raise_shared_sizes();
  say_times(routine, "MA28A", clocks);
  if (routine.failed()) return false;
  if (iflag == 0) return true;
  if (!copy_size(routine, "E-MINIRN,MINICN problem 2", c)) return false;
  ma28f.minirn += c;
  ma28f.minicn += c;
  if (!cd9077.can_grow || iflag < -7 || iflag > -3) {
    fqiflg("zg", {.routine = "ma28a", .iflag = iflag, .info = info, .kind = 'm', .size1 = zgmnz::mmnz1,
                  .name1 = "MMNZ1 declared in main program", .size2 = zgmnz::mmnz,
                  .name2 = "MMNZ declared in the main program", .minicn = ma28f.minicn, .minirn = ma28f.minirn},
           routine.status());
    if (iflag == -1 &&
        report_structural_singularity(step.n, step.lhsnz, step.first_step_of_run, step.transposed, routine)) {
      outcome = LuOutcome::modified;
      return false;
    }
    return !routine.failed();
  }
  outcome = ask_for_room(routine, iflag, step.n);
  return false;
}

}  // namespace

bool keep_ma28_copy(const Routine& routine, int lhsnz) {
  copy_count = 0;
  copy_coef_start = zgmnz::mmnz1 + 1;
  copy_row_start = zgmnz::mmnz + 1;
  if (!zgpf1.iterative_refinement && !zgpf1.warn_equations) return true;
  if (zgmnz::mmnz1 < zgmnz::mmnz) {
    routine.internal_error("E-MMNZ,MMNZ1 problem");
    return false;
  }
  incpar(2 * std::int64_t{lhsnz}, zgmnz::mmnz, "MMNZ", routine.status());
  if (routine.failed()) return false;
  if (zgmnz::mmnz2 < zgmnz::mmnz1) {
    routine.say("MMNZ1=%i, MMNZ2=%i. Expect MMNZ2 >= MMNZ1.", zgmnz::mmnz1, zgmnz::mmnz2);
    if (!routine.failed()) routine.internal_error("E-MMNZ1,MMNZ2 problem (MA28) case");
    return false;
  }
  copy_coef_start = zgmnz::mmnz1 - lhsnz + 1;
  copy_row_start = zgmnz::mmnz - lhsnz + 1;
  copy_count = lhsnz;
  for (int k = 1; k <= lhsnz; ++k) {
    zgmnz::eqcoef(copy_coef_start - 1 + k) = zgmnz::eqcoef(k);
    zgmnz::eqcol(copy_coef_start - 1 + k) = zgmnz::eqcol(k);
    zgmnz::eqrow(copy_row_start - 1 + k) = zgmnz::eqrow(k);
  }
  // After the checks above this cannot fail; it is the step solver's own check of the copy.
  if (std::min({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}) < 2 * std::int64_t{lhsnz}) {
    routine.internal_error("E-MMNZ,1,2/LHSNZ problem");
    return false;
  }
  return true;
}

void restore_ma28_copy() {
  for (int k = 1; k <= copy_count; ++k) {
    zgmnz::eqcoef(k) = zgmnz::eqcoef(copy_coef_start - 1 + k);
    zgmnz::eqcol(k) = zgmnz::eqcol(copy_coef_start - 1 + k);
    zgmnz::eqrow(k) = zgmnz::eqrow(copy_row_start - 1 + k);
  }
}

bool ma28_analysis_needed(const LuStep& step, bool fresh_cycle, Status& status) {
  int lunz = 0;
  std::array<int, 2> stored{};
  // The stored pivots are read under the header that pivath names, whatever it holds: with reuse on, every
  // step that reads them (not the first pass of the first calculation, not a redo cycle) follows an analysis or
  // a loaded LU file that wrote them and named them, so no run reaches a pivath of "????" here; a work file
  // without the header fails in its reader like any other fault of that file, rather than being analysed
  // afresh in silence.
  const bool needed = zgsim4({.kstepa = step.kstepa, .kmstsl = zgpf1.kmstsl, .reuse_pivots = step.reuse_pivots,
                              .fresh_cycle = fresh_cycle, .unit = zgun1.pwkun,
                              .header = pivath, .licn_plus_1 = licn() + 1},
                             stored, lunz, status);
  return needed || status.failed();
}

LuOutcome factorise_step28(const Routine& routine, LuStep& step, bool analyse_afresh) {
  Status& status = routine.status();
  const int n = step.n;
  const LuClocks clocks;
  if (!start_lu_work(routine, step)) return LuOutcome::factorised;
  LuOutcome outcome = LuOutcome::factorised;
  if (analyse_afresh) {
    if (!analyse(routine, step, outcome)) return outcome;
  } else {
    // ---- refactorisation with the stored pivots ----
    // The kept entries are on the heap: a lack of memory for them is the step's allocation failure.
    EntriesInMemory entries;
    if (!copy_kept()) with_work_arrays(routine, [&] { entries.keep(step.lhsnz); });
    if (routine.failed()) return outcome;
    if (!read_stored_pivots(routine, n)) return outcome;
    const std::span<const int> rows =
        copy_kept() ? std::span<const int>(zgmnz::eqrow).subspan(static_cast<std::size_t>(copy_row_start - 1))
                    : std::span<const int>(entries.rows);
    const std::span<const int> columns =
        copy_kept() ? std::span<const int>(zgmnz::eqcol).subspan(static_cast<std::size_t>(copy_coef_start - 1))
                    : std::span<const int>(entries.columns);
    const LuClocks refactorise_clocks;
    qvaprw("before call to MA28B", "", status);
    if (routine.failed()) return outcome;
    int iflag = 0;
    ma28bx(n, step.lhsnz, zgmnz::eqcoef, licn(), rows, columns, zgmnz::eqcol, dqinc5::ikeep1, dqinc5::iww,
           dqinc5::simrw, iflag, status);
    if (routine.failed()) return outcome;
    qvaprw("during call to MA28B", "", status);
    if (routine.failed()) return outcome;
    // Entries at one position were summed, as the analysis sums them: the factors are those of the summed
    // matrix, so the pivots were reused with success.
    if (iflag == -14) iflag = 0;
    if (iflag == 0) {
      int c = 0;
      if (!copy_size(routine, "E-MINIRN,MINICN problem 0", c)) return outcome;
      fqnz2.minnz = std::max(fqnz2.minnz, ma28f.minirn + c);
      fqnz2.minnz2 = std::max(c + ma28f.minicn, fqnz2.minnz1);
      fqnz2.minnz1 = fqnz2.minnz2;
    }
    // The time of the refactorisation is reported whether or not it succeeded.
    say_times(routine, "MA28B", refactorise_clocks);
    if (routine.failed()) return outcome;
    if (iflag != 0) {
      routine.say(" (For information only - reusing %s. IFLAG = %i.)", "pivots unsuccessful", iflag);
      routine.say(R"( (Although reusing pivots was unsuccessful, we can %s\x\n  simulation by recomputing the LU decomposition %s)",
                  "continue the", "from scratch.)");
      if (routine.failed()) return outcome;
      if (copy_kept()) {
        restore_ma28_copy();
      } else {
        entries.restore();
      }
      analyse_afresh = true;
      if (!analyse(routine, step, outcome)) return outcome;
    }
  }

  // ---- end of the LU work ----
  if (zgdebg::debg(kDebugCompressions)) {
    routine.say(" Compressions in MA28: IRNCP = %i, ICNCP = %i.", ma28f.irncp, ma28f.icncp);
  }
  if (analyse_afresh) {
    routine.say(R"(\n (After LU decomposition by MA28A, the total number of\x\n   nonzero entries in the left hand side matrix is %i.))",
                ma28g.idisp[1]);
  }
  if (routine.failed()) return outcome;
  clocks.report(routine, " [CPU time for LU decomposition is %r seconds.]", " Elapsed time for LU decomposition is:");
  if (routine.failed()) return outcome;
  step.analysed = analyse_afresh;
  return LuOutcome::factorised;
}

void write_ma28_pivot_records(const Routine& routine, bool first_pass, int n, bool with_factors, bool scaled) {
  Status& status = routine.status();
  const int unit = zgun1.pwkun;
  const int lunz = ma28g.idisp[1];
  qvrew(unit, status);
  if (routine.failed()) return;
  if (first_pass) {
    if (!OutputRecord().text("PIV1").write(unit, routine)) return;
    pivath = "PIV1";
    zgpiv2lh2.piv2lh2valid = false;
  } else {
    posfil(unit, "PIV2", status);
    if (routine.failed()) return;
    pivath = "PIV2";
    zgpiv2lh2.piv2lh2valid = true;
  }
  if (!OutputRecord().text("MA28").write(unit, routine)) return;
  if (!OutputRecord().text("    ").integer(ma28g.idisp[0]).write(unit, routine)) return;
  wr1i1b(unit, zgmnz::eqcol, 1, lunz, status);
  if (!routine.failed()) wr1i1b(unit, dqinc5::ikeep1, 1, 5 * n, status);
  if (routine.failed()) return;
  if (with_factors) {
    wr1r1b(unit, zgmnz::eqcoef, 1, lunz, status);
    if (!routine.failed() && scaled) wr1r1b(unit, dqinc5::rscal, 1, n, status);
    if (!routine.failed() && scaled) wr1r1b(unit, dqinc5::cscal, 1, n, status);
    if (routine.failed()) return;
  }
  if (copy_kept()) {
    if (!OutputRecord().text("    ").integer(copy_count).write(unit, routine)) return;
    wr1r1b(unit, zgmnz::eqcoef, copy_coef_start, copy_count, status);
    if (!routine.failed()) wr1i1b(unit, zgmnz::eqcol, copy_coef_start, copy_count, status);
    if (!routine.failed()) wr1i1b(unit, zgmnz::eqrow, copy_row_start, copy_count, status);
    if (routine.failed()) return;
  }
  if (first_pass && !OutputRecord().text("PIV2").write(unit, routine)) return;
}

namespace {

void read_first_step_factors28(const Routine& routine, int n, bool scaled) {
  Status& status = routine.status();
  const int unit = zgun1.pwkun;
  qvrew(unit, status);
  if (routine.failed()) return;
  posfil(unit, "PIV1", status);
  if (routine.failed()) return;
  {
    InputRecord record(unit);
    const std::string mark = record.text(4);
    if (record.failed(routine)) return;
    if (mark != "MA28") return routine.internal_error("E-THEAD should be MA28");
  }
  {
    InputRecord record(unit);
    record.text(4);
    ma28g.idisp[0] = record.integer();
    if (record.failed(routine)) return;
  }
  ma28g.idisp[1] = r1i1bd(unit, "MMNZ2", zgmnz::eqcol, 1, status);
  if (routine.failed()) return;
  const int kept = rd1i1b(unit, dqinc5::ikeep1, 1, status);
  if (routine.failed()) return;
  // An MA28 KEEP has one length, 5N: the check of its count against that length is the whole of what a second
  // check of the count ("E 1 844" for MA48) would find.
  if (kept != 5 * n) return routine.internal_error("E-N1 problem");
  const int factors = r1r1bd(unit, "MMNZ1", zgmnz::eqcoef, 1, status);
  if (routine.failed()) return;
  // MA28 keeps no row indices of its factors here, so there is no row count to check them against (as the
  // MA48 factors are, "E 1 8431"): their count is that of their column indices, IDISP(2).
  tsteqi(factors, ma28g.idisp[1], "E 1 8432", status);
  if (routine.failed()) return;
  if (!read_factor_scales(routine, unit, n, scaled)) return;
  copy_count = 0;
  copy_coef_start = zgmnz::mmnz1 + 1;
  copy_row_start = zgmnz::mmnz + 1;
  if (!zgpf1.iterative_refinement && !zgpf1.warn_equations) return;
  int c = 0;
  {
    InputRecord record(unit);
    record.text(4);
    c = record.integer();
    if (record.failed(routine)) return;
  }
  // Beside the room the copy needs: a size below 1 would leave the step without a kept copy (copy_kept) while
  // refinement or the warnings need one, and the column indices go into an array of MMNZ2 entries up to MMNZ1.
  if (c < 1 || std::int64_t{zgmnz::mmnz1} < std::int64_t{ma28g.idisp[1]} + c || zgmnz::mmnz < c ||
      zgmnz::mmnz2 < zgmnz::mmnz1) {
    return routine.internal_error("E-Problem reading in LHS");
  }
  copy_coef_start = zgmnz::mmnz1 - c + 1;
  copy_row_start = zgmnz::mmnz - c + 1;
  copy_count = c;
  tsteqi(r1r1bd(unit, "MMNZ1", zgmnz::eqcoef, copy_coef_start, status), c, "E 1 8433", status);
  if (routine.failed()) return;
  tsteqi(r1i1bd(unit, "MMNZ2", zgmnz::eqcol, copy_coef_start, status), c, "E 1 8434", status);
  if (routine.failed()) return;
  tsteqi(r1i1bd(unit, "MMNZ", zgmnz::eqrow, copy_row_start, status), c, "E 1 8435", status);
  if (routine.failed()) return;
  routine.say(" (Read LHS from PWK file.)");
}

}  // namespace

void load_first_step_factors28(const Routine& routine, int n, bool scaled) {
  // The notes on what was read are lines made on the heap: memory refused for one is the step's allocation
  // failure, with its trace.
  with_work_arrays(routine, [&] { read_first_step_factors28(routine, n, scaled); });
}

void report_ma28_blocks(const Routine& routine, int n, int lhsnz) {
  if (!zgdebg::debg(kDebugLuBlocks)) return;
  Status& status = routine.status();
  // The blocks end at the rows whose row permutation is negative (and at the last row). The list grows on the
  // heap: a lack of memory for it is the step's allocation failure.
  std::vector<int> ends;
  with_work_arrays(routine, [&] {
    for (int p = 1; p <= n; ++p) {
      if (dqinc5::ikeep1(n + p) < 0 || p == n) ends.push_back(p);
    }
  });
  if (routine.failed()) return;
  const int blocks = static_cast<int>(ends.size());
  tsteqi(blocks, mc23b.num, "E 1 163", status);
  if (routine.failed()) return;
  if (zgdebg::debg(kDebugBlockEnds)) {
    routine.say(" Diagonal blocks end at rows: ");
    if (routine.failed()) return;
    prcmp(0, ends, blocks, 0, kCompactListWidth, status);
    if (routine.failed()) return;
  }
  routine.say("[Information about diagonal and off-diagonal blocks.] ----");
  routine.say(" (Largest diagonal block is of order %i. It has %i %t.)", zgma28a.largest_block_rows,
              zgma28a.largest_block_entries, "nonzeros before LU decomp");
  routine.say("   [This is diagonal block number %i.]", zgma28a.largest_block);
  routine.say(" (Total number of entries %t in all diagonal blocks is %i.)", "before LU",
              zgma28a.all_block_entries);
  routine.say(" (Total number of entries in all off-diagonal blocks is %i.)", lhsnz - zgma28a.all_block_entries);
  if (routine.failed()) return;
  // The factor rows of each block.
  std::int64_t total = 0;
  int largest = 0, largest_block = -1, block = 1, in_block = 0;
  for (int p = 1; p <= n; ++p) {
    in_block += dqinc5::ikeep1(p);
    total += dqinc5::ikeep1(p);
    if (dqinc5::ikeep1(n + p) < 0 || p == n) {
      if (in_block > largest) {
        largest = in_block;
        largest_block = block;
      }
      ++block;
      in_block = 0;
    }
  }
  if (total != std::int64_t{ma28g.idisp[1]} - ma28g.idisp[0] + 1) {
    return routine.internal_error("E-TOTNZDIAG,IDISP problem");
  }
  zgma48b1.largest_block_entries = largest;
  zgma48b1.largest_block = largest_block;
  routine.say(" (Total number of nonzeros in %t after LU decomp is %i.)", "diag blocks", static_cast<int>(total));
  routine.say(R"( (Largest number of nonzeros in %t block after LU is %i.)\x\n   [This is diagonal block number %i.])",
              "diagonal", largest, largest_block);
  routine.say("[End of info about diagonal and off-diagonal blocks.] ----");
  routine.trace();
}

}  // namespace yarv
