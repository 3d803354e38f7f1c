#include "files/arrays/array_block.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace yarv {
namespace {

std::optional<std::int64_t> entry(std::span<const int> table, std::int64_t position) {
  if (position < 1 || position > std::ssize(table)) return std::nullopt;
  return table[static_cast<std::size_t>(position - 1)];
}

// The index that an element of a subset has in the superset. Sound tables start every subset's positions at 1
// or later and hold no offset below 0, so a start before 1 or an index below 1 comes only from tables out of
// step with the sets: the block is then refused as outside the array rather than followed through them.
std::optional<std::int64_t> in_superset(std::int64_t index, int subset, bool intertemporal,
                                        const SubsetMaps& maps) {
  const auto base = entry(intertemporal ? maps.ssios : maps.ssmpst, subset);
  if (!base || index < 1) return std::nullopt;
  if (intertemporal) return index + *base;
  return *base < 1 ? std::nullopt : entry(maps.ssmp, *base - 1 + index);
}

}  // namespace

std::int64_t value_count(std::span<const int> sizes) {
  if (std::any_of(sizes.begin(), sizes.end(), [](int size) { return size < 0; })) return -1;
  std::int64_t count = 1;
  for (const int size : sizes) {
    count = size > 0 && count > kTooManyValues / size ? kTooManyValues : count * size;
  }
  return count;
}

bool ArrayBlock::fits() const {
  for (std::size_t d = 0; d < 7; ++d) {
    if (std::int64_t{starts[d]} + counts[d] - 1 > dims[d]) return false;
  }
  return true;
}

std::int64_t SubsetMaps::total() const {
  std::int64_t sum = 0;
  for (const std::int64_t count : counts) sum += std::abs(count);
  return sum;
}

std::optional<BlockCursor> BlockCursor::over(const ArrayBlock& block, std::size_t storage_size,
                                             const SubsetMaps& maps, const Dimensions7& shifts) {
  BlockCursor cursor;
  cursor.size_ = value_count(block.counts);
  if (cursor.size_ == 0) return cursor;
  const std::int64_t declared = value_count(block.dims);
  if (cursor.size_ < 0 || cursor.size_ == kTooManyValues || declared < 0 ||
      static_cast<std::uint64_t>(declared) > storage_size || maps.total() > std::ssize(maps.subsets)) {
    return std::nullopt;
  }

  std::span<const int> subsets = maps.subsets;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < 7; ++d) {
    const auto chain = subsets.first(static_cast<std::size_t>(std::abs(maps.counts[d])));
    subsets = subsets.subspan(chain.size());
    for (std::int64_t i = 0; i < block.counts[d]; ++i) {
      std::int64_t index = block.starts[d] + i;
      for (const int subset : chain) {
        const auto mapped = in_superset(index, subset, maps.counts[d] < 0, maps);
        if (!mapped) return std::nullopt;
        index = *mapped;
      }
      index += shifts[d];
      if (index < 1 || index > block.dims[d]) return std::nullopt;
      cursor.offsets_[d].push_back(static_cast<std::size_t>(index - 1) * stride);
    }
    if (d > 0) cursor.column_ += cursor.offsets_[d][0];
    stride *= static_cast<std::size_t>(block.dims[d]);
  }
  return cursor;
}

void BlockCursor::next_column() {
  position_[0] = 0;
  for (std::size_t d = 1; d < 7; ++d) {
    column_ -= offsets_[d][position_[d]];
    if (++position_[d] == offsets_[d].size()) position_[d] = 0;
    column_ += offsets_[d][position_[d]];
    if (position_[d] != 0) return;
  }
}

std::optional<BlockCursor> checked_cursor(const ArrayBlock& block, std::size_t storage_size,
                                          const SubsetMaps& maps, const Routine& routine,
                                          const Dimensions7& shifts) {
  // The places of the block are held in memory, one for each index of each dimension: a lack of memory for
  // them is the caller's own allocation failure, reported under its name, and gives no cursor.
  std::optional<BlockCursor> cursor;
  try {
    cursor = BlockCursor::over(block, storage_size, maps, shifts);
  } catch (const std::bad_alloc&) {
    fail_allocation(routine);
    return std::nullopt;
  }
  // A block that reaches outside the array's storage gives no cursor: it would read or write past the
  // array, and only a fault of the caller brings it.
  if (!cursor) routine.internal_error("E-Index outside the array");
  return cursor;
}

bool subset_maps_within_limit(const SubsetMaps& maps, const Routine& routine) {
  if (maps.total() <= kMaxSubsetMaps) return true;
  qvto2("DimSSMPSK=%i, Number of subset maps is %i", R"(\x)", " ", " ", kMaxSubsetMaps, maps.total(),
        routine.status());
  if (!routine.failed()) routine.internal_error({"E-DimSSMPSK in ", routine.name(), " is too small"});
  return false;
}

}  // namespace yarv
