// Internal to lu/: small published routines that the solve calls, written for this system.
#pragma once

#include <span>

namespace yarv::lu {

// FD05A: machine constants of single precision. 1: the relative precision; 2: the smallest positive
// normalised number; 3: the largest number. Other arguments give 0.
float fd05a(int which);

// MC41A: estimate of the 1-norm of an N x N matrix B by reverse communication. Start with kase = 0; on return
// kase 1 asks for x to be replaced by B*x, kase 2 by B^T*x, and kase 0 means that est holds the estimate.
// w (N reals) and iw (N integers) are work kept between the calls, and so is state.
struct Mc41State {
  int jump = 0;
  int j = 0;
  int iteration = 0;
  float est_old = 0.0f;
};
void mc41a(int n, int& kase, std::span<float> x, float& est, std::span<float> w, std::span<int> iw, Mc41State& state);

}  // namespace yarv::lu
