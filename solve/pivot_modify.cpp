// The modification of the kept pivot information for new entries: the new entries of a step get their own
// places in the pivot structure, the map into the permuted matrix, the permuted image and KEEP, so that the
// refactorisation can keep the pivot sequence of the last analysis.
#include "solve/internal/pivot_modify.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/frame.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/store_growth.h"

namespace yarv {
namespace {

constexpr int kDebugClearRowList = 48;
constexpr int kDebugSlowInsertion = 108;
constexpr int kDebugSlowInsertionOnly = 90;
constexpr int kDebugPrintStructure = 93;
constexpr int kDebugCheckMap = 94;
constexpr int kDebugReportCpu = 104;
constexpr int kDebugFirstEntries = 151;
constexpr int kDebugDiagonalEntry = 152;
constexpr int kDebugTriangularEntries = 169;
constexpr int kDebugMoveFactorData = 34;

// The offsets of KEEP for M rows and columns (KEEP(IPTRD+j) is keep(iptrd + j)).
struct Keep {
  int m;
  int iptrd() const { return 4 * m; }
  int iptro() const { return 5 * m + 1; }
  int nblock() const { return 6 * m; }
  int mblock() const { return 6 * m + 1; }
};

int& keep(int k) { return dqinc5::ikeep1(k); }

// Checks that the map of the values into the permuted matrix is a permutation of 1..ne.
bool check_map_is_permutation(const Routine& routine, int ne) {
  routine.say("Checking new EQCOL values are a permutation");
  std::vector<int> met;
  if (routine.failed() || !make_work_vector(routine, met, std::int64_t{ne} + 1)) return false;
  for (int i = 1; i <= ne; ++i) {
    // A negative first value only marks that the analysis summed entries at one place; its magnitude is the
    // position.
    const int k = std::abs(zgmnz::eqcol(i));
    if (k < 1 || k > ne) {
      routine.say("I=%i. EQCOL(I) is out of range", i);
      if (!routine.failed()) routine.fail("E-EQCOL permutation problem 1");
      return false;
    }
    if (met[static_cast<std::size_t>(k)] != 0) {
      routine.say("K=%i, I=%i", k, i);
      routine.say("CheckEqcolPerm(K)=%i", met[static_cast<std::size_t>(k)]);
      routine.say("2 EQCOL values (I above and %i) map onto %i", met[static_cast<std::size_t>(k)], k);
    }
    met[static_cast<std::size_t>(k)] = i;
  }
  bool whole = true;
  for (int k = 1; k <= ne; ++k) {
    if (met[static_cast<std::size_t>(k)] == 0) {
      routine.say("Nothing maps onto %i", k);
      whole = false;
    }
  }
  if (!whole) {
    if (!routine.failed()) routine.fail("E-EQCOL is not a permutation");
    return false;
  }
  return !routine.failed();
}

// The new entries as recorded: value, row, column and permuted column of each, from position 1.
struct RecordedEntries {
  const std::vector<float>& value;
  const std::vector<int>& row;
  const std::vector<int>& column;
  const std::vector<int>& permuted_col;
};

int finish(const Routine& routine, float start, int row_list_start);
void zgsim3mi(const BlockMap& map, int ne, const RecordedEntries& recorded, int row_list_start,
              Status& status);
void insert_one_at_a_time(const Routine& routine, const BlockMap& map, int ne,
                          const RecordedEntries& recorded, int row_list_start);

}  // namespace

// Every permuted position lies below, above or inside the diagonal block of its row, so no other answer can
// be given and none is reported as unexpected.
BlockPlace BlockMap::place(int permuted_row, int permuted_col) const {
  if (permuted_col < first[static_cast<std::size_t>(permuted_row)]) return BlockPlace::below;
  if (permuted_col > last[static_cast<std::size_t>(permuted_row)]) return BlockPlace::above;
  return BlockPlace::inside;
}

bool build_block_map(int m, BlockMap& map, Status& status) {
  const Routine routine("ZGSIM3PR", status);  // a part of the preparation of the comparison
  const Keep layout{m};
  map.m = m;
  map.blocks = keep(layout.nblock() + 5);  // KEEP(KBLOCK+3), the number of blocks
  // The map is a work array of the comparison: a lack of memory for it is the comparison's allocation
  // failure.
  const std::int64_t size = std::int64_t{m} + 1;
  if (!make_work_vector(routine, map.permuted_column, size) || !make_work_vector(routine, map.first, size) ||
      !make_work_vector(routine, map.last, size) || !make_work_vector(routine, map.block, size) ||
      !make_work_vector(routine, map.triangular, std::int64_t{std::max(map.blocks, 0)} + 1, false)) {
    return false;
  }
  // The permutations index the map: a work file that does not hold them whole is not indexed by them.
  for (int j = 1; j <= m; ++j) {
    const int c = keep(m + j);
    if (c < 1 || c > m || map.permuted_column[static_cast<std::size_t>(c)] != 0) {
      routine.internal_error("E-Column permutation of KEEP problem");
      return false;
    }
    map.permuted_column[static_cast<std::size_t>(c)] = j;
  }
  for (int i = 1; i <= m; ++i) {
    if (keep(i) < 1 || keep(i) > m) {
      routine.internal_error("E-Row permutation of KEEP problem");
      return false;
    }
  }
  int position = 0;
  for (int b = 1; b <= map.blocks; ++b) {
    const int order = keep(layout.nblock() + 3 * b);
    if (order < 1 || position + order > m) break;
    map.triangular[static_cast<std::size_t>(b)] = keep(layout.mblock() + 3 * b) < 0;
    for (int p = position + 1; p <= position + order; ++p) {
      map.first[static_cast<std::size_t>(p)] = position + 1;
      map.last[static_cast<std::size_t>(p)] = position + order;
      map.block[static_cast<std::size_t>(p)] = b;
    }
    position += order;
  }
  if (map.blocks < 1 || position != m) {
    routine.internal_error("E-ColsBefore problem");
    return false;
  }
  return true;
}

namespace {

// The work of zgsim3m under its routine.
int place_new_entries(const Routine& routine, const BlockMap& map, const NewEntries& entries) {
  Status& status = routine.status();
  using zgsim_state::lhsnz_pivot;
  const float start = qvcpu();
  const int m = map.m;
  const int ne = lhsnz_pivot;
  const int k = entries.count;
  const Keep layout{m};
  // ---- the new entries, and the counts per column ----
  // The work arrays, by new entry and by column: a lack of memory for one is this routine's allocation
  // failure. They are freed on every way out. The counts per column, and the place of each entry, are taken
  // again here from the recorded entries (the comparison hands over only their total inside the blocks), with
  // the same classification.
  const std::int64_t per_entry = std::int64_t{k} + 1;
  const std::int64_t per_column = std::int64_t{m} + 2;
  std::vector<float> value;
  std::vector<int> row, column, permuted_col, new_in_column, inside_in, above_in;
  if (!make_work_vector(routine, value, per_entry) || !make_work_vector(routine, row, per_entry) ||
      !make_work_vector(routine, column, per_entry) || !make_work_vector(routine, permuted_col, per_entry) ||
      !make_work_vector(routine, new_in_column, per_column) || !make_work_vector(routine, inside_in, per_column) ||
      !make_work_vector(routine, above_in, per_column)) {
    return 0;
  }
  for (int e = 1; e <= k; ++e) {
    const int at = entries.recorded_at + e;
    const auto ue = static_cast<std::size_t>(e);
    value[ue] = zgmnz::eqcoef(at);
    row[ue] = zgmnz::eqrow(at);
    column[ue] = zgmnz::eqcol(at);
    permuted_col[ue] = map.permuted_column[static_cast<std::size_t>(column[ue])];
    ++new_in_column[static_cast<std::size_t>(column[ue])];
    const int permuted_row = keep(row[ue]);
    const BlockPlace where = map.place(permuted_row, permuted_col[ue]);
    // The comparison lets through only entries above or inside the blocks; one below is refused here, before
    // anything of the store is moved, rather than when the entries are placed.
    if (where == BlockPlace::below) {
      routine.internal_error("E-Unexpected PosString (2): below");
      return 0;
    }
    ++(where == BlockPlace::inside ? inside_in : above_in)[static_cast<std::size_t>(permuted_col[ue])];
  }
  int in_count = 0;
  for (int j = 1; j <= m; ++j) in_count += inside_in[static_cast<std::size_t>(j)];
  // Every shift below rests on these counts, so counts that disagree with the comparison's, which only a fault
  // of the program can give, are reported before anything moves.
  if (in_count != entries.inside || entries.all_above != (in_count == 0)) {
    routine.internal_error("E-InCount problem");
    return 0;
  }

  // ---- room for the map and the row list ----
  // The recorded entries stood above both structures, so the values and the image have room for the new ones.
  if (static_cast<std::int64_t>(std::min(zgmnz::eqcoef.size(), zgmnz::eqrow.size())) < std::int64_t{ne} + k) {
    routine.internal_error("E-No room for the new entries");
    return 0;
  }
  const int row_list_start = ne + k;
  const std::int64_t need = 2 * (std::int64_t{ne} + k);
  if (static_cast<std::int64_t>(zgmnz::eqcol.size()) < need) {
    // The recorded entries' columns were taken from it above, so the column array is there to be given back.
    zgmnz::eqcol.release();
    zgmnz::eqcol.allocate(need, status);
    if (!zgmnz::eqcol.allocated()) {
      routine.fail_as_reported();
      return 0;
    }
    zgmnz::mmnz2 = static_cast<int>(need);
    zgmnz::minmmnz = std::min({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2});
    routine.say(" [Reallocated EQCOL to have size %i.]", need);
  } else if (zgdebg::debg(kDebugClearRowList)) {
    std::fill(zgmnz::eqcol.begin(), zgmnz::eqcol.end(), -120);
    routine.say("[DEBG(48). Initialised all of EQCOL to -120.]");
  }
  if (routine.failed()) return 0;
  for (int p = 1; p <= ne; ++p) zgmnz::eqcol(row_list_start + p) = zgmnz::eqrow(p);

  // ---- the pivot information: image, map and KEEP ----
  const int blocks = map.blocks;
  int image_length = 0;
  // With memory sharing the store was given back after the last solve, and may no longer hold the image of the
  // last factorisation: it gets the largest sizes of the run back first.
  if (!restore_shared_store(routine, "ZGSIM3M")) return 0;
  zgsim5a(zgsim_state::pivath, m, ne, false, status, &image_length);
  if (routine.failed()) return 0;
  if (dqinc5::ikeep1(6 * m + 5) != blocks) {
    routine.internal_error("E-NumDiagBlocks2 problem");
    return 0;
  }
  const int off_start = keep(layout.iptrd() + m + 1);
  // The pointers read back index the structure and the image; pointers that do not fit them are a fault of the
  // program, reported before they are used.
  if (keep(layout.iptro() + m + 1) - 1 != ne || image_length < ne || off_start < 1 || off_start > ne + 1) {
    routine.internal_error("E-Pivot information does not match the pivot structure");
    return 0;
  }
  if (zgdebg::debg(kDebugFirstEntries)) {
    for (int j = 1; j <= m; ++j) {
      const int first = zgmnz::eqrow(keep(layout.iptrd() + j));
      if (first != j) routine.say(" ?? First entry of col %i is in permuted row %i", j, first);
    }
    if (routine.failed()) return 0;
  }

  // ---- the factorisation data after the image is kept when only the off-diagonal part changes ----
  if (entries.all_above || zgdebg::debg(kDebugMoveFactorData)) {
    const std::int64_t reach = std::int64_t{image_length} + k;
    if (zgmnz::mmnz < reach) {
      routine.say("[Increasing size of EQROW to at least %i.]", reach);
      if (routine.failed()) return 0;
      bool compress = false;
      zgmnz::zgsvramnz("ZGSIM3M", zgmnz::Grow::coefficients_and_rows, false, reach, compress, status);
      if (routine.failed()) return 0;
    }
    // zgmnz::mmnz is the length of the row array, so a shorter array is a fault of the program.
    if (static_cast<std::int64_t>(zgmnz::eqrow.size()) < reach) {
      routine.internal_error("E-EQROW too short for the moved factors");
      return 0;
    }
    // Moved up by k as one block, from its end down (the two stretches overlap).
    if (image_length > ne) {
      const std::span<int> factors = zgmnz::eqrow.slice(ne + 1, image_length - ne);
      std::copy_backward(factors.begin(), factors.end(), zgmnz::eqrow.slice(ne + 1 + k, image_length - ne).end());
    }
  }

  // The slow routine places the entries also when debug switch 90 is set beside 108: placing nothing would drop
  // this step's new entries from the factorised LHS and give a wrong solution.
  if (zgdebg::debg(kDebugSlowInsertion)) {
    zgsim3mi(map, ne, {value, row, column, permuted_col}, row_list_start, status);
    if (routine.failed()) return 0;
    lhsnz_pivot += k;
    return finish(routine, start, row_list_start);
  }
  // Debug switch 90 names the slow routine but leaves the placing to the fast one: placing nothing would drop
  // this step's new entries from the factorised LHS and give a wrong solution.
  if (zgdebg::debg(kDebugSlowInsertionOnly)) routine.say("ZGSIM3MI. LhsnzPivot=%i", lhsnz_pivot);
  if (routine.failed()) return 0;

  // ---- shifts, by permuted column ----
  std::vector<int> diag_shift, off_shift, prev_new, next_free, where_diag, where_off;
  if (!make_work_vector(routine, diag_shift, per_column) || !make_work_vector(routine, off_shift, per_column) ||
      !make_work_vector(routine, prev_new, per_column) || !make_work_vector(routine, next_free, per_column) ||
      !make_work_vector(routine, where_diag, per_column) || !make_work_vector(routine, where_off, per_column)) {
    return 0;
  }
  {
    int inside_before = 0;
    int above_before = 0;
    for (int j = 1; j <= m; ++j) {
      diag_shift[static_cast<std::size_t>(j)] = inside_before;
      off_shift[static_cast<std::size_t>(j)] = in_count + above_before;
      inside_before += inside_in[static_cast<std::size_t>(j)];
      above_before += above_in[static_cast<std::size_t>(j)];
    }
  }

  // ---- room in the pivot structure: the new entries of a column follow its old ones ----
  for (int c = 2; c <= m; ++c) {
    prev_new[static_cast<std::size_t>(c)] =
        prev_new[static_cast<std::size_t>(c - 1)] + new_in_column[static_cast<std::size_t>(c - 1)];
  }
  for (int c = m; c >= 1; --c) {
    const int shift = prev_new[static_cast<std::size_t>(c)];
    const int j = map.permuted_column[static_cast<std::size_t>(c)];
    for (int p = dqinc5::colptr(c + 1) - 1; p >= dqinc5::colptr(c); --p) {
      const int mapped = std::abs(zgmnz::eqcol(p));
      const int moved = mapped + (mapped < off_start ? diag_shift[static_cast<std::size_t>(j)]
                                                     : off_shift[static_cast<std::size_t>(j)]);
      // Only the first value of the map can be negative, when the analysis summed entries at one place (the
      // refactorisation then adds the values instead of assigning them). Its magnitude is the position, which
      // moves like any other; the sign is the mark and stays.
      zgmnz::eqcol(p + shift) = zgmnz::eqcol(p) < 0 ? -moved : moved;
      zgmnz::eqcoef(p + shift) = zgmnz::eqcoef(p);
      zgmnz::eqcol(row_list_start + p + shift) = zgmnz::eqcol(row_list_start + p);
    }
  }
  for (int c = 1; c <= m; ++c) dqinc5::colptr(c) += prev_new[static_cast<std::size_t>(c)];
  dqinc5::colptr(m + 1) += k;
  for (int c = 1; c <= m; ++c) {
    next_free[static_cast<std::size_t>(c)] = dqinc5::colptr(c + 1) - new_in_column[static_cast<std::size_t>(c)];
  }

  // ---- room in the image, from the highest positions down ----
  for (int j = m; j >= 1; --j) {
    const int shift = off_shift[static_cast<std::size_t>(j)];
    for (int p = keep(layout.iptro() + j + 1) - 1; p >= keep(layout.iptro() + j); --p) {
      zgmnz::eqrow(p + shift) = zgmnz::eqrow(p);
    }
  }
  for (int j = m; j >= 1; --j) {
    const int shift = diag_shift[static_cast<std::size_t>(j)];
    for (int p = keep(layout.iptrd() + j + 1) - 1; p >= keep(layout.iptrd() + j); --p) {
      zgmnz::eqrow(p + shift) = zgmnz::eqrow(p);
    }
  }
  for (int j = 1; j <= m; ++j) {
    keep(layout.iptrd() + j) += diag_shift[static_cast<std::size_t>(j)];
    keep(layout.iptro() + j) += off_shift[static_cast<std::size_t>(j)];
  }
  keep(layout.iptrd() + m + 1) += in_count;
  keep(layout.iptro() + m + 1) += k;
  for (int j = 1; j <= m; ++j) {
    where_diag[static_cast<std::size_t>(j)] = keep(layout.iptrd() + j + 1) - inside_in[static_cast<std::size_t>(j)];
    where_off[static_cast<std::size_t>(j)] = keep(layout.iptro() + j + 1) - above_in[static_cast<std::size_t>(j)];
  }

  // ---- the new entries, in the order they were recorded ----
  for (int e = 1; e <= k; ++e) {
    const auto ue = static_cast<std::size_t>(e);
    const int c = column[ue];
    const int slot = next_free[static_cast<std::size_t>(c)]++;
    zgmnz::eqcoef(slot) = value[ue];
    zgmnz::eqcol(row_list_start + slot) = row[ue];
    const int pr = keep(row[ue]);
    const int pc = permuted_col[ue];
    if (map.place(pr, pc) == BlockPlace::inside) {
      // The refusal that debug switch 152 asks for, not a fault of the program: a plain failure.
      if (pc == pr && zgdebg::debg(kDebugDiagonalEntry)) {
        routine.say("KNewEntry=%i, NewPermutedRow=%i", e, pr);
        if (!routine.failed()) routine.fail("E-new entry on diagonal in permuted matrix [2]");
        return 0;
      }
      const int b = map.block[static_cast<std::size_t>(pr)];
      if (pc < pr && keep(layout.mblock() + 3 * b) < 0) {
        if (!zgdebg::debg(kDebugTriangularEntries)) {
          routine.internal_error("E-Should not get here unless DEBG 169 is set");
          return 0;
        }
        routine.say("Block number %i no longer triangular [2]", b);
        if (routine.failed()) return 0;
        keep(layout.mblock() + 3 * b) = keep(layout.nblock() + 3 * b);
        routine.say(" [Setting number rows in packed storage to %i.]", keep(layout.nblock() + 3 * b));
        if (routine.failed()) return 0;
      }
      const int at = where_diag[static_cast<std::size_t>(pc)]++;
      zgmnz::eqcol(slot) = at;
      zgmnz::eqrow(at) = pr;
    } else {
      const int at = where_off[static_cast<std::size_t>(pc)]++;
      zgmnz::eqcol(slot) = at;
      zgmnz::eqrow(at) = pr;
    }
  }
  if (routine.failed()) return 0;

  // ---- every segment must now be exactly full ----
  for (int j = 1; j <= m; ++j) {
    if (where_diag[static_cast<std::size_t>(j)] != keep(layout.iptrd() + j + 1)) {
      routine.say("J=%i, WhereNewInCol(J)=%i", j, where_diag[static_cast<std::size_t>(j)]);
      routine.say("COLPTR(J+1)=%i", dqinc5::colptr(j + 1));
      if (!routine.failed()) routine.internal_error("E-WhereNewInDiagCol problem");
      return 0;
    }
    if (where_off[static_cast<std::size_t>(j)] != keep(layout.iptro() + j + 1)) {
      routine.say("J=%i, WhereNewInCol(J)=%i", j, where_off[static_cast<std::size_t>(j)]);
      routine.say("COLPTR(J+1)=%i", dqinc5::colptr(j + 1));
      if (!routine.failed()) routine.internal_error("E-WhereNewInOffDiagCol problem");
      return 0;
    }
  }
  lhsnz_pivot += k;
  return finish(routine, start, row_list_start);
}

}  // namespace

int zgsim3m(const BlockMap& map, const NewEntries& entries, Status& status) {
  const Routine routine("ZGSIM3M", status);
  // The lines of the modification, and of its debug switches, are made on the heap like its work arrays:
  // memory refused for one is this routine's allocation failure, reported with its trace, and leaves no
  // exception to its caller.
  int row_list_start = 0;
  with_work_arrays(routine, [&] { row_list_start = place_new_entries(routine, map, entries); });
  return row_list_start;
}

}  // namespace yarv

