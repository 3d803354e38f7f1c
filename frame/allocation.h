// The allocation convention of the run-time arrays. Arrays that are allocated together form a group,
// beside which a length variable holds the length last requested. Actions:
//   "p" allocate; the group must not exist yet     "d" free it and allocate it again
//   "?" keep it when it is long enough, else allocate it anew (only where the allocator allows it)
// The helpers report under the calling routine's name and return true when they have done their work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/array.h"
#include "frame/routine.h"

namespace yarv {

// One array of a group. New characters are blanks, new numbers zero.
struct GroupMember {
  // A vector of the group's length.
  template <class T>
  GroupMember(Array<T>& array) : GroupMember(array, nullptr) {
    allocate = [&array](std::int64_t length) { return create(array, {length}); };
  }

  // An array with extents of its own.
  template <class T, std::size_t Rank>
  GroupMember(Array<T, Rank>& array, const typename Array<T, Rank>::Extents& extents)
      : GroupMember(array, nullptr) {
    allocate = [&array, extents](std::int64_t) { return create(array, extents); };
  }

  std::function<std::int64_t()> size;  // -1 while it is not allocated
  std::function<void()> release;
  std::function<bool(std::int64_t length)> allocate;

 private:
  template <class T, std::size_t Rank>
  GroupMember(Array<T, Rank>& array, std::nullptr_t)
      : size([&array] { return array.allocated() ? array.size() : -1; }),
        release([&array] { array.release(); }) {}

  template <class T, std::size_t Rank>
  static bool create(Array<T, Rank>& array, typename Array<T, Rank>::Extents extents) {
    for (std::int64_t& extent : extents) extent = std::max<std::int64_t>(extent, 0);
    if (!array.try_allocate(extents)) return false;
    if constexpr (std::is_same_v<T, char>) array.fill(' ');
    return true;
  }
};

using ArrayGroup = std::vector<GroupMember>;

// Allocates arrays that must not exist yet; the second form records the length first.
bool allocate_group(const Routine& routine, const ArrayGroup& group, std::int64_t length);
bool allocate_group(const Routine& routine, const ArrayGroup& group, int length, int& length_variable);

// Frees arrays that must all exist.
bool free_group(const Routine& routine, const ArrayGroup& group);

// The same, unless the first of them does not exist.
bool free_group_if_allocated(const Routine& routine, const ArrayGroup& group);

// Carries out "p" or "d".
bool steer_group(const Routine& routine, std::string_view action, const ArrayGroup& group, int length,
                 int& length_variable);

// Carries out "p", "d" or "?"; false without an error when "?" has kept the array.
bool steer_pool(const Routine& routine, std::string_view action, const GroupMember& pool, int length,
                int& length_variable);

// Reports that there is not enough memory.
void fail_allocation(const Routine& routine);

// Refuses memory that cannot be had (beyond a limit of the allocator or of the integers), without asking for
// it: the routine's allocation failure, whose report names no refused memory rather than an earlier
// refusal's.
void refuse_allocation(const Routine& routine);

// A keeping allocator's copy of the first `count` values of an array, which it takes before it frees the array.
// When there is no memory for the copy, that is the allocator's allocation failure and nothing has been freed.
template <class T>
bool keep_values(const Routine& routine, const Array<T>& array, std::int64_t count, Array<T>& kept) {
  if (!kept.try_allocate({count})) {
    fail_allocation(routine);
    return false;
  }
  if (count > 0) std::ranges::copy(array.slice(1, count), kept.begin());
  return true;
}

// A work vector of `size` copies of `value`, for a size from the data or the model. When there is no memory for
// it, that is the routine's allocation failure; the vector is then empty.
template <class T>
bool make_work_vector(const Routine& routine, std::vector<T>& vector, std::int64_t size, const T& value = T{}) {
  try {
    vector.assign(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), value);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::vector<T>().swap(vector);
  fail_allocation(routine);
  return false;
}

// A work vector that holds a copy of `values`. When there is no memory for it, that is the routine's
// allocation failure; the vector is then empty.
template <class T>
bool make_work_copy(const Routine& routine, std::vector<T>& vector, std::span<const T> values) {
  if (!make_work_vector(routine, vector, std::ssize(values))) return false;
  std::ranges::copy(values, vector.begin());
  return true;
}

// Runs `work`, whose work arrays grow as it goes: a lack of memory for any of them is the routine's allocation
// failure, unless the work has already failed otherwise.
template <class Work>
void with_work_arrays(const Routine& routine, Work work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    // An error of the work before the lack of memory stays the one reported, and the routine's trace line
    // still comes: the guard has caught the refusal all the same.
    if (routine.failed()) return note_caught_refusal(routine.name());
    fail_allocation(routine);
  }
}

// The same for a routine that builds the list of a group's arrays for the helpers above: that list is a
// little memory of its own, and without it the routine fails as it would without the arrays, with its report
// and its trace, not by an exception out of it. The result is the work's, false when the list could not be
// had.
template <class Work>
bool with_array_list(const Routine& routine, Work work) {
  bool done = false;
  with_work_arrays(routine, [&] { done = work(); });
  return done;
}

// Writes a report, a message or lines whose texts are made as they are written. Without the memory for one,
// the report stops there, cut short, and nothing leaves it: what follows it (the status it reports, the
// trace, the rest of a stop or a clean-up) still comes.
template <class Lines>
void write_as_memory_allows(Lines lines) {
  try {
    lines();
  } catch (const std::bad_alloc&) {
  }
}

// Returns arrays and variables to their initial state, for the reset of a module.
template <class... Items>
void reset_items(Items&... items) {
  ((items = Items{}), ...);
}

// Frees whatever exists of a group, for the reset of a module.
void discard_group(const ArrayGroup& group);

}  // namespace yarv
