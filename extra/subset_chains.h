#pragma once

#include <optional>
#include <vector>

namespace yarv {

// The subset relations that lead from set `small` up to set `big`, among relations 1 to `known`: the first
// chain found depth first, empty for equal sets, and nothing when `small` is not a subset of `big`.
std::optional<std::vector<int>> zbsmis(int small, int big, bool skip_postsim, int known);

}  // namespace yarv
