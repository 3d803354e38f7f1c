// Debug diagnostics of a step just before its right-hand sides are solved.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Debug switch 24: finds the column of the component traced through the solve and its permuted position;
// debug switch 206: lists the right-hand sides handed to the solve. n rows and columns. A failure is traced by
// the routine given, the step solver's.
void report_before_solve(const Routine& routine, int n);

// The values of an array in the diagnostics of the debug switches: ten integers or five reals to a line.
void list_integers(const Routine& routine, std::span<const int> values);
void list_reals(const Routine& routine, std::span<const float> values);

// Debug switch 135: the message and one line of input (an answer of the terminal or of the Stored-input file).
void pause_for_return(const Routine& routine, std::string_view message);

// The LHS store as the steps of the LU work see it, for the dumps of the debug switches: the column pointers
// (M + 1), the values and the rows (LHSNZ each).
void dump_lhs(const Routine& routine, std::string_view heading, std::string_view trailer, int lhsnz, int m,
              std::size_t most);

// Debug switch 170: the column pointers, then the values and rows of the LHS entries.
void dump_lhs_by_columns(const Routine& routine, int lhsnz, int totrow);

}  // namespace yarv
