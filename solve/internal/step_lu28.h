// The LU work of a step with MA28: the copy of the left-hand side kept at the top of the store, the choice
// between a new analysis and a refactorisation with stored pivots, both calls, and the MA28 pivot records on
// the PWK work file.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"
#include "solve/internal/step_lu.h"

namespace yarv {

// Keeps a copy of the lhsnz entries at the top of the store when iterative refinement or the accuracy
// warnings will need the assembled entries after the factorisation; sets the copy's place in zgsim_state.
bool keep_ma28_copy(const Routine& routine, int lhsnz);

// The kept copy back at the front of the store, for a new analysis or for saving before larger arrays.
void restore_ma28_copy();

// Whether the cycle must analyse afresh; otherwise the pivots stored under pivath fit the store.
bool ma28_analysis_needed(const LuStep& step, bool fresh_cycle, Status& status);

// Analyses and factorises (analyse) or refactorises with the pivots stored under pivath. A refactorisation
// that fails leaves the store's entries restored for a new analysis (reuse_failed). need_more_room sets the
// new sizes in nwnz; the kept copy then holds the entries. A failure is traced by the routine given.
LuOutcome factorise_step28(const Routine& routine, LuStep& step, bool analyse);

// The MA28 pivot information on the PWK work file after an analysis: under "PIV1" at the first pass of a
// calculation, otherwise after "PIV2"; with the factors (and the scale factors when scaled) when a redone
// subinterval may take its first step back.
// A failure is traced by the routine given, the step solver's own.
void write_ma28_pivot_records(const Routine& routine, bool first_pass, int n, bool with_factors, bool scaled);

// Reads the factors of the first step (and the kept copy) back from the PWK work file; a failure is traced by
// the routine given.
void load_first_step_factors28(const Routine& routine, int n, bool scaled);

// Debug switch 2 after an analysis: the diagonal and off-diagonal blocks of the MA28 factors.
void report_ma28_blocks(const Routine& routine, int n, int lhsnz);

// Where a step with MA28 finds the pivots of an earlier analysis: the step's pass and calculation, whether
// pivots may be reused, whether the cycle is fresh (not a redo), the work file and the header they were
// stored under, and one more than the length LICN that the factors must fit in.
struct Ma28StoredPivots {
  int kstepa = 1;
  int kmstsl = 1;
  bool reuse_pivots = false;
  bool fresh_cycle = true;
  int unit = 0;
  std::string_view header;
  int licn_plus_1 = 1;
};

// ZGSIM4: true when the step must analyse afresh: at the first pass of the first calculation, without
// reuse, in a redo cycle, or when the stored factors (IDISP(2) of them, also in lunz) do not fit below
// licn_plus_1. Otherwise IDISP holds the stored positions and the pivots can be read back.
bool zgsim4(const Ma28StoredPivots& stored, std::span<int> idisp, int& lunz, Status& status);

}  // namespace yarv
