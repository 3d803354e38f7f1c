// What the readers of real values have in common. A step that gives false or nothing has reported its error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "files/arrays/array_block.h"
#include "files/records/record.h"
#include "frame/frame.h"

namespace yarv::real_data {

// The record that opens the full form, after its tag.
struct DimensionRecord {
  explicit DimensionRecord(InputRecord& record);
  [[nodiscard]] bool has_seven_sizes(const Routine& routine) const;

  int nrec;
  int ndim;
  Dimensions7 sizes = kOnes7;
};

// The first and last index that a block covers in each dimension.
struct BlockRanges {
  Dimensions7 first = kOnes7;
  Dimensions7 last = kOnes7;

  void read(InputRecord& record, std::size_t dimensions = 7);

  // The number of values; -1 when the ranges make no sense.
  std::int64_t count() const;

  // The number of values as the record states it: the product of the lengths, sign included, held within
  // +-kTooManyValues. It decides how many values the record gives and whether it gives any, whatever its
  // ranges.
  std::int64_t stated_count() const;

  // Whether the block's first index is that of the value after the first `done` ones.
  bool starts_after(const Dimensions7& sizes, std::int64_t done) const;

  // Whether the block lies within the sizes and is exactly what follows the first `done` values.
  [[nodiscard]] bool continues(const Dimensions7& sizes, std::int64_t done, const Routine& routine) const;
};

// Reads the record that opens the sparse form, and returns the number of nonzero values as the file tells it.
std::optional<int> read_sparse_head(int unit, const Routine& routine);

// Whether the block fits its array, or the values fit a vector from position `start`.
[[nodiscard]] bool room_in_array(const ArrayBlock& block, const Routine& routine);
[[nodiscard]] bool room_in_vector(const Dimensions7& sizes, std::size_t length, int start,
                                  const Routine& routine);

}  // namespace yarv::real_data
