// Scaling of the left-hand side: row and column factors that bring its entries near to one in modulus.
#pragma once

#include <span>

#include "frame/frame.h"
#include "lu/arithmetic_check.h"

namespace yarv {

// The message unit (not used) and the flag of the last mc19ax call: 0 success, 1 N below 1, 3 an entry out
// of range.
struct Mc19b {
  int lp = 6;
  int ifail = 0;
};
inline Mc19b mc19b;
inline const StateReset mc19b_reset{[] { mc19b = {}; }};

// MC29A: the natural logarithms r(1..M) and c(1..N) of row and column factors that minimise the sum over
// the nonzero finite entries of (log|a(k)| + r(irn(k)) + c(icn(k)))^2. a is unchanged; lp is ignored (the
// routine prints nothing). ifail: 0 success, -1 M or N below 1, -2 NE below 0, -3 an entry out of range.
void mc29a(int m, int n, int ne, std::span<const float> a, std::span<const int> irn, std::span<const int> icn,
           std::span<float> r, std::span<float> c, std::span<float> w, int lp, int& ifail);

// MC19A (Curtis-Reid scaling) as this system has it: the same logarithms for a square matrix of order N, by
// at most 100 conjugate-gradient iterations; w holds 5*N reals. Its flag goes to mc19b.ifail; entries out
// of range are reported and make it 3.
void mc19ax(int n, int nz, std::span<const float> a, std::span<const int> irn, std::span<const int> icn,
            std::span<float> r, std::span<float> c, std::span<float> w, Status& status);

// The three position words of the step solver that choose whether debug flag 72 prints the factors.
struct ScalingPosition {
  int word1 = 0;
  int pass = 0;
  int word3 = 0;
};

// ZGSIM2: scales the LHS entries a(1..nz) (rows irn, columns icn, order n) in place by the factors of their
// row and column, left in rscal(1..n) and cscal(1..n). MC29A unless debug flag 74 chooses mc19ax; flag 73
// reports the ranges of the factors, flag 72 prints them at the first position. `check` runs before the
// scaling and after it.
void zgsim2(std::span<const bool> debg, int n, int nz, const ScalingPosition& position,
            std::span<float> rscal, std::span<float> cscal, std::span<float> a, std::span<const int> irn,
            std::span<const int> icn, std::span<float> w,
            const ArithmeticCheck& check, Status& status);

}  // namespace yarv
