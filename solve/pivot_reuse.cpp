// Comparing a step's left-hand side with the pivot structure of the last analysis.
#include "solve/internal/pivot_reuse.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "files/files.h"
#include "frame/frame.h"
#include "manref/manref.h"
#include "frame/common/cplog1.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/column_sort.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/pivot_modify.h"
#include "solve/internal/store_growth.h"
#include "solve/internal/whole_submatrices.h"

namespace yarv {
namespace {

constexpr int kDebugNoKeepAdding = 98;
constexpr int kDebugKeepAddingTraced = 147;
constexpr int kDebugFirstStepCompared = 120;
constexpr int kDebugTriangularEntries = 169;
constexpr int kDebugWholeSubmatrices = 149;
constexpr int kDebugSchemeReport = 47;
constexpr int kDebugCpu = 3;
constexpr int kDebugPermutedColumnOrder = 92;
constexpr int kDebugBlocksWithNewEntries = 153;
constexpr int kDebugKeptPivots = 180;
constexpr int kDebugLhsDump = 54;

// Debug switch 147: the trace of a new entry, with its equation and variable.
bool trace_new_entry(const Routine& routine, float value, int row, int column, int position, bool transposed) {
  routine.say(R"([ZGSIM3. "New" entry %r in row %i, col %i (%t).])", value, row, column, "unpermuted LHS");
  if (routine.failed()) return false;
  const std::string equation = qveqn0(transposed ? column : row, true, true, routine.status());
  if (routine.failed()) return false;
  const std::string variable = eqdvlh(transposed ? row : column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                      dqinc5::endlst.slice(1, dqinc5::tndlst), true, routine.status());
  if (routine.failed()) return false;
  routine.say(R"(\n [Eq: %t. Var: %t.] [OrigEntryPos=%r])", equation, variable, static_cast<float>(position));
  return !routine.failed();
}

// Debug switch 147: where the new entry would lie in the permuted matrix, as the classification of the entry
// (`zgsim3pm1`) reports it.
void describe_place(const Routine& routine, const BlockMap& map, int permuted_row, int permuted_col,
                    BlockPlace place) {
  routine.say(" This entry would be in row %i and col %i of permuted matrix.", permuted_row, permuted_col);
  const int block = map.block[static_cast<std::size_t>(permuted_row)];
  const bool triangular = map.triangular[static_cast<std::size_t>(block)];
  std::string where = place == BlockPlace::below ? "below the"
                      : place == BlockPlace::above ? "above the"
                                                   : "";
  if (place == BlockPlace::inside) {
    const std::string side = permuted_col == permuted_row ? "on the diagonal of"
                             : permuted_col > permuted_row ? "above the diagonal of"
                                                           : "below the diagonal of";
    where = concat("in one of the (", side, triangular ? " a triangular" : " a non-triangular", " block)");
  }
  routine.say(" This entry would be %t diagonal blocks in permuted matrix.", where);
  if (place == BlockPlace::inside) {
    routine.say(" This is diagonal block number %i, of size %i.", block, map.block_size(permuted_row));
  }
}

bool trace_place(Status& status, const BlockMap& map, int permuted_row, int permuted_col, BlockPlace place) {
  const Routine routine("ZGSIM3PM1", status);
  // The lines and the text of the place are made on the heap: memory refused for them is this
  // classification's allocation failure, with its trace line once, not an exception past it.
  with_work_arrays(routine, [&] { describe_place(routine, map, permuted_row, permuted_col, place); });
  return !routine.failed();
}

using namespace zgsim_state;

int room_for_recorded() {
  return static_cast<int>(std::min({zgmnz::eqcoef.size(), zgmnz::eqrow.size(), zgmnz::eqcol.size()}));
}

// Reads the pivot structure under lhsath into positions 1..lhsnz_pivot, with zero values.
bool read_structure(const Routine& routine, int m) {
  const int unit = zgun1.pwkun;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  posfil(unit, lhsath, routine.status());
  if (routine.failed()) return false;
  // Read into the whole arrays, so that a structure of another length than the one kept for it meets the checks
  // of its counts; a longer one may overwrite the step's entries moved above it, but the step then fails.
  const int rows = rd1i1b(unit, zgmnz::eqrow, 1, routine.status());
  if (routine.failed()) return false;
  tsteqi(rows, lhsnz_pivot, "E 1 642", routine.status());
  if (routine.failed()) return false;
  const int pointers = rd1i1b(unit, dqinc5::colptr, 1, routine.status());
  if (routine.failed()) return false;
  tsteqi(pointers, m, "E 1 643", routine.status());
  if (routine.failed()) return false;
  dqinc5::colptr(m + 1) = lhsnz_pivot + 1;
  for (int k = 1; k <= lhsnz_pivot; ++k) zgmnz::eqcoef(k) = 0.0f;
  // A structure that does not describe its own entries would place values anywhere.
  for (int column = 1; column <= m; ++column) {
    if (dqinc5::colptr(column) < 1 || dqinc5::colptr(column) > dqinc5::colptr(column + 1)) {
      routine.internal_error("E-Pivot structure pointers out of order");
      return false;
    }
  }
  for (int k = 1; k <= lhsnz_pivot; ++k) {
    if (zgmnz::eqrow(k) < 1 || zgmnz::eqrow(k) > m) {
      routine.internal_error("E-Pivot structure row out of range");
      return false;
    }
  }
  return true;
}

void columns_from_pointers(int m) {
  for (int column = 1; column <= m; ++column) {
    for (int k = dqinc5::colptr(column); k < dqinc5::colptr(column + 1); ++k) zgmnz::eqcol(k) = column;
  }
}

// The rows are those of the store, or with a modified structure those listed in zgmnz::eqcol after
// row_list_start.
void write_structure(const Routine& routine, const ReuseRequest& request, int lhsnz, int& lhsnz1,
                     int row_list_start) {
  const int unit = zgun1.pwkun;
  const int m = dqinc1::totrow;
  const bool first = request.pass == 1 && zgpf1.kmstsl == 1;
  lhsath = first ? "LH1 " : "LH2 ";
  qvrew(unit, routine.status());
  if (routine.failed()) return;
  if (first && zgpf1.ksint <= 1) {
    if (!OutputRecord().text("LH1 ").write(unit, routine)) return;
  } else {
    posfil(unit, lhsath, routine.status());
    if (routine.failed()) return;
  }
  if (row_list_start > 0) {
    wr1i1b(unit, zgmnz::eqcol, row_list_start + 1, lhsnz, routine.status());
  } else {
    wr1i1b(unit, zgmnz::eqrow, 1, lhsnz, routine.status());
  }
  if (routine.failed()) return;
  wr1i1b(unit, dqinc5::colptr, 1, m, routine.status());
  if (routine.failed()) return;
  if (!OutputRecord().text(first ? "PIV1" : "PIV2").write(unit, routine)) return;
  // The pivot information of this structure is written after the header that follows it, and the writers of
  // the step's pivot records take that header from pivath, so the two are named together here.
  // Until the pivot information follows, a bare header keeps the place of the later structures.
  if (first && !OutputRecord().text("LH2 ").write(unit, routine)) return;
  pivath = first ? "PIV1" : "PIV2";
  zgpiv2lh2.piv2lh2valid = false;
  lhsnz_pivot = lhsnz;
  if (first) lhsnz1 = lhsnz;
}

// The parts of the comparison that are carried out in line under their own trace names.
struct ComparisonParts {
  const Routine& prepare;  // the preparation (`zgsim3pr`)
  const Routine& close;    // the final decision (`zgsim3cl`)
};

ReuseDecision compare_with_kept_pivots(const Routine& routine, const ComparisonParts& parts,
                                       const ReuseRequest& request, int& lhsnz, int& lhsnz1) {
  Status& status = routine.status();
  const Routine& prepare = parts.prepare;
  const Routine& close = parts.close;
  // A failure in a part of the comparison carried out here in line under its own trace name: traced through
  // that name, then this routine's.
  const auto passed_up = [&routine](const Routine& part) {
    if (!part.failed()) return false;
    routine.trace();
    return true;
  };
  const int m = dqinc1::totrow;
  const int n = lhsnz;
  const float start = qvcpu();
  ReuseDecision decision;
  const bool traced = zgdebg::debg(kDebugKeepAddingTraced);
  bool keep_adding = (request.keep_adding || zgdebg::debg(kDebugKeepAddingTraced)) && !zgdebg::debg(kDebugNoKeepAdding);
  // New entries above or inside the diagonal blocks of the last analysis may be given places in its pivot
  // information; above_only keeps the factors of the blocks as they are.
  bool modify = request.modify_option != "no";
  const bool above_only = request.modify_option == "above" || zgmemwf::nzshm || zg48or.use_original;
  bool classify = modify || zgdebg::debg(kDebugKeepAddingTraced);
  if (zgdebg::debg(kDebugSchemeReport) && modify) {
    routine.say(above_only ? R"( [Release 10 reuse of pivots idea - call MA48B if all\x\n  "new" entries are above (but not IN) diagonal of \n%t)"
                           : R"( [Release 10 reuse of pivots idea - call MA48B if all\x\n  "new" entries are in or above diagonal of \n%t)",
                "   permuted matrix - now in force.]");
    if (routine.failed()) return decision;
  }

  // ---- whether to compare at all ----
  // A refactorisation with the kept pivots that failed in this step asks for a new analysis. Before any
  // structure is kept (names still "????", as after a first step taken from an LU file) there is nothing on
  // the work file to compare with, and positioning at the name would fail the step.
  bool compare = request.reuse_pivots && !request.reuse_failed && lhsnz_pivot > 0;
  bool force_analysis = false;
  if (request.pass == 1 && (!keep_adding || request.attempts == 1 || cplog1.accurate_run || cplog1.approx_run)) {
    compare = false;
  } else if (usedlu && zgpf1.ksint <= 1 && request.pass == 2) {
    compare = false;
  } else if (request.pass == 1 && !zgdebg::debg(kDebugFirstStepCompared)) {
    force_analysis = true;  // the first step of a later attempt grows the structure, then analyses afresh
    modify = false;
    classify = zgdebg::debg(kDebugKeepAddingTraced);
  }
  const bool add_whole = compare && keep_adding && zgdebg::debg(kDebugWholeSubmatrices);
  if (add_whole && zgdebg::debg(kDebugSchemeReport)) {
    routine.say(R"( [Release 10 reuse of pivots idea - add whole\n%t)",
                R"(    submatrix when get "new" entry - now in force.])");
    if (routine.failed()) return decision;
  }
  bool prepared = false;
  std::string_view fall_back_reason;
  if (compare && lhsnz > lhsnz_pivot && !keep_adding && !classify) {
    fall_back_reason = "(Unable to reuse pivots - more LHS entries this time)";
    compare = false;
  }
  // The move writes all three arrays, so all three must have the room.
  if (compare && static_cast<std::int64_t>(lhsnz_pivot) + lhsnz > room_for_recorded()) {
    // The first check of the preparation, which reports it under its own trace name.
    with_work_arrays(prepare, [&] { prepare.say("(Unable to reuse pivots - MMNZ too small)"); });
    if (passed_up(prepare)) return decision;
    compare = false;
  }

  const bool dumped = compare && zgdebg::debg(kDebugLhsDump);
  if (dumped) {
    write_lhs_dump(routine, lhsnz, m);
    if (status.failed()) return decision;
  }
  if (compare) {
    decision.kept_pivots = zgdebg::debg(kDebugKeptPivots);
    // The work arrays of the comparison, taken before anything moves: the step's column pointers, and for
    // each row the column and the place of its entry in the pivot structure's current column. They are taken
    // only here, once the checks that fall back without comparing have passed, so that a step that compares
    // nothing needs no memory for them. A lack of memory for any of them is this routine's allocation
    // failure. Vectors give their memory back on every way out, so no freeing can fail.
    std::vector<int> new_pointers;
    std::vector<int> row_column;
    std::vector<int> row_position;
    if (!make_work_vector(routine, new_pointers, std::int64_t{m} + 1) ||
        !make_work_vector(routine, row_column, std::int64_t{m} + 1) ||
        !make_work_vector(routine, row_position, std::int64_t{m} + 1)) {
      return decision;
    }
    // ---- the preparation (`zgsim3pr`), in line under its own trace name: the step's entries moved above the
    // room of the pivot structure, the structure and the pivot information read back, the block map ----
    std::copy(dqinc5::colptr.begin(), dqinc5::colptr.begin() + m, new_pointers.begin());
    new_pointers[static_cast<std::size_t>(m)] = lhsnz + 1;
    // Each array's first lhsnz places moved up as one block, from the end down (the stretches may overlap).
    const auto move_up = [&](auto& array) {
      const auto from = array.slice(1, lhsnz);
      std::copy_backward(from.begin(), from.end(), array.slice(lhsnz_pivot + 1, lhsnz).end());
    };
    move_up(zgmnz::eqcoef);
    move_up(zgmnz::eqrow);
    move_up(zgmnz::eqcol);
    bool read = false;
    with_work_arrays(prepare, [&] { read = read_structure(prepare, m); });
    if (!read) {
      routine.trace();
      return decision;
    }
    prepared = true;
    BlockMap map;
    // The permutations of the kept pivot information, and the blocks of the permuted matrix; under debug
    // switch 180 a new analysis takes the permutations.
    const bool with_blocks = classify || keep_adding;
    if (with_blocks || decision.kept_pivots) {
      zgsim5a(pivath, m, lhsnz_pivot, true, status);
      if (passed_up(prepare)) return decision;
    }
    // The block map traces its failures under the preparation's name.
    if (with_blocks && !build_block_map(m, map, status)) {
      routine.trace();
      return decision;
    }
    const bool permuted_order = (modify && classify) || zgdebg::debg(kDebugPermutedColumnOrder);
    // Debug switch 153: the new entries of each block, one count per block, and whether one was counted. Only
    // its report reads the counts, so they are kept only under it.
    std::vector<int> new_in_block;
    if (with_blocks && zgdebg::debg(kDebugBlocksWithNewEntries) &&
        !make_work_vector(prepare, new_in_block, std::int64_t{map.blocks} + 1)) {
      routine.trace();
      return decision;
    }
    bool counted_in_block = false;
    int above = 0, inside = 0, below = 0;
    // The distinct submatrices of the new entries, room for the most that may be met taken at once.
    std::vector<SubmatrixPair> pairs;
    if (add_whole) {
      try {
        pairs.reserve(kMaxNewSubmatrices);
      } catch (const std::bad_alloc&) {
        fail_allocation(routine);
        return decision;
      }
    }
    bool triangular_refusal = false;

    // ---- compare, column by column ----
    const int room = room_for_recorded();
    int recorded = 0;
    bool all_old = true;
    bool stored_ok = true;
    for (int position_c = 1; position_c <= m && (all_old || keep_adding || classify); ++position_c) {
      const int c = permuted_order ? dqinc5::ikeep1(m + position_c) : position_c;
      for (int k = dqinc5::colptr(c); k < dqinc5::colptr(c + 1); ++k) {
        row_column[static_cast<std::size_t>(zgmnz::eqrow(k))] = c;
        row_position[static_cast<std::size_t>(zgmnz::eqrow(k))] = k;
      }
      const int first = new_pointers[static_cast<std::size_t>(c - 1)];
      const int end = new_pointers[static_cast<std::size_t>(c)];
      for (int k = first; k < end; ++k) {
        const int position = lhsnz_pivot + k;
        const int row = zgmnz::eqrow(position);
        if (zgmnz::eqcol(position) != c) {
          routine.say(" COL=%i, CurrentCol=%i", zgmnz::eqcol(position), c);
          if (!routine.failed()) routine.internal_error("E-COL/CurrentCol problem");
          return decision;
        }
        if (row_column[static_cast<std::size_t>(row)] == c) {
          // Entries at one place are summed, as the factorisation sums them.
          zgmnz::eqcoef(row_position[static_cast<std::size_t>(row)]) += zgmnz::eqcoef(position);
          continue;
        }
        all_old = false;
        // The equation and variable of a new entry serve only its trace and its submatrix; the rows and
        // columns of the store were placed by this run's equation blocks, so the look-up finds both, and it
        // is made only where it is used (the submatrix look-up reports an unknown equation or variable).
        if (traced && !trace_new_entry(routine, zgmnz::eqcoef(position), row, c, k, request.transposed)) {
          return decision;
        }
        if (classify) {
          const int permuted_row = dqinc5::ikeep1(row);
          const int permuted_col = map.permuted_column[static_cast<std::size_t>(c)];
          const BlockPlace place = map.place(permuted_row, permuted_col);
          if (traced && !trace_place(status, map, permuted_row, permuted_col, place)) {
            routine.trace();
            return decision;
          }
          // The counts of new entries by column, which only the modification of the pivot information uses,
          // are formed there from the recorded entries; here only the totals of the three places are kept.
          if (place == BlockPlace::inside && !new_in_block.empty()) {
            ++new_in_block[static_cast<std::size_t>(map.block[static_cast<std::size_t>(permuted_row)])];
            counted_in_block = true;
          }
          // The place is one of the three kinds of BlockPlace, so the switch meets no other.
          switch (place) {
            case BlockPlace::below:
              ++below;
              classify = false;
              break;
            case BlockPlace::above:
              ++above;
              break;
            case BlockPlace::inside: {
              ++inside;
              const int block = map.block[static_cast<std::size_t>(permuted_row)];
              if (above_only) {
                classify = false;
              } else if (permuted_col < permuted_row && map.triangular[static_cast<std::size_t>(block)] &&
                         !zgdebg::debg(kDebugTriangularEntries)) {
                classify = false;
                triangular_refusal = true;
                routine.say(R"(\n [Not reusing pivots since otherwise triangular diagonal\x\n  block number %i would be no longer triangular.])",
                            block);
                if (!routine.failed()) qvmanref::manreftt("qvd9.5.4", "[See section 5.4 of QVD-9.]", status);
                if (routine.failed()) return decision;
              }
              break;
            }
          }
        }
        if (!keep_adding && !classify) {
          stored_ok = false;
          break;
        }
        if (add_whole) {
          SubmatrixPair pair;
          if (!submatrix_of_entry(row, c, request.transposed, pair, status)) return decision;
          if (std::ranges::find(pairs, pair) == pairs.end()) {
            if (pairs.size() >= kMaxNewSubmatrices) {
              routine.internal_error("E-MaxNewSubmat is too small");
              return decision;
            }
            pairs.push_back(pair);
          }
        }
        // The entry is counted, and uncounted again when it does not fit.
        const std::int64_t place = std::int64_t{lhsnz_pivot} + lhsnz + recorded + 1;
        if (traced) routine.say("Increasing NumberNewEntries to %i", recorded + 1);
        if (routine.failed()) return decision;
        if (place > room) {
          stored_ok = false;
          if (traced) {
            routine.say("SingleEntry. %t. ThisEqCoefPos=%i, MaxEqCoefPosUse=%i.", "Setting StoredNewEntriesOk false",
                        place, room);
            if (routine.failed()) return decision;
          }
          continue;
        }
        ++recorded;
        zgmnz::eqcoef(place) = zgmnz::eqcoef(position);
        zgmnz::eqrow(place) = row;
        zgmnz::eqcol(place) = c;
        if (traced) routine.say("[Added single entry %r, row=%i, col=%i.]", zgmnz::eqcoef(place), row, c);
        if (routine.failed()) return decision;
      }
      if (!all_old && !keep_adding && !classify) break;
    }
    // ---- the final decision (`zgsim3cl`), in line under its own trace name: its only caller is this
    // comparison ----
    // The walk stops before the last entry of the new left-hand side only once classify is off, so with it
    // still on every entry has been looked at.
    if (classify && !all_old) {
      with_work_arrays(close, [&] {
        close.say(R"(Are %i "new" entries %t the diagonal blocks.)", above, "above");
        close.say(R"(Are %i "new" entries %t the diagonal blocks.)", inside, "in");
        close.say(R"(Are %i "new" entries %t the diagonal blocks.)", below, "below");
      });
      if (passed_up(close)) return decision;
    }
    // The blocks are reported with the counts, only while new entries may still be placed in the pivot
    // information.
    if (classify && counted_in_block) {
      with_work_arrays(close, [&] {
        int blocks = 0, size = 0;
        for (int b = 1; b <= map.blocks; ++b) {
          const int order = dqinc5::ikeep1(6 * m + 3 * b);  // KEEP(NBLOCK+3B) with M = N
          const int count = new_in_block[static_cast<std::size_t>(b)];
          if (count > 0) {
            const bool triangular = map.triangular[static_cast<std::size_t>(b)];
            close.say(R"([Found %i "new" entries in %t block number %i size %r])", count,
                      triangular ? "triangular" : "non-triangular", b, static_cast<float>(order));
            if (!triangular) ++blocks, size += order;
          }
        }
        close.say(R"(Found "new" entries in %i %t of total size %i)", blocks, "non-triangluar blocks", size);
      });
      if (passed_up(close)) return decision;
    }
    bool modified = false;
    if (!all_old && stored_ok && modify && !triangular_refusal && above + inside > 0 && below == 0) {
      if (above_only && inside > 0) {
        with_work_arrays(close, [&] {
          close.say(R"(\n [Not reusing pivots since are "new" entries in\x\n   the diagonal blocks.])");
          if (!status.failed()) qvmanref::manreftt("qvd9.5.2", "[See section 5.2 of QVD-9.]", status);
        });
        if (passed_up(close)) return decision;
      } else {
        const int row_list_start = zgsim3m(
            map, {.recorded_at = lhsnz_pivot + lhsnz, .count = recorded, .inside = inside, .all_above = inside == 0},
            status);
        if (passed_up(close)) return decision;
        // The flag of debug switch 180, raised when the comparison began, stays raised.
        decision.full_analysis = false;
        decision.modify_pivot_info = true;
        decision.all_above = inside == 0;
        decision.row_list_start = row_list_start;
        lhsnz = lhsnz_pivot;
        modified = true;
      }
    }

    // New entries above or inside the diagonal blocks were given places in the kept pivot information
    // (modified); other new entries mean a fresh analysis, on the union of the patterns when they are kept
    // adding.
    if (modified) {
      // the store holds the extended structure
    } else if (all_old) {
      lhsnz = lhsnz_pivot;
      decision.full_analysis = false;
      // The columns are written on every reuse, not only before the analysis that the first step of a later
      // attempt is given: the store then holds whole entries (row, column, value) whatever reads it next, for
      // one pass over the entries.
      columns_from_pointers(m);
    } else if (stored_ok && keep_adding) {
      columns_from_pointers(m);
      for (int k = 1; k <= recorded; ++k) {
        const int from = lhsnz_pivot + lhsnz + k;
        zgmnz::eqcoef(lhsnz_pivot + k) = zgmnz::eqcoef(from);
        zgmnz::eqrow(lhsnz_pivot + k) = zgmnz::eqrow(from);
        zgmnz::eqcol(lhsnz_pivot + k) = zgmnz::eqcol(from);
      }
      lhsnz = lhsnz_pivot + recorded;
      mc20a(m, lhsnz, status);
      if (passed_up(close)) return decision;
      if (add_whole) {
        zgsim3sm(pairs, request.transposed, lhsnz, zgmnz::mmnz48, stored_ok, status);
        if (passed_up(close)) return decision;
      }
    } else {
      // Restoring the step's entries is reached with keep_adding on only when a recorded entry did not fit;
      // the walk never stops early while it is on, so the restore after an entry that is not the last,
      // which would be a fault of the program, cannot happen and is not tested for.
      for (int i = 1; i <= n; ++i) {
        zgmnz::eqcoef(i) = zgmnz::eqcoef(lhsnz_pivot + i);
        zgmnz::eqrow(i) = zgmnz::eqrow(lhsnz_pivot + i);
        zgmnz::eqcol(i) = zgmnz::eqcol(lhsnz_pivot + i);
      }
      lhsnz = n;
      std::copy(new_pointers.begin(), new_pointers.end(), dqinc5::colptr.begin());
    }
    if (decision.full_analysis) {
      fall_back_reason = lhsnz_pivot < n ? "(Unable to reuse pivots - more LHS entries this time)"
                                         : "(Unable to reuse pivots - one entry in new position)";
    }
  }
  if (!fall_back_reason.empty() && decision.full_analysis) routine.say("%t", fall_back_reason);
  if (routine.failed()) return decision;

  // ---- exit work ----
  if (prepared && lhsnz > n && decision.full_analysis) {
    routine.say(R"( (Increased number of entries on left hand side\x\n    from %i to %i to assist in reusing pivots.))", n,
                lhsnz);
  } else if (prepared && lhsnz > n && decision.modify_pivot_info) {
    routine.say(R"( (Increased number of entries on left hand side\x\n    from %i to %i as part of modifying pivots for reuse.))",
                n, lhsnz);
  }
  if (routine.failed()) return decision;
  if (force_analysis) decision.full_analysis = true;
  const std::int64_t need = 2 * std::int64_t{lhsnz} + (zgmemwf::nzshm ? 0 : m);
  if (need > zgmnz::minmmnz) {
    routine.say(R"(\n [Need to increase MinMMNZ to at least %i (%t).])", need, "ZGSIM3");
    if (routine.failed()) return decision;
    bool compress = false;
    zgmnz::zgsvramnz("ZGSIM3", zgmnz::Grow::all, true, need, compress, status);
    if (routine.failed()) return decision;
  }
  if (request.reuse_pivots && (decision.full_analysis || decision.modify_pivot_info)) {
    write_structure(routine, request, lhsnz, lhsnz1, decision.modify_pivot_info ? decision.row_list_start : 0);
    if (routine.failed()) return decision;
  }
  if (dumped && decision.full_analysis) {
    // The dump serves only the check of a refactorisation with these pivots, which deletes it. After a new
    // analysis nothing reads it, and the next step that compares makes it anew, so it is deleted here rather
    // than left in the run's folder when the run ends.
    discard_lhs_dump(routine);
    if (routine.failed()) return decision;
  }
  if (zgdebg::debg(kDebugCpu)) {
    routine.say(R"(\n  Total CPU time for %t is %r seconds.)",
                decision.full_analysis ? "checking if could reuse pivots" : "reordering LHS for MA48B", qvcpu() - start);
  }
  routine.trace();
  return decision;
}

}  // namespace

ReuseDecision zgsim3(const ReuseRequest& request, int& lhsnz, int& lhsnz1, Status& status) {
  const Routine routine("ZGSIM3", status);
  // The parts are named here, before the work begins: memory refused for the comparison's own lines, texts
  // and lists while a part is under way is the comparison's allocation failure, reported by this guard with
  // its trace line once, and that for a part's own lines is the part's, reported by the part's guard and
  // traced through the part, then this routine.
  const Routine prepare("ZGSIM3PR", status);
  const Routine close("ZGSIM3CL", status);
  ReuseDecision decision;
  with_work_arrays(routine, [&] {
    decision =
        compare_with_kept_pivots(routine, {.prepare = prepare, .close = close}, request, lhsnz, lhsnz1);
  });
  return decision;
}

}  // namespace yarv
