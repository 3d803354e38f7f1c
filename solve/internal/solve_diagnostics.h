// Debug diagnostics of a step just before its right-hand sides are solved.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Debug switch 24: finds the column of the component traced through the solve and its permuted position;
// debug switch 206: lists the right-hand sides handed to the solve. n rows and columns.
void report_before_solve(int n, Status& status);

}  // namespace yarv
