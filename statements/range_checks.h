#pragma once

#include <array>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/model_arrays.h"
#include "statements/pass_context.h"

namespace yarv {

enum class TestedValues { initial, updated, extrapolated };

// A declared range: every value of the coefficient must stand in `relation` to `bound`.
struct RangeTest {
  std::string_view relation;  // GE, GT, LE or LT
  std::string_view bound;
  std::string_view name;
  int csno = 0;
  TestedValues kind = TestedValues::initial;
  // The values of a write of part of the coefficient: the sets of its arguments (subsets of the coefficient's
  // own) and, for each, the element that it is fixed at (0: none). Empty when the values are the whole
  // coefficient, whose components are named by its own sets.
  std::span<const int> part_sets = {};
  std::span<const int> part_elements = {};
};

// Sets up the counters of range-check and assertion warnings. It cannot fail, so it takes no status.
void zgirwa();

// Consumes the next range check on `context.axsun` and makes it on `values`, the array of the
// coefficient that it names, if this pass calls for it. A value out of range that counts as an error clears
// `in_range`, the flag of the caller: the data's group hands `context.initial_values_in_range`, the update
// groups `context.range.in_range`; whether to redo the subinterval goes to `context.range.contsi`.
void zgpcuv(PassContext& context, std::span<const float> values, bool& in_range, Status& status);

// Tests `values`, an array of the given extents, and reports those out of range.
void zgcuv(const RangeTest& test, const std::array<int, kMaxArguments>& extents,
           std::span<const float> values, const SubintervalLimits& subinterval, RangeFlags& flags,
           Status& status);

// The end-of-run summary of range-check and assertion warnings.
void zgerwa(Status& status);

}  // namespace yarv
