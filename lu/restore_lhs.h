// The left-hand side back in its usual form from the arrays of an MA48 analyse and factorise.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

// ZGOLHS: gives each of the nz entries of the permuted matrix at the front of the store (permuted rows in
// eqrow(1..nz), grouped by the permuted columns of KEEP's IPTRD and IPTRO) its row and column in the
// unpermuted matrix of order n. eqrow needs 2*nz entries (the second half is work space); KEEP's section
// 2N+1..3N is overwritten. An entry that no column covers, or a pointer or index out of range, is an
// internal error.
// The two arguments of the routine's usual form that nothing in the restore reads (the first, before nz,
// and the one between eqcol and KEEP) are not taken: the spans carry the arrays' own lengths, which are
// checked instead.
void zgolhs(int nz, int n, std::span<int> eqrow, std::span<int> eqcol, std::span<int> keep, Status& status);

}  // namespace yarv
