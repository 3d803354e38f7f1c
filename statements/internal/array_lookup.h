#pragma once

#include <span>
#include <string_view>

#include "files/files.h"
#include "frame/frame.h"
#include "statements/model_arrays.h"

// What the model's tables say about a coefficient or variable, and its array checked against them.
// Helpers that take a Routine report their errors as that routine's.
namespace yarv {

struct ArrayDescription {
  std::string_view name;  // at the width of its table
  std::string_view label;
  std::span<const int> sets;  // one per argument
  bool integer = false;

  int narg() const { return static_cast<int>(sets.size()); }
};

// False, after an internal error, for a number that is not in its table.
[[nodiscard]] bool check_number(ArrayKind kind, int number, const Routine& routine);

// The number must be in its table.
ArrayDescription describe_array(ArrayKind kind, int number);

bool in_condensed_model(int vcno);
bool has_updated_values(int csno);

bool is_set_number(int set);
bool are_set_numbers(std::span<const int> sets);

// The current sizes of the sets; 1 beyond the last.
Dimensions7 sizes_of_sets(std::span<const int> sets);

// Sizes as an array is declared with them: at least 1.
Dimensions7 at_least_one(Dimensions7 sizes);

// The set numbers, with 0 beyond the last.
Dimensions7 padded_sets(std::span<const int> sets);

SetTablesView run_set_tables();

// The maps of the given subset relations in the run's subset tables.
SubsetMaps run_subset_maps(const Dimensions7& counts, std::span<const int> subsets);

// The array as it was allocated. One that is missing or of another type than the tables say is an error.
ModelArray allocated_array(ArrayKind kind, int number, bool updated, const Routine& routine);

// The same, and its extents must be the current sizes of its sets.
ModelArray current_array(ArrayKind kind, int number, bool updated, const Routine& routine);

// No work array may have more elements than a model array may.
inline constexpr std::int64_t kMostWorkElements = 1073741823;

// Allocates a work array; false after a failure. One of more than kMostWorkElements is refused as memory that
// cannot be had, without asking for it.
template <class T>
[[nodiscard]] bool allocate_work(Array<T>& array, std::int64_t size, const Routine& routine) {
  if (size > kMostWorkElements) {
    refuse_allocation(routine);
    return false;
  }
  array.allocate(size, routine.status());
  if (!array.allocated()) routine.fail_as_reported();
  return array.allocated();
}

}  // namespace yarv
