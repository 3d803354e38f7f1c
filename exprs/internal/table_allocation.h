// How the groups of the statement table are allocated, regrown and released.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "exprs/internal/array_resize.h"
#include "frame/frame.h"

namespace yarv::table::internal {

// regrowable: "p" allocates, "d" regrows keeping the entries, "dnc" regrows without; a failed regrowth
// retries at the fallback size. sets: the same, but nothing happens (except under "p") when the capacity
// suffices. subsets: as sets, without the retry. on_demand: regrowable, but "d" and "dnc" do nothing when the
// capacity suffices. grow_only: as subsets, but only "p" and "d". simple: "d" releases first; any word
// allocates.
enum class GroupKind { regrowable, sets, subsets, on_demand, grow_only, simple };

using exprs_internal::try_resize;

// Gives back the memory of every array: a group that keeps nothing is released before it is allocated anew,
// so that its old arrays do not stand in the way of the new ones.
template <class... Arrays>
void release(Arrays&... arrays) {
  ((std::remove_reference_t<decltype(arrays.elements())>().swap(arrays.elements())), ...);
}

// Cuts every array to its first `count` entries and gives back the memory beyond them; false when there is no
// memory for the copy of those entries. A failed regrowth has left some arrays at the size it asked for, and
// their memory must be free again before the retry at the fallback.
template <class... Arrays>
bool keep_only(int count, Arrays&... arrays) {
  const auto cut = [count](auto& elements) {
    using Elements = std::remove_reference_t<decltype(elements)>;
    const auto kept = std::min(elements.size(), static_cast<std::size_t>(std::max(count, 0)));
    if (elements.capacity() == kept) return;
    Elements(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(kept)).swap(elements);
  };
  try {
    (cut(arrays.elements()), ...);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// Returns whether the group has been (re)allocated; `kept` is the number of entries whose values it kept.
template <class... Arrays>
bool allocate(GroupKind kind, std::string_view action, int new_size, int fallback, int& capacity,
              bool& is_allocated, int& kept, const Routine& routine, Arrays&... arrays) {
  kept = 0;
  const bool p = same_text(action, "p"), d = same_text(action, "d"), dnc = same_text(action, "dnc");
  const bool may_return_early =
      kind == GroupKind::sets || kind == GroupKind::subsets || kind == GroupKind::grow_only
          ? !p
          : kind == GroupKind::on_demand && (d || dnc);
  if (may_return_early && capacity >= new_size) return false;
  if (kind != GroupKind::simple && !p && !d && !(dnc && kind != GroupKind::grow_only)) {
    routine.internal_error("E-Unexpected ACTION");
    return false;
  }
  const bool releasing = kind == GroupKind::simple ? d : d || dnc;
  if (releasing && !is_allocated) {
    qvderr(1, routine.status());
    routine.fail_as_reported();
    return false;
  }
  if (!releasing && is_allocated) {
    capacity = new_size;  // taken before the allocation that finds the group still there
    qvaerr(iostat::allocation_failed, routine.status());
    routine.fail_as_reported();
    return false;
  }
  // A regrowth that keeps the entries resizes each array where it lies, which keeps its leading entries,
  // instead of copying them out to scratch arrays and back: there are no scratch arrays to find memory for,
  // so memory short at the new size is the one failure, retried at the fallback where the group has one.
  const bool keep = d && kind != GroupKind::simple;
  if (keep) kept = std::min(capacity, new_size);
  if (!keep) release(arrays...);
  capacity = new_size;
  if (!try_resize(new_size, arrays...)) {
    const bool with_fallback = releasing && (kind == GroupKind::regrowable || kind == GroupKind::sets ||
                                             kind == GroupKind::on_demand);
    // Without a retry the capacity stays the size asked for; the fallback is not even read.
    bool retried = false;
    if (with_fallback) {
      capacity = fallback;
      kept = std::min(kept, fallback);
      retried = keep_only(kept, arrays...) && try_resize(fallback, arrays...);
    }
    if (!retried) {
      qvaerr(iostat::allocation_failed, routine.status());
      routine.fail_as_reported();
      return false;
    }
  }
  is_allocated = true;
  return true;
}

}  // namespace yarv::table::internal
