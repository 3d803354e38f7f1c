// The LU work of a step with MA28: the copy of the left-hand side kept at the top of the store, the choice
// between a new analysis and a refactorisation with stored pivots, both calls, and the MA28 pivot records on
// the PWK work file.
#pragma once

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
// new sizes in nwnz; the kept copy then holds the entries.
LuOutcome factorise_step28(LuStep& step, bool analyse, Status& status);

// The MA28 pivot information on the PWK work file after an analysis: under "PIV1" at the first pass of a
// calculation, otherwise after "PIV2"; with the factors (and the scale factors when scaled) when a redone
// subinterval may take its first step back.
void write_ma28_pivot_records(bool first_pass, int n, bool with_factors, bool scaled, Status& status);

// Reads the factors of the first step (and the kept copy) back from the PWK work file.
void load_first_step_factors28(int n, bool scaled, Status& status);

// Debug switch 2 after an analysis: the diagonal and off-diagonal blocks of the MA28 factors.
void report_ma28_blocks(int n, int lhsnz, Status& status);

}  // namespace yarv
