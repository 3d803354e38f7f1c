// The components of a coefficient that an array over other sets covers, for the complementarities.
#pragma once

#include <span>
#include <vector>

#include "frame/frame.h"

namespace yarv {

struct CoveredComponents {
  std::vector<int> list;         // component numbers of the coefficient, in the order of the given sets
  bool arguments_valid = false;  // every given set is the coefficient's argument set or a subset of it
  bool in_order = false;         // the component numbers strictly increase
};

// The components of coefficient `csno` that the whole sets `sets` cover, one per argument, each a subset of
// (or the same as) the coefficient's argument set; the first set varies fastest. `capacity` bounds the list
// ("MMCOMP"). Sets that do not fit the coefficient (another count, a set that is not a subset of its argument
// set) are said; outside recovery mode they fail the status, in it only the flag tells.
CoveredComponents clcmpa(int csno, std::span<const int> sets, std::int64_t capacity, Status& status);

}  // namespace yarv
