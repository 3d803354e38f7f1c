// A diagnostic that leaves listed entries out of one particular left-hand side.
#pragma once

#include <vector>

#include "frame/frame.h"

namespace yarv {

// The only size of left-hand side the omission applies to.
inline constexpr int kOmissionLhsSize = 3562731;

// Under debug switch 39, with MA48 and an LHS of exactly kOmissionLhsSize entries in column order: drops the
// entries whose positions are listed in the file <Command-file root>.omt (their number, then the positions)
// and rebuilds the column pointers; sets debug switch 20. Any other LHS is untouched.
// Both are steps of the step solver's routine, whose trace line they write.
void omit_listed_entries(int& lhsnz, bool use48, const Routine& routine);

// The omission itself, for any size: positions are checked against lhsnz before anything moves.
void omit_entries_at(const std::vector<int>& positions, int& lhsnz, const Routine& routine);

}  // namespace yarv
