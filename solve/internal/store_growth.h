// Enlarging the arrays of the left-hand-side store while a factorisation needs more room.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/frame.h"

namespace yarv::zgmnz {

// Which arrays may grow: all three, or the coefficients and rows only.
enum class Grow { all, coefficients_and_rows };

// Makes the store hold at least new_min entries in the arrays named, keeping their contents on a work
// file meanwhile. With the increase rate the arrays get headroom as far as memory allows. For the caller
// "ma48ag" the analyse routine's compression may be switched on instead; compress_on then comes back true.
void zgsvramnz(std::string_view caller, Grow which, bool use_rate, std::int64_t new_min, bool& compress_on,
               Status& status);

// Shortens eqcol to new_length elements, keeping its first ones.
void zgsvraeqcol(std::int64_t new_length, Status& status);

}  // namespace yarv::zgmnz
