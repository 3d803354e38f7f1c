// The search behind the available-memory estimate, apart from the allocations it tries.
#pragma once

#include <cstdint>
#include <functional>

namespace yarv {

// The most reals (to within ten megabytes, and no more than a 32-bit index can reach) for which the trial
// succeeds, found by doubling or halving from one megabyte and then bisecting.
std::int64_t allocatable_reals(const std::function<bool(std::int64_t reals)>& can_allocate);

}  // namespace yarv
