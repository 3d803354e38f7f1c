// Parts of arrays of up to seven dimensions, and the walk over their places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frame/frame.h"

namespace yarv {

inline constexpr Dimensions7 kOnes7{1, 1, 1, 1, 1, 1, 1};

// The product of the sizes: -1 when one is negative, and kTooManyValues when it is at least that.
inline constexpr std::int64_t kTooManyValues = std::int64_t{1} << 60;
std::int64_t value_count(std::span<const int> sizes);

// A rectangular part of a column-major array whose indices count from 1.
struct ArrayBlock {
  Dimensions7 dims = kOnes7;    // declared sizes of the array
  Dimensions7 starts = kOnes7;  // first index of the part
  Dimensions7 counts = kOnes7;  // sizes of the part

  static ArrayBlock whole(const Dimensions7& sizes) { return {sizes, kOnes7, sizes}; }

  // Whether the part ends within the declared sizes.
  bool fits() const;
};

// Most subset relations that one transfer may follow, all dimensions together.
inline constexpr int kMaxSubsetMaps = 60;

// Leads the indices of a block from subsets up to the sets over which the array is declared. The
// default maps nothing.
struct SubsetMaps {
  // Per dimension, how many entries of `subsets` are its own: positive when they are mapped through
  // `ssmp`, negative when they are intertemporal and only shift the index by their `ssios`.
  Dimensions7 counts{};
  std::span<const int> subsets = {};  // subset numbers, those of dimension 1 first, smallest set first
  std::span<const int> ssmp = {};     // the positions of the elements of all subsets in their supersets
  std::span<const int> ssmpst = {};   // per subset, where its positions start in `ssmp`
  std::span<const int> ssios = {};    // per subset, its offset within its superset

  std::int64_t total() const;
};

// Walks over the places of a block in column-major order. Every index is checked when the cursor is
// made, so the places it hands out can be used as they are.
class BlockCursor {
 public:
  // Nothing when an index, mapped or not, leaves the declared sizes, the mapping tables or a
  // storage of `storage_size` values. An empty block is always accepted. `shifts` are added to the
  // indices after they have been mapped.
  static std::optional<BlockCursor> over(const ArrayBlock& block, std::size_t storage_size,
                                         const SubsetMaps& maps = {}, const Dimensions7& shifts = {});

  std::int64_t size() const { return size_; }

  // The next place, counted from 0. After the last one the walk begins again.
  std::size_t next() {
    const std::size_t place = column_ + offsets_[0][position_[0]];
    if (++position_[0] == offsets_[0].size()) next_column();
    return place;
  }

  // Fill a vector with the block's next values, or store a vector's values at its next places.
  template <class T>
  void gather(std::span<const T> array, std::span<T> packed) {
    for (T& value : packed) value = array[next()];
  }
  template <class T>
  void scatter(std::span<const T> packed, std::span<T> array) {
    for (const T& value : packed) array[next()] = value;
  }

 private:
  void next_column();

  std::array<std::vector<std::size_t>, 7> offsets_;  // per dimension, what each index contributes
  std::array<std::size_t, 7> position_{};
  std::size_t column_ = 0;
  std::int64_t size_ = 0;
};

// `BlockCursor::over`, where a refusal is the routine's internal error.
std::optional<BlockCursor> checked_cursor(const ArrayBlock& block, std::size_t storage_size,
                                          const SubsetMaps& maps, const Routine& routine,
                                          const Dimensions7& shifts = {});

// False, after the routine's internal error, when there are more than kMaxSubsetMaps.
[[nodiscard]] bool subset_maps_within_limit(const SubsetMaps& maps, const Routine& routine);

}  // namespace yarv
