// The values with which the states of the complementarities are judged, and the memory they are copied into.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv::multistep {

// The number of values of coefficient `csno`: the product of the sizes of its argument sets, 1 without any.
std::int64_t coefficient_size(int csno);

// The start-of-simulation levels values (dqinc5::prelev) of the levels variable that coefficient `csno`
// stands for: its components `list` (from 1) in that order, or with an empty list its first `count`, stored
// from destination[used] on.
void zgcplv(int csno, std::span<const int> list, int count, std::span<float> destination, int used,
            Status& status);

// The levels values at the start of the current subinterval of the same components: the start-of-simulation
// values carried forward by the cumulative results in dqinc5::endsol, which hold the results of the
// subintervals before this one (compounded for a percentage change, added for a change). A helper of
// `routine`, which reports its failures.
void levels_before_subinterval(int csno, std::span<const int> list, int count, std::span<float> destination,
                               const Routine& routine);

// The current (zgctri) or updated (zgutv) values of coefficient `csno` into `memory` from `start` (from 1)
// on.
void zgctri(int csno, std::span<float> memory, int start, Status& status);
void zgutv(int csno, std::span<float> memory, int start, Status& status);

}  // namespace yarv::multistep
