#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// The subset relations that lead from set `small` up to set `big`, among relations 1 to `known`: the first
// chain found depth first, empty for equal sets, and nothing when `small` is not a subset of `big`.
std::optional<std::vector<int>> zbsmis(int small, int big, bool skip_postsim, int known);

// Checks that a list of fixed room, named `name`, takes `needed` relations of chains. A list that is too short
// is reported as needing one place more than it has, the place of the first relation that does not fit,
// however long the chain. The room is the chain search's to check, so a refusal is traced as the search's own
// failure: under the name of its step, "ZBSMNS", then of the search, "ZBSMIS", before the caller's.
void check_chain_room(std::int64_t needed, int room, std::string_view name, Status& status);

}  // namespace yarv
