// What the MA28 and the MA48 work of a step share: the sizes kept in shared memory, and the scaling factors
// read from the PWK work file after the factors.
#pragma once

#include "frame/frame.h"

namespace yarv {

// With the store in shared memory, raises the sizes recorded there to those of the store now.
void raise_shared_sizes();

// After the factors on `unit`: the row and the column scaling factors when `scaled`, each checked to hold
// n values, then the note that the LU decomposition was read. False when that failed.
bool read_factor_scales(const Routine& routine, int unit, int n, bool scaled);

}  // namespace yarv
