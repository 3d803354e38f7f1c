// The LU work of a step with MA48: the analysis, the refactorisation with kept pivots, and the pivot records
// on the PWK work file.
#pragma once

#include <string_view>

#include "frame/frame.h"
#include "lu/lu.h"
#include "solve/solve.h"

namespace yarv {

// What the pivot-reuse decision hands to the LU work.
struct ReuseDecision {
  bool full_analysis = true;
  bool modify_pivot_info = false;
  bool all_above = false;
  int row_list_start = 0;  // with modify_pivot_info: zgmnz::eqcol lists the structure's rows after it
  bool kept_pivots = false;  // debug switch 180: the comparison ran; a new analysis takes the kept permutations
};

// The outcome of the LU work of one cycle.
// modified: the LHS was structurally singular and the store now holds the modified system (step.lhsnz).
enum class LuOutcome { factorised, need_more_room, reuse_failed, modified };

struct LuStep {
  int n = 0;      // rows and columns
  int lhsnz = 0;  // entries in the store (in and out)
  int kstepa = 1;
  int npassa = 1;
  bool reuse_pivots = false;
  bool first_step_of_run = false;
  bool transposed = false;
  int attempts = 1;       // subinterval attempts begun in the run
  bool analysed = false;  // out: the factors come from a new analysis
  SubintervalFractions fractions;           // of the simulation, for the progress line of automatic accuracy
  const MemoryReport* report_memory = nullptr;  // after the arrays grew during a call; none: no report
  // One of the factorisations of the test of LU alternatives: the LU work of the step was announced once,
  // before the test, and an analysis with MA28 reports its minimum sizes as soon as it has them.
  bool alternatives_test = false;
};

// The clocks of the LU work of a step, started with it; the reports of one stage with both times.
struct LuClocks {
  float cpu = qvcpu();
  ClockReading elapsed = qvielaps();
  void report(const Routine& routine, std::string_view cpu_format, std::string_view elapsed_label) const;
};

// Debug switch 53: the analysis writes the pivot section itself, and every refactorisation is one with JOB 1.
bool analysis_writes_pivot_section();

// Debug switch 54: the step's LHS as the pivot-reuse decision found it, on the file "zgxxx.olh" (values,
// rows, column pointers), kept until the refactorisation tells whether the reuse succeeded. Part of the
// pivot-reuse decision, whose trace line it writes.
void write_lhs_dump(const Routine& routine, int lhsnz, int m);
// Deletes it when no comparison with the restored LHS follows ("E-OLH not reopened" when it is not there).
void discard_lhs_dump(const Routine& routine);

// The messages that start the LU work of a step, with either package. False when they failed.
bool start_lu_work(const Routine& routine, const LuStep& step);

// With memory sharing the store was given back after the last solve and comes back at the next step no longer
// than its column array was: the image of the last factorisation on the PWK file may not fit its rows. This
// grows the rows and values, their contents kept, to the largest sizes of the run, which held that image.
// False when it failed; nothing is done without memory sharing.
bool restore_shared_store(const Routine& routine, std::string_view caller);

// Analyses (when asked) and factorises the store. A refactorisation with kept pivots that fails leaves the
// store's entries restored in pivot-structure order, for a new analysis. The LU work is a step of the step
// solver's routine, whose trace line it writes; the analysis, and the reading back of the kept pivots, name
// themselves ("ZGSIM5") when they fail.
LuOutcome factorise_step(const Routine& routine, LuStep& step, const ReuseDecision& decision);

// The PWK records below are written and read as part of the step solver's work: a failure is traced by the
// routine given, the step solver's own.

// The pivot information of the last factorisation after the header name ("PIV1" or "PIV2"); with the
// factors themselves (and the scale factors), so that a redone subinterval can take its first step back.
void write_pivot_records(const Routine& routine, std::string_view header, int n, int lhsnz, bool with_factors,
                         bool scaled);

// Debug switch 53: the same without the factors, the image of the permuted matrix as the analysis left it.
void write_pivot_image_records(const Routine& routine, std::string_view header, int n, int lhsnz);

// Without kept pivots the PWK file holds only the first step of the subinterval, for a redone subinterval:
// a new "PIV1" header at its start, the pivot information and the factors after it.
void write_first_step_records(const Routine& routine, int n, int lhsnz, bool scaled);

// Reads the factors of the first step back from the PWK work file.
void load_first_step_factors(const Routine& routine, int n, int lhsnz, bool scaled);

// Reads it back: rows, map and KEEP, or KEEP only; image_length, when given, receives the number of rows read,
// -1 when only KEEP is read.
// wrong_keep_mark, when given, is the status of a section whose KEEP mark is not the one expected.
void zgsim5a(std::string_view header, int n, int ne, bool keep_only, Status& status, int* image_length = nullptr,
             std::string_view wrong_keep_mark = {});

}  // namespace yarv
