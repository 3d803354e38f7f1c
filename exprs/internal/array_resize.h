// Resizing arrays of the expression tables without letting a failed allocation escape.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>

namespace yarv::exprs_internal {

// Resizes every array to `size` elements (none when negative); false when memory could not be had.
template <class... Arrays>
bool try_resize(int size, Arrays&... arrays) {
  try {
    (arrays.elements().resize(static_cast<std::size_t>(std::max(size, 0))), ...);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

}  // namespace yarv::exprs_internal
