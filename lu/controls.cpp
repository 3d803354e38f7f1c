// The control values with which the system analyses, factorises and solves its left-hand side.
#include "frame/common/zgdebg.h"
#include "lu/lu.h"

namespace yarv {

void ma48i(std::span<float> cntl, std::span<int> icntl) {
  cntl[0] = zgdebg::debg(207) ? 0.5f : 0.4f;  // density at which a block goes over to full processing
  cntl[1] = 0.1f;                             // pivot threshold U
  cntl[2] = 0.0f;                             // drop tolerance
  cntl[3] = 0.0f;                             // pivots of at most this modulus count as zero
  cntl[4] = 0.5f;                             // convergence factor of iterative refinement
  icntl[0] = 0;                               // unit for error messages: none
  icntl[1] = 0;                               // unit for warnings and diagnostics: none
  icntl[2] = 0;                               // print level
  icntl[3] = 3;                               // columns searched for a pivot
  icntl[4] = 32;                              // block size of the dense kernels
  icntl[5] = 1;                               // smallest block of the block triangular form
  icntl[6] = 1;                               // a structurally singular matrix is an error
  icntl[7] = 0;                               // no columns held back at the end of their block
  icntl[8] = 10;                              // largest number of refinement iterations
}

}  // namespace yarv
