// Solving one step: its shocks, the left-hand-side store and the linear solve.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "lu/lu.h"
#include "statements/statements.h"

namespace yarv {

// The place of the current subinterval in the simulation, as fractions of the whole.
struct SubintervalFractions {
  double done = 0.0;  // completed before it; once it is accepted, at its end
  double length = 1.0;
  double end = 1.0;
};

// The lengths of the three arrays of the left-hand-side store.
struct StoreSizes {
  std::int64_t mmnz = 0;
  std::int64_t mmnz1 = 0;
  std::int64_t mmnz2 = 0;
};

// Reports the memory that the run needs with the store at these sizes (the largest seen, when memory is
// shared). It keeps an error that the status holds already.
using MemoryReport = std::function<void(const StoreSizes& current, const StoreSizes& largest, Status& status)>;

// What the step solver needs of the main program besides zgpf1 and the pass context.
struct StepState {
  MemoryReport report_memory;  // none: no report

  // The Equations file: written from the store in the first pass of a run that creates one, read into the
  // store by a run that uses one (the closure subsystem does both).
  std::function<void(Status& status)> write_equations_file;
  std::function<void(int unit, Status& status)> read_equations_file;

  SubintervalFractions fractions;

  NewtonPass newton;
  int newton_corrections_made = 0;  // counted by the step solver

  // The entries of shocked columns are kept on the EWK file, so that a redone subinterval can reuse the
  // factorisation of its first step.
  ShockEntryFile ewk;
  bool reuse_first_step = false;
  bool ewk_written = false;

  // The scaling that the factors of the LU file were made with, once the first step has read them: the
  // later steps of the run scale their equations as the run that wrote the file did, whatever the Command file
  // asked for. None: the Command file's choice.
  std::optional<bool> lu_file_scaling;

  int like_servant = 0;  // test switch: solve as servant 1 or 2 would

  // The sum of the magnitudes of the cumulative solution at the previous pass, against which the step solver
  // checks the next one: it sets it at each pass it solves, and a servant, which takes the first pass of its
  // calculation from its master, sets it from the solution it takes.
  float prev_sum_abs = 0.0f;
};

// Reads the shock lists back and works out the shocks of this pass (zgprs), or only the latter (zgpshk).
void zgprs(const PassContext& context, const StepState& step, Status& status);
void zgpshk(const PassContext& context, const StepState& step, Status& status);

// A new Equations file holds the whole matrix of the model in the full column numbering, whatever the closure,
// while the step's own system, built with `dqinc1::fmrhsc` set, has only the endogenous columns on its left-hand
// side and the shocked ones already on its right-hand side. So the first pass of such a run builds the whole
// matrix first, on its own, when equations_file_before_step says so: with `dqinc1::fmrhsc` clear, into the
// store, from which zgeqf writes the file; the step's own equations are then built and solved exactly as in a
// run that writes no Equations file, and give the same results to the last bit. (A first step that also saves
// an LU file is built with `dqinc1::fmrhsc` clear, for a later run from the two files: zgeqb writes the file
// from the step's own whole matrix then.)
bool equations_file_before_step(const PassContext& context, const SimulationSetup& setup);
void zgeqf(const StepState& step, const RunOptions& options, Status& status);

// Completes the equation system of the step and solves it. A singular left-hand side sets zgsin1 and fails,
// unless modified equations are solved instead, which sets orsng.
void zgeqb(const PassContext& context, StepState& step, const RunOptions& options,
           const SimulationSetup& setup, Status& status);

// The entries of the pivot structure written at the first step of the first calculation (LHSNZ1), which a
// master hands to its servants.
int first_step_pivot_entries();
void take_first_step_pivot_entries(int entries);

// Entries 1..count of the left-hand-side store are grouped by column by a stable counting sort, keeping
// their order within a column; dqinc5::colptr (1..columns + 1) gets the start of each column and eqcol is
// written back from it. An entry whose column is outside 1..columns is an internal error.
void mc20a(int columns, int count, Status& status);

// The structure check of the store in column order (dqinc5::colptr over 1..columns + 1): the rows and the
// columns without entries, and those whose entries are all exactly 0.0, are reported in the words of the kind:
// "eqs" the whole equation system (its columns by number, for information), "lhs" the left-hand side of a
// closure (its endogenous columns by name). Rows are named by their equations. Only a fault of the program or
// of the output fails; what is found is counted. Two descriptions of the check disagree on its results, counts
// or flags of 0 and 1: counts are kept, since every caller asks only whether any was found, which both answer
// alike.
struct MatrixStructure {
  int empty_rows = 0;
  int zero_rows = 0;
  int empty_columns = 0;
  int zero_columns = 0;
};
MatrixStructure eqrcz2(int rows, int columns, std::string_view kind, Status& status);

// How the step solver grows the LHS store when the analyse or the factorise needs more room (zgsvramnz with the
// run's increase rate, or the analyse's compression switched on instead); bench/lu_bench grows it the same way.
StoreGrowth store_growth();

// The check of arithmetic problems that the step solver passes to the analyse and the scaling (qvaprw).
ArithmeticCheck arithmetic_check();

// Whether the LU file that the closure stage has taken (zglg1.uselu, on zgun1.envun) was made by the package in
// use: the run stops there with the first step's own advice and status when it was not, before anything of the
// simulation is computed.
void check_lu_file_package(bool use48, Status& status);

namespace zgmnz {

// Allocate the left-hand-side store: action "p" for the first time, "d" in place of the one that exists.
// allmnz gives the third array the length of the second.
void allmnz(std::string_view action, std::int64_t length, std::int64_t length1, Status& status);
void allmnz2(std::string_view action, std::int64_t length, std::int64_t length1, std::int64_t length2,
             Status& status);

}  // namespace zgmnz

}  // namespace yarv
