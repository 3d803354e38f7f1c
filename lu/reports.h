// Internal to lu/: messages that several routines of the factorisation write.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv::lu {

// The explanation that a needed length of the store exceeds what 32-bit indices can address (it precedes the
// status "E-MinMMNZ too large").
void report_needed_size_overflow(const Routine& routine);

// Debug flag k of the run (numbered from 1); false beyond the array.
inline bool flag(std::span<const bool> debg, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= debg.size() && debg[k - 1];
}

}  // namespace yarv::lu
