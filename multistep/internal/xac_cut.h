// Where on the Extrapolation Accuracy file the report of the current subinterval attempt begins, so that a
// subinterval that automatic accuracy redoes can be cut back to it.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/frame.h"

namespace yarv::multistep::xac_cut {

inline std::optional<std::int64_t> start;
inline const StateReset state_reset{[] { start.reset(); }};

// Before a line of the extrapolation report: the first one of the attempt marks its start.
inline void note(int unit) {
  if (start) return;
  if (const Connection* file = connection(unit)) start = file->position();
}

// After the decision on an attempt: the next report starts afresh.
inline void forget() { start.reset(); }

}  // namespace yarv::multistep::xac_cut
