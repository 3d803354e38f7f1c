// The LU file within the step solver: its checks at the first step, reading the factors instead of
// factorising, and writing a new LU file after the first factorisation.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Whether the LU file comes from the package in use; the scaling follows the file's choice.
bool check_lu_file(const Routine& routine, bool use48, bool& scale_equations);

// Reads the factors instead of factorising. False with need_room set when the store must first grow to the
// sizes in nwnz; false with refactorise set when the factors do not solve the step's own left-hand side (the
// store then holds that left-hand side again, the LU file is closed and zglg1.uselu is cleared, so that the
// step factorises afresh); false without either on failure. Only the first pass of the first calculation of
// the first subinterval reads them, and only in a run whose system comes from an existing Equations file.
bool load_lu_factors(const Routine& routine, int n, int lhsnz, int pass, bool use48, bool scale_equations,
                     bool reuse, bool& need_room, bool& refactorise);

// Writes the factors of the first step to the new LU file, names it and closes it.
void save_lu_file(const Routine& routine, int n, bool use48, bool scale_equations);

}  // namespace yarv
