// The size of the one allocation that tests/support/refused_allocation.h refuses (0: none).
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace allocations {
extern std::atomic<std::size_t> refused_size;
extern std::atomic<std::size_t> let_through;  // requests of the refused size that are let through first

// What came of a call run with one allocation refused: whether the call made that allocation, and whether
// std::bad_alloc came out of it.
struct Refusal {
  bool used = false;
  bool thrown = false;
};

// Runs `call` with the next allocation of `size` bytes refused, or the one after the first `passed` of that
// size: a request whose size an earlier one of the call shares is reached so. The refusal is taken back
// afterwards, whether or not the call made that allocation.
template <class Call>
Refusal refuse_allocation(std::size_t size, Call call, std::size_t passed = 0) {
  let_through = passed;
  refused_size = size;
  Refusal refusal;
  try {
    call();
  } catch (const std::bad_alloc&) {
    refusal.thrown = true;
  }
  refusal.used = refused_size == 0;
  refused_size = 0;
  let_through = 0;
  return refusal;
}

// The same, saying only whether std::bad_alloc came out of the call.
template <class Call>
bool throws_when_refused(std::size_t size, Call call) {
  return refuse_allocation(size, call).thrown;
}
}  // namespace allocations
