// Internal to lu/: the LHS store of zgmnz as the factorisation sees it, or the arrays of a published routine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "frame/common/zgmnz.h"
#include "lu/keep_layout.h"

namespace yarv::lu {

// The arrays the factorisation works in: the LHS store of zgmnz, or, while a published routine runs, the
// arrays of fixed length that its caller passed (ArraysInUse).
struct Arrays {
  std::span<float> values;
  std::span<int> rows;
  std::span<int> columns;
};
inline const Arrays* arrays_in_use = nullptr;

class ArraysInUse {
 public:
  explicit ArraysInUse(const Arrays& arrays) : previous_(arrays_in_use) { arrays_in_use = &arrays; }
  ~ArraysInUse() { arrays_in_use = previous_; }
  ArraysInUse(const ArraysInUse&) = delete;
  ArraysInUse& operator=(const ArraysInUse&) = delete;

 private:
  const Arrays* previous_;
};

inline std::span<int> store_rows() {
  if (arrays_in_use != nullptr) return arrays_in_use->rows;
  return {zgmnz::eqrow.data(), static_cast<std::size_t>(zgmnz::eqrow.size())};
}
inline std::span<float> store_values() {
  if (arrays_in_use != nullptr) return arrays_in_use->values;
  return {zgmnz::eqcoef.data(), static_cast<std::size_t>(zgmnz::eqcoef.size())};
}
inline std::span<int> store_columns() {
  if (arrays_in_use != nullptr) return arrays_in_use->columns;
  return {zgmnz::eqcol.data(), static_cast<std::size_t>(zgmnz::eqcol.size())};
}

// The usable length: the smallest current extent of the arrays used (the columns only when with_columns).
inline std::int64_t store_length(bool with_columns) {
  std::int64_t la = static_cast<std::int64_t>(std::min(store_rows().size(), store_values().size()));
  if (with_columns) la = std::min<std::int64_t>(la, static_cast<std::int64_t>(store_columns().size()));
  return std::clamp<std::int64_t>(la, 0, max_index);
}

}  // namespace yarv::lu
