#include "modelrun/storage/storage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr std::int64_t kLargestInteger = std::numeric_limits<int>::max();
constexpr std::int64_t kMostElements = 1073741823;  // its size in bytes still fits 32 bits

bool within_limits(std::span<const std::int64_t> extents) {
  std::int64_t count = 1;
  for (const std::int64_t extent : extents) {
    count *= extent;
    if (count > kLargestInteger) return false;
  }
  return count <= kMostElements;
}

template <class T, std::size_t Rank>
bool try_allocate(Array<T, Rank>& array, std::span<const int> sets) {
  typename Array<T, Rank>::Extents extents;
  // An array is allocated once the sets of its dimensions are made, in the sets pass or after it. A set not
  // made yet has a negative size, which can reach here only when the Auxiliary files are not this model's and
  // give the array other sets than its own (a coefficient's or variable's size query checks theirs): that
  // dimension then gets no elements, as an upper bound below the lower one gives none, rather than an extent
  // that no allocation could take. An array without elements still takes the room of one element from the
  // allocator and counts as allocated.
  for (std::size_t d = 0; d < Rank; ++d) {
    extents[d] = sets[d] == kOneElement ? 1 : std::max(dqinc5::ssz(sets[d]), 0);
  }
  // Both refusals before the request (allocated already, too many elements) give the same report and ask for
  // no memory, so their order does not show; the first must come before the request, which frees the array.
  return !array.allocated() && within_limits(extents) && array.try_allocate(extents);
}

// The initial value comes from the Command file, so it need not fit an integer: one beyond the integers
// gives the nearest of them, and one that is no number gives 0, where a plain conversion would be undefined.
// The smallest integer is a value that truncates to itself.
int truncated(float value) {
  constexpr double smallest = std::numeric_limits<int>::min();
  constexpr double largest = std::numeric_limits<int>::max();
  return value == value ? static_cast<int>(std::clamp<double>(value, smallest, largest)) : 0;
}

template <class T, std::size_t Rank>
ModelArray view_of(Array<T, Rank>& array) {
  ModelArray view;
  if (!array.allocated()) return view;
  view.rank = Rank;
  for (std::size_t d = 0; d < Rank; ++d) view.extents[d] = static_cast<int>(array.extents()[d]);
  if constexpr (std::is_same_v<T, int>) {
    view.integer = true;
    view.integers = array;
  } else {
    view.reals = array;
  }
  return view;
}

const StateReset storage_reset{[] {
  for (const StorageCatalogue catalogue : {coefficient_arrays, update_arrays, variable_arrays}) {
    release_all(catalogue);
  }
}};

}  // namespace

bool StoredArray::allocated() const { return view().allocated(); }

void StoredArray::allocate(Status& status) const {
  // An array allocated already, or one beyond the limits of elements, is refused before any memory is asked
  // for: its report must name no memory refused, not that of an earlier refusal.
  last_refused_allocation = 0;
  if (!std::visit([this](auto* array) { return try_allocate(*array, sets); }, values)) {
    qvaerr(iostat::allocation_failed, status);
  }
}

void StoredArray::release() const {
  std::visit([](auto* array) { array->release(); }, values);
}

void StoredArray::fill(float value) const {
  const ModelArray array = view();
  std::ranges::fill(array.reals, value);
  if (array.integer) std::ranges::fill(array.integers, truncated(value));
}

ModelArray StoredArray::view() const {
  return std::visit([](auto* array) { return view_of(*array); }, values);
}

const StoredArray* find_array(StorageCatalogue catalogue, int number) {
  const auto found = std::ranges::lower_bound(catalogue, number, {}, &StoredArray::number);
  return found != catalogue.end() && found->number == number ? &*found : nullptr;
}

void release_all(StorageCatalogue catalogue) {
  for (const StoredArray& array : catalogue) array.release();
}

}  // namespace yarv
