// Writing the values of an "RE" or "RL" array: all of them in blocks, or the nonzero ones with their positions.
#pragma once

#include <cstdint>
#include <optional>

#include "files/arrays/real_array_writer.h"
#include "frame/frame.h"

namespace yarv {

// The trace name of the walks over a selection.
inline constexpr std::string_view kWalkerName = "WR7RBSS";

// The walk's modes are separate calls (counting, the full write and the sparse write here, the copies in
// real_array_writer.h), each with its own arguments: no call can ask for two modes at once, for another access
// than sequential or for a copy style outside the enumeration, so those requests need no refusal. The full
// write plans all its blocks before its first record and writes each from that plan, so the count-down of its
// records ends at 1 and each run of a dimension at its last index by construction, with no check left to fail.

// The checks of a selection that come before its walk: no negative size, a mapped dimension starting at 1,
// and no more subset maps than the limit. False after an error.
[[nodiscard]] bool selection_checked(const RealSelection& selection, const Routine& routine);

// The checked walk over a selection: the checks above, then every place it visits within the array; nothing
// after an error.
std::optional<BlockCursor> walk_over(const RealSelection& selection, const Routine& routine);

// A negative zero counts as zero, a NaN does not.
std::int64_t count_nonzeros(const RealSelection& selection, Status& status);

// The checked walk alone, for a write that does not count.
void check_walk(const RealSelection& selection, Status& status);

// Whether so few values are nonzero that the run's settings ask for the sparse form.
bool sparse_enough(std::int64_t nonzeros, const Dimensions7& sizes);

void write_full_data(int unit, const RealSelection& selection, Status& status);
void write_sparse_data(int unit, const RealSelection& selection, int nonzeros, Status& status);

}  // namespace yarv
