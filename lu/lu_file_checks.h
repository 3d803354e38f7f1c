// The structure checks of the factors that an LU file holds, before anything uses them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The structure checks of fqrlu: empty when the factors of an n x n matrix with nz entries, lunz factor
// entries (irn) and nk entries of KEEP are sound, otherwise what is wrong.
std::string lu_factor_fault(int n, int nz, int lunz, std::span<const int> irn, std::span<const int> keep,
                            int nk);

// The structure checks of MA28 factors read from an LU file: IDISP, the factor indices ICN(1..IDISP(2)) and
// IKEEP(N,5) of a system of order n. Empty when sound, otherwise what is wrong.
std::string ma28_factor_fault(int n, const int* idisp, std::span<const int> icn, std::span<const int> ikeep);

}  // namespace yarv
