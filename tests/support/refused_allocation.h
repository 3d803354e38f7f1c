// A replacement of the global allocation functions that refuses one request: while `allocations::refused_size`
// is not 0, the next allocation of exactly that many bytes throws std::bad_alloc, once, and the size goes back to
// 0; `allocations::let_through` requests of that size are let through before it. Include this in exactly one
// file of a test program; another file of it reaches the size through refused_allocation_size.h.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/refused_allocation_size.h"

namespace allocations {
std::atomic<std::size_t> refused_size{0};
std::atomic<std::size_t> let_through{0};
}  // namespace allocations

void* operator new(std::size_t size) {
  std::size_t refused = size;
  if (size != 0 && allocations::refused_size == size) {
    std::size_t left = allocations::let_through;
    bool passed = false;
    while (left > 0 && !(passed = allocations::let_through.compare_exchange_weak(left, left - 1))) {
    }
    if (!passed && allocations::refused_size.compare_exchange_strong(refused, 0)) throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
#include "tests/support/replaced_allocation.h"
