// The LU file: the LU decomposition of a simulation's first step, kept for later runs.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// FQWLU: writes after the opener's headers the pivot threshold "UVAL", then either the MA48 factors "MA48" and
// "IR48" (idisp[1] entries of a and irn), KEEP "IK48" (6N+2+3*NB entries) and the map of the left-hand side's
// entries into the factors "JC48" (icn, NE entries), or the MA28 factors: IDISP "MA28", "AE28" and "IC28"
// (idisp[1] entries of a and icn) and IKEEP "IK28" (5N); when scaled, "RSCL" and "CSCL".
void fqwlu(int unit, bool use48, float u, int n, std::span<const int> idisp, std::span<const float> a,
           std::span<const int> icn, std::span<const int> irn, std::span<const int> keep, bool scaleq,
           std::span<const float> rscal, std::span<const float> cscal, Status& status);

// FQRNLU: which package made the file (luse48) and how many factor entries it holds (lunz).
void fqrnlu(int unit, bool& luse48, int& lunz, Status& status);

// FQRLU: reads the factors, KEEP and the scale factors back (action "all"), with idisp[1] = LUNZ; MA48
// factors into the positions that a and irn both have, MA28 factors into the first licn positions of a and
// icn (all of them when licn is negative), the MA48 map into icn, with_map telling whether the file had one. Everything
// read is checked against the system of order n with nz LHS entries before anything uses it: a file that
// does not fit (counts, permutations, pointers, block structure, indices of the factors) is the user's error.
void fqrlu(int unit, std::string_view action, int n, std::span<int> idisp, std::span<float> a,
           std::span<int> icn, std::span<int> keep, bool& luse48, std::span<int> irn, bool& lscleq,
           std::span<float> rscal, std::span<float> cscal, int nz, Status& status, int licn = -1,
           bool* with_map = nullptr);

// Refuses an LU file that does not fit the current model and closure, saying why: the user's error.
void refuse_lu_file(const Routine& routine, std::string_view reason);

}  // namespace yarv
