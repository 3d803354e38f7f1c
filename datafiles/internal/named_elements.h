#pragma once

#include <cstdint>

#include "modeldesc/modeldesc.h"

namespace yarv {

// The set has been built and the names of its elements are known.
inline bool has_named_elements(int set) {
  return dqinc5::stelst(set) == element_code::kKnown && dqinc5::ssz(set) >= 0;
}

// The number of element names of sets 1 to last_set.
inline std::int64_t named_element_count(int last_set) {
  std::int64_t count = 0;
  for (int set = 1; set <= last_set; ++set) count += has_named_elements(set) ? dqinc5::ssz(set) : 0;
  return count;
}

}  // namespace yarv
