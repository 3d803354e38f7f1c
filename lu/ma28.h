// The MA28 family: analyse and factorise a square sparse matrix (ma28ax with mc23ax and ma30ax), the growth
// estimate (mc24a) and the solve with its factors (ma28c). The state the family shares lives in the COMMON
// blocks below; bdma28, bdma30, bdmc19 and bdmc23 set their defaults.
//
// Arrays are spans with indices from 0; comments number from 1. IKEEP(N,5) is column-major: IKEEP(i,c) is
// ikeep[(c-1)*N + i-1]. After the analyse A and ICN hold the off-diagonal entries in 1..IDISP(1)-1 (ICN the
// original column) and the factors of the diagonal blocks in IDISP(1)..IDISP(2) (ICN the column position in
// pivot order): row k in pivot order has LENRL(k) entries of L (multipliers of earlier pivot rows), then its
// pivot, then the rest of its row of U.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

struct Ma28e {
  int lp = 6, mp = 6;
  bool lblock = true, grow = true;
};
struct Ma28f {
  float eps = 1.0e-4f, rmin = 0.0f, resid = 0.0f;
  int irncp = 0, icncp = 0, minirn = 0, minicn = 0, irank = 0;
  bool abort1 = true, abort2 = true;
};
struct Ma28g {
  int idisp[2] = {0, 0};
};
struct Ma28h {
  float tol = 0.0f, themax = 0.0f, big = 0.0f, dxmax = 0.0f, errmax = 0.0f, dres = 0.0f, cgce = 0.5f;
  int ndrop = 0, maxit = 16, noiter = 0, nsrch = 32768, istart = 0;
  bool lbig = true;
};
struct Ma30e {
  int lp = 6;
  bool abort1 = true, abort2 = true, abort3 = true;
};
struct Ma30f {
  int irncp = 0, icncp = 0, irank = 0, minirn = 0, minicn = 0;
};
struct Ma30g {
  float eps = 1.0e-4f, rmin = 0.0f;
};
struct Ma30h {
  float resid = 0.0f;
};
struct Ma30i {
  float tol = 0.0f, big = 0.0f;
  int ndrop = 0, nsrch = 32768;
  bool lbig = true;
};
struct Mc23b {
  int lp = 6, numnz = 0, num = 0, large = 0;
  bool abort = false;
};
// Statistics of the diagonal blocks for the step solver's report, written by ma30ax.
struct Zgma28a {
  int largest_block_rows = 0;     // order of the largest diagonal block
  int largest_block_entries = -1; // its entries before the factorisation
  int all_block_entries = 0;      // entries of all diagonal blocks before the factorisation
  int largest_block = -1;         // its number, from 1 in diagonal order
};

inline Ma28e ma28e;
inline Ma28f ma28f;
inline Ma28g ma28g;
inline Ma28h ma28h;
inline Ma30e ma30e;
inline Ma30f ma30f;
inline Ma30g ma30g;
inline Ma30h ma30h;
inline Ma30i ma30i;
inline Mc23b mc23b;
inline Zgma28a zgma28a;

void bdma28();
void bdma30();
void bdmc19();
void bdmc23();

// Analyse and factorise: N order, NZ entries in A(1..NZ), IRN(1..NZ), ICN(1..NZ); A and ICN have LICN entries,
// IRN LIRN; U the pivot threshold; IKEEP 5*N, IW 8*N, W N entries. IFLAG as the published MA28A.
void ma28ax(int n, int nz, std::span<float> a, int licn, std::span<int> irn, int lirn, std::span<int> icn,
            float u, std::span<int> ikeep, std::span<int> iw, std::span<float> w, int& iflag, Status& status);

// Block triangular form: the rows of A/ICN (LENR(i) entries each, row i from position IP(i)) are permuted to
// block lower triangular form. On return IP, IQ the row and column of each position (IP negative at the last
// row of a block), LENR and LENOFF the lengths of each permuted row in its diagonal block and before it, the
// off-diagonal entries in 1..IDISP(1)-1 and the diagonal blocks from IDISP(2) to LICN. IDISP(1) is -1 for a
// structurally singular matrix under ABORT, -2 when LICN has no room. IW and IW1 need 5*N and 3*N entries.
void mc23ax(int n, std::span<int> icn, std::span<float> a, int licn, std::span<int> lenr, int* idisp,
            std::span<int> ip, std::span<int> iq, std::span<int> lenoff, std::span<int> iw, std::span<int> iw1,
            Status& status);

// Factorises the diagonal blocks held from IDISP(2) on by Markowitz pivoting under the threshold U, leaving
// the factors in IDISP(1)..IDISP(2) and IP, IQ in pivot order. LIRN is the length of IRN, the most entries
// the active part may hold; that part's pattern, like the rest of the work, is kept in vectors of the
// routine's own, so neither IRN nor the other work arrays of the published list are taken.
void ma30ax(int nn, std::span<int> icn, std::span<float> a, int licn, std::span<int> lenr, std::span<int> lenrl,
            int* idisp, std::span<int> ip, std::span<int> iq, int lirn, float u, int& iflag, Status& status);

// Growth estimate of the factors: the largest sum of moduli of a row of U.
void mc24a(int n, std::span<const float> a, std::span<const int> lenr, std::span<const int> lenrl, float& w1);

// Solves A x = b (MTYPE 1) with the factors of ma28ax; rhs holds b on entry and x on return. W needs N.
void ma28c(int n, std::span<const float> a, int licn, std::span<const int> icn, std::span<const int> ikeep,
           std::span<float> rhs, std::span<float> w, int mtype);

}  // namespace yarv

namespace yarv {

// Refactorise with the pivot sequence and pattern of ma28ax: A(1..NZ) the new values of rows IVECT and
// columns JVECT (numbered as before any permutation); ICN, IKEEP and IDISP as ma28ax left them. IW 5*N, W N.
// IFLAG as the published MA28B.
void ma28bx(int n, int nz, std::span<float> a, int licn, std::span<const int> ivect, std::span<const int> jvect,
            std::span<int> icn, std::span<int> ikeep, std::span<int> iw, std::span<float> w, int& iflag,
            Status& status);

// Places the new values into the structure of the factors (zero where none falls), W1 the largest modulus of
// the entries placed, duplicates summed.
// IFLAG N+1 when duplicates were summed, -12 or -13 for a value out of range or outside the pattern. Its work
// is in vectors of its own, so it takes no work arrays IW1 and IW; the status fails when there is no memory
// for them.
void ma28dx(int n, std::span<float> a, int licn, std::span<const int> ivect, std::span<const int> jvect, int nz,
            std::span<const int> icn, std::span<const int> lenr, std::span<const int> lenrl,
            std::span<const int> lenoff, std::span<const int> ip, std::span<const int> iq, float& w1, int& iflag,
            Status& status);

// Repeats the elimination of the diagonal blocks with the fixed pivots; IFLAG the row of the smallest pivot
// ratio below EPS, or minus the row where a pivot is zero or a row leaves its pattern. It takes neither IQ
// nor the work array IW: the columns in ICN are numbered in pivot order, and its work is in vectors of its
// own; the status fails when there is no memory for them.
void ma30bx(int n, std::span<const int> icn, std::span<float> a, int licn, std::span<const int> lenr,
            std::span<const int> lenrl, const int* idisp, std::span<const int> ip, std::span<float> w, int& iflag,
            Status& status);

}  // namespace yarv
