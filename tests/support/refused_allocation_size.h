// The size of the one allocation that tests/support/refused_allocation.h refuses (0: none).
#pragma once

#include <atomic>
#include <cstddef>

namespace allocations {
extern std::atomic<std::size_t> refused_size;
}  // namespace allocations
