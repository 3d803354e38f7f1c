// Internal to lu/: the factorisation and the solve of the full (dense) part of a block, on BLAS.
#pragma once

namespace yarv::lu {

// Factorises the mf x nf matrix a (leading dimension lda, by columns) in place by Gaussian elimination with
// row interchanges: the rows of a are reordered (rows, the row index of each, moves with them) and a column
// whose largest remaining modulus is at most tol is moved to the end and left out (cols, the column number of
// each, moves with them; its entry is negated). Returns the rank found. nb is the block size of the BLAS-3
// update. The updates are shared among the threads of the team (lu/team.h) in pieces cut by the sizes alone,
// and the factors are the same, bit for bit, for any number of threads. ops grows by the operations done.
int dense_factor(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops);

// The rank of those factors: the number of columns before the first one left out.
int dense_rank(int mf, int nf, const int* cols);

// The two triangular solves with the leading rank x rank part of those factors, in place on v: L then U, or
// with trans U^T then L^T. The caller orders v by the rows (or, with trans, by the column order of cols).
void dense_triangular_solves(bool trans, int rank, const float* a, int lda, float* v);

}  // namespace yarv::lu
