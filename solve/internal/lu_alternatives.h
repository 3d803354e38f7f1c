// The test of LU alternatives (debug switch 177): the first left-hand side of the run factorised six ways, with
// MA48 and MA28, of the matrix and of its transpose, and the processor times compared.
#pragma once

#include "frame/frame.h"
#include "solve/internal/step_lu.h"

namespace yarv {

// At the start of a step: refused for a transposed left-hand side; otherwise turns on the processor-time
// reports and turns off the reuse of pivots and the compressions inside MA48.
void start_lu_alternatives_test(bool transposed, const Routine& routine);

// True while the test is on: the LU work of the step is the test.
bool testing_lu_alternatives();

// Announces the LU work of the step (its pass, number of passes and progress as given), then factorises the
// n x n left-hand side of lhsnz entries six ways, reports the times and minimum sizes and ends the run. A step
// of the step solver's routine, whose trace line it writes.
void test_lu_alternatives(const Routine& routine, const LuStep& announced);

}  // namespace yarv
