// Solving the factorised left-hand side of a step for its right-hand sides.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// x solves A x = rhs with the step's factors (job as for MA48C: 2 without error estimates), rhs kept, without
// refinement or reports. Returns MA48C's INFO(1), which is 0 for MA28.
int solve_with_step_factors(int job, std::span<const float> rhs, std::span<float> x, bool transposed);

// Solves for b with the step's factors (MA48's or MA28's), into x, improving x by iterative refinement while the
// residual ratios fall. Warns about components that were much larger during refinement than at its end.
void m4828i(std::string_view column_name, std::span<const float> b, std::span<float> x, bool transposed,
            Status& status);

// The warnings on the rows of x (the solution of one column) that were, during its refinement, at least 1000
// times as large as at its end (dqinc5::itrefaccwarnvalues); those after the tenth are only counted.
void refinement_accuracy_warnings(std::string_view column_name, std::span<const float> x, Status& status);

// Every right-hand-side column of the step becomes its solution, in place: those of the current calculation
// and, at the first step of the first calculation, those of calculations 2 and 3.
void zgs3c(int pass, bool transposed, bool scaled, Status& status);

}  // namespace yarv
