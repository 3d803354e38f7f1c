/*
 * Gives machine constants and estimates the 1-norm of a matrix that it never sees. Each call of
 * mc41a leaves a vector in x, names through kase the product that must replace it, and resumes at
 * the stage kept in s.jump. Between calls x may change only by that product, while v, isgn and s
 * must stay untouched.
 */
#include "lu/published.h"

#include <cmath>
#include <limits>

namespace yarv::lu {

float fd05a(int which) {
  switch (which) {
    case 1:
      return std::numeric_limits<float>::epsilon();
    case 2:
      return std::numeric_limits<float>::min();
    case 3:
      return std::numeric_limits<float>::max();
    default:
      return 0.0f;
  }
}

namespace {

int largest_at(int n, std::span<const float> x) {
  int at = 0;
  for (int i = 1; i < n; ++i) {
    if (std::fabs(x[i]) > std::fabs(x[at])) at = i;
  }
  return at;
}

float one_norm(int n, std::span<const float> x) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += std::fabs(x[i]);
  return sum;
}

// Zero counts as positive, so isgn holds only 1 or -1.
float sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

// Hager's method with Higham's refinements: a few products with B and B^T, a last alternating test vector.
void mc41a(int n, int& kase, std::span<float> x, float& est, std::span<float> v, std::span<int> isgn, Mc41State& s) {
  constexpr int most_iterations = 5;
  auto alternating = [&] {
    float altsgn = 1.0f;
    for (int i = 0; i < n; ++i) {
      x[i] = altsgn * (1.0f + static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1)));
      altsgn = -altsgn;
    }
    kase = 1;
    s.jump = 5;
  };
  auto unit_vector = [&] {
    for (int i = 0; i < n; ++i) x[i] = 0.0f;
    x[s.j] = 1.0f;
    kase = 1;
    s.jump = 3;
  };
  if (kase == 0) {
    for (int i = 0; i < n; ++i) x[i] = 1.0f / static_cast<float>(n);
    kase = 1;
    s.jump = 1;
    return;
  }
  switch (s.jump) {
    case 1:
      // The starting x was 1, so the product is the single entry of B and the estimate is exact.
      if (n == 1) {
        v[0] = x[0];
        est = std::fabs(v[0]);
        kase = 0;
        return;
      }
      est = one_norm(n, x);
      for (int i = 0; i < n; ++i) {
        x[i] = sign(x[i]);
        isgn[i] = static_cast<int>(x[i]);
      }
      kase = 2;
      s.jump = 2;
      return;
    case 2:
      s.j = largest_at(n, x);
      s.iteration = 2;
      return unit_vector();
    case 3: {
      for (int i = 0; i < n; ++i) v[i] = x[i];
      s.est_old = est;
      est = one_norm(n, v);
      bool same = true;
      for (int i = 0; i < n; ++i) same = same && static_cast<int>(sign(x[i])) == isgn[i];
      // An unchanged sign pattern would only repeat the last B^T product.
      if (same || est <= s.est_old) return alternating();
      for (int i = 0; i < n; ++i) {
        x[i] = sign(x[i]);
        isgn[i] = static_cast<int>(x[i]);
      }
      kase = 2;
      s.jump = 4;
      return;
    }
    case 4: {
      const int last = s.j;
      s.j = largest_at(n, x);
      // The count starts at 2, so at most four unit vectors are tried.
      if (x[last] != std::fabs(x[s.j]) && s.iteration < most_iterations) {
        ++s.iteration;
        return unit_vector();
      }
      return alternating();
    }
    case 5: {
      // The entries of the alternating vector sum to 3n/2 in absolute value: for n = 3 they are 1,
      // -1.5 and 2, which give 4.5.
      const float temp = 2.0f * one_norm(n, x) / static_cast<float>(3 * n);
      if (temp > est) {
        for (int i = 0; i < n; ++i) v[i] = x[i];
        est = temp;
      }
      kase = 0;
      return;
    }
    default:
      kase = 0;
  }
}

}  // namespace yarv::lu