namespace yarv {
namespace {

using zgsim_state::lhsnz_pivot;

// The reports and checks after the modification; the row list start, or 0 after a failure.
int finish(const Routine& routine, float start, int row_list_start) {
  if (zgdebg::debg(kDebugPrintStructure)) {
    routine.say("lhsnzPivot=%i. New EQCOEF values are:", lhsnz_pivot);
    for (int p = 1; p <= lhsnz_pivot; ++p) routine.say(" %r", zgmnz::eqcoef(p));
    routine.say("lhsnzPivot=%i. New EQROW values are:", lhsnz_pivot);
    for (int p = 1; p <= lhsnz_pivot; ++p) routine.say(" %i", zgmnz::eqrow(p));
    routine.say("lhsnzPivot=%i. New EQCOL values are:", lhsnz_pivot);
    for (int p = 1; p <= lhsnz_pivot; ++p) routine.say(" %i", zgmnz::eqcol(p));
  }
  if (zgdebg::debg(kDebugCheckMap) && zgmnz::mmnz2 >= 2 * std::int64_t{lhsnz_pivot} &&
      !check_map_is_permutation(routine, lhsnz_pivot)) {
    return 0;
  }
  if (zgdebg::debg(kDebugReportCpu)) {
    routine.say("CPU for ModifyPivotInfo reordering for MA48B is %r seconds.", qvcpu() - start);
  }
  if (routine.failed()) return 0;
  return row_list_start;
}

// The slow variant: the new entries put in one at a time, in the order recorded, each moving all the later
// values, rows, map entries, image entries and pointers.
void zgsim3mi(const BlockMap& map, int ne, const RecordedEntries& recorded, int row_list_start,
              Status& status) {
  const Routine routine("ZGSIM3MI", status);
  // Its lines are made on the heap: memory refused for one is this routine's allocation failure, with its
  // trace, before its caller's.
  with_work_arrays(routine, [&] { insert_one_at_a_time(routine, map, ne, recorded, row_list_start); });
  routine.trace();
}

void insert_one_at_a_time(const Routine& routine, const BlockMap& map, int ne,
                          const RecordedEntries& recorded, int row_list_start) {
  const int m = map.m;
  const Keep layout{m};
  const int k = static_cast<int>(recorded.value.size()) - 1;
  routine.say("ZGSIM3MI. LhsnzPivot=%i", ne);
  if (routine.failed()) return;
  for (int e = 1; e <= k; ++e) {
    const auto ue = static_cast<std::size_t>(e);
    const int current = ne + e - 1;  // entries of the structure and of the image before this one
    const int c = recorded.column[ue];
    const int pr = keep(recorded.row[ue]);
    const int pc = recorded.permuted_col[ue];
    const BlockPlace where = map.place(pr, pc);
    if (where != BlockPlace::inside && where != BlockPlace::above) {
      return routine.internal_error("E-Expect entry above diag blocks");
    }
    const bool inside = where == BlockPlace::inside;
    if (inside && pc == pr && zgdebg::debg(kDebugDiagonalEntry)) {
      routine.say("KNewEntry=%i, NewPermutedRow=%i", e, pr);
      if (routine.failed()) return;
      return routine.internal_error("E-new entry on diagonal in permuted matrix [1]");
    }
    if (inside && pc < pr) {
      const int b = map.block[static_cast<std::size_t>(pr)];
      // Only a triangular block changes kind, and only its flag is cleared: a non-triangular block's count of
      // rows in packed storage stays. As in the fast placing, the comparison lets an entry that spoils a
      // triangular block through only under debug switch 169, so meeting one without it is a fault of the
      // program.
      if (keep(layout.mblock() + 3 * b) < 0) {
        if (!zgdebg::debg(kDebugTriangularEntries)) {
          return routine.internal_error("E-Should not get here unless DEBG 169 is set");
        }
        keep(layout.mblock() + 3 * b) = 0;
        routine.say("Block number %i no longer triangular [1]", b);
        if (routine.failed()) return;
      }
    }
    // The image: room at the end of the entry's segment.
    const int at = inside ? keep(layout.iptrd() + pc + 1) : keep(layout.iptro() + pc + 1);
    for (int p = current; p >= at; --p) zgmnz::eqrow(p + 1) = zgmnz::eqrow(p);
    zgmnz::eqrow(at) = pr;
    for (int j = pc + 1; j <= m + 1; ++j) {
      if (inside) ++keep(layout.iptrd() + j);
      if (!inside) ++keep(layout.iptro() + j);
    }
    if (inside) {
      for (int j = 1; j <= m + 1; ++j) ++keep(layout.iptro() + j);
    }
    for (int p = 1; p <= current; ++p) {
      const int mapped = std::abs(zgmnz::eqcol(p));
      if (mapped >= at) zgmnz::eqcol(p) = zgmnz::eqcol(p) < 0 ? -(mapped + 1) : mapped + 1;
    }
    // The structure: after the old and earlier new entries of the column.
    const int slot = dqinc5::colptr(c + 1);
    for (int p = current; p >= slot; --p) {
      zgmnz::eqcoef(p + 1) = zgmnz::eqcoef(p);
      zgmnz::eqcol(p + 1) = zgmnz::eqcol(p);
      zgmnz::eqcol(row_list_start + p + 1) = zgmnz::eqcol(row_list_start + p);
    }
    zgmnz::eqcoef(slot) = recorded.value[ue];
    zgmnz::eqcol(slot) = at;
    zgmnz::eqcol(row_list_start + slot) = recorded.row[ue];
    for (int j = c + 1; j <= m + 1; ++j) ++dqinc5::colptr(j);
  }
}

}  // namespace
}  // namespace yarv
