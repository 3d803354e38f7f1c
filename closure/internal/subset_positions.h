// Where the elements of a set stand in a bigger set, through a chain of subset mappings.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::closure_internal {

// The positions in the set at the top of `chain` of elements 1 to the size of set `small`, mapped through
// each subset relation of `chain` in turn; for an intertemporal set each relation adds its offset instead.
// A relation number out of range is an internal error with the reason `bad_subset`, as is a mapping
// position out of range; nothing is then returned.
std::optional<std::vector<int>> positions_through(int small, std::span<const int> chain, bool intertemporal,
                                                  std::string_view bad_subset, const Routine& routine);

}  // namespace yarv::closure_internal
