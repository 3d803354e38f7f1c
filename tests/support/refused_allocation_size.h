// The size of the one allocation that tests/support/refused_allocation.h refuses (0: none).
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace allocations {
extern std::atomic<std::size_t> refused_size;

// Runs `call` with the next allocation of `size` bytes refused, and says whether std::bad_alloc came out of
// it. The refusal is taken back afterwards, whether or not the call made that allocation.
template <class Call>
bool throws_when_refused(std::size_t size, Call call) {
  refused_size = size;
  bool thrown = false;
  try {
    call();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  refused_size = 0;
  return thrown;
}
}  // namespace allocations
