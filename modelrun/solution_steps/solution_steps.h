// A backsolve or update group is a table of statement routines; the runners supply all that they share.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv::solution_step {

// One substituted-out variable, computed from the equation that eliminated it.
struct Backsolve {
  void (*compute)(StatementRun&);
  std::string_view routine;  // its name in the error trace
  // Two descriptions disagree here: one has each routine named after its statement's number, the other gives
  // each routine's statement a number of its own (S01198 computes statement 302). We keep both as the model
  // description lists them ("backsolve 302 s01198 ao ..."): the number is what the context of a failure
  // names, and the name is only the routine's, for its trace.
  int statement;
  std::string_view variable;
  std::string_view equation;
};

// One update statement: it writes the changes of the elements that it covers into the update array.
struct UpdateStatement {
  void (*compute)();
  int statement;
  int line;  // in the ZUV file
};

// The update of one coefficient, by one or more statements.
struct Update {
  std::string_view routine;
  int csno;
  std::string_view coefficient;
  char kind;  // 'p' or 'c'
  std::span<const UpdateStatement> statements;
  bool covers_part;  // some statement does not reach every element, so every change starts at 0
  bool range_check;  // a check of the new values follows the write of the updated data
};

// The tables of the groups, in the order of the Auxiliary Statement file.
extern const std::span<const Backsolve> group26, group27, group28;
extern const std::span<const Update> group29, group30;

// The update routine of one coefficient: the changes, by the statements in turn, and then the new values.
void update_coefficient(const Update& entry, PassContext& context, Status& status);

// Each takes its table in order and stops at the first failure.
void run_backsolves(std::string_view driver, std::span<const Backsolve> backsolves, PassContext& context,
                    Status& status);
void run_updates(std::string_view driver, std::span<const Update> updates, PassContext& context, Status& status);

}  // namespace yarv::solution_step

namespace yarv {

// How an update's change becomes the coefficient's new value.
enum class UpdateKind : char {
  percent = 'p',  // the change comes from a percentage change; new values may be kept from going negative
  change = 'c',   // the change is an ordinary change
};

// Where a calculation stands, as the rule of its method needs it.
struct UpdateStep {
  int dwkun = 0;         // the Data Work file, which holds the values at the start of the previous pass
  int position = 0;      // of this coefficient's values there
  int pass = 0;          // of the calculation, from 1
  int steps = 0;         // of the calculation
  std::string_view method;
};

// Replaces the changes in `update` by the new values, over the block `block` of arrays of extents `dims`:
// old + change in an Euler step (every first pass, and every pass of other methods); for "midpt" and "gragg"
// prev + 2 * change in passes 2 to `steps`, and (prev + old + change) * 0.5 in Gragg's extra pass, where prev
// is read into `work` from the Data Work file when `read_previous` is set. Under debug switch 11 a negative
// result of a percent kind becomes old / 100.
void zguda(const UpdateStep& step, const Dimensions7& dims, const Dimensions7& block, std::span<const float> old,
           std::span<float> update, std::span<float> work, bool read_previous, UpdateKind kind, Status& status);

// Gives every updated coefficient its first record on the Data Work file, in the order of the coefficients, each
// after the records of the one before; every other coefficient gets 0. The update groups call it while some
// updated coefficient has no place yet, so the places are known when the first pass keeps its values; a failure
// is the group's, and its trace line is the group's.
void place_kept_values(const Routine& routine);

// The records that an array of these sizes takes on the Data Work file: a head and its blocks.
std::int64_t data_work_records(const Dimensions7& sizes);

// Sets every element of the block of `counts` elements from `starts` (from 1) of an array of extents `dims` to
// `value`. A block that is empty in some dimension, or that leaves the array, is an internal error, and then
// nothing is stored.
void qvcvar(const Dimensions7& dims, std::span<float> array, float value, const Dimensions7& starts,
            const Dimensions7& counts, Status& status);

}  // namespace yarv
