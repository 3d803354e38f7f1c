// The modified system of a structurally singular left-hand side: dropped equations replaced by one entry
// each.
#pragma once

#include <span>

#include "files/files.h"
#include "frame/frame.h"

namespace yarv {

// ZGSING: removes every entry of the rows altrow(1..nalt) from the LHS store (eqcoef, eqrow, eqcol, whose
// shortest length is the capacity MMNZ; entries 1..lhsnz ordered by columns as colptr(1..totrow) gives them),
// adds for each altered row r one entry 1.0 in column altcol(r) and sets rhs(r) to rhsval. The names of the
// altered equations and of their paired variables go to the Solution file on `unit` as "STSE" and "STSV".
// Debug flag 166 of `debg` (the run's flags, zgdebg::debg, which the step solver passes) prints the store
// before and after. Runs in time linear in the entries; when it fails for want of room, of memory or of sound
// indices, the store, lhsnz and rhs are as they were, unless it is the listing after the change that fails.
void zgsing(std::span<float> eqcoef, std::span<int> eqrow, std::span<int> eqcol, int unit, int totrow,
            std::span<float> rhs, float rhsval, int& lhsnz, ConstTexts alteq, ConstTexts altvar,
            std::span<const int> colptr, int nalt, std::span<const int> altrow, std::span<const int> altcol,
            std::span<const bool> debg, Status& status);

}  // namespace yarv
