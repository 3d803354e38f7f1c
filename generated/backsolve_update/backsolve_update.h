// The backsolve and update groups. Each consumes its own records of the Auxiliary Statement file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// The substituted-out variables of one result column, from the results of the others that stand in the
// variables' arrays; called in this order, just after the marker "BBSL". The column is not needed: the caller
// has put its results in place.
void m00026(PassContext& context, int column, Status& status);
void m00027(PassContext& context, int column, Status& status);
void m00028(PassContext& context, int column, Status& status);

// The updates, just after the marker "BUPD". They leave each updated coefficient's new values in its update
// array and write them out when `context.wtupd` says so. A range check that clears `context.range.contsi`
// ends the group at once, without an error.
void m00029(PassContext& context, Status& status);
void m00030(PassContext& context, Status& status);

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
// updated coefficient has no place yet, so the places are known when the first pass keeps its values.
void place_kept_values(Status& status);

// The records that an array of these sizes takes on the Data Work file: a head and its blocks.
std::int64_t data_work_records(const Dimensions7& sizes);

// Sets every element of the block of `counts` elements from `starts` (from 1) of an array of extents `dims` to
// `value`. A block that is empty in some dimension, or that leaves the array, is an internal error, and then
// nothing is stored.
void qvcvar(const Dimensions7& dims, std::span<float> array, float value, const Dimensions7& starts,
            const Dimensions7& counts, Status& status);

}  // namespace yarv
