// Internal to lu/: the LHS store of zgmnz as the factorisation sees it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "frame/common/zgmnz.h"
#include "lu/keep_layout.h"

namespace yarv::lu {

// The usable length: the smallest current extent of the arrays used (eqcol only when with_columns).
inline std::int64_t store_length(bool with_columns) {
  std::int64_t la = std::min(zgmnz::eqrow.size(), zgmnz::eqcoef.size());
  if (with_columns) la = std::min(la, zgmnz::eqcol.size());
  return std::clamp<std::int64_t>(la, 0, max_index);
}

inline std::span<int> store_rows() { return {zgmnz::eqrow.data(), static_cast<std::size_t>(zgmnz::eqrow.size())}; }
inline std::span<float> store_values() {
  return {zgmnz::eqcoef.data(), static_cast<std::size_t>(zgmnz::eqcoef.size())};
}
inline std::span<int> store_columns() {
  return {zgmnz::eqcol.data(), static_cast<std::size_t>(zgmnz::eqcol.size())};
}

}  // namespace yarv::lu
