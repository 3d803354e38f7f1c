// ma48c: solves with the factors of the MA48 family, with iterative refinement, backward errors and an
// estimate of the forward error.
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "frame/frame.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/published.h"
#include "lu/published_printing.h"
#include "lu/work_vector.h"

namespace yarv {

using lu::From1;

namespace {

// One equation's sums of the residual loop: the residual, the magnitudes of its terms and of its entries.
struct ResidualSums {
  float residual;
  float magnitudes;
  float entries;
};
// Kept from one solve to the next, since a step solves again and again at one order.
thread_local std::vector<ResidualSums> residual_sums;

// The places of one equation's three sums, in the buffer above or in W.
struct SumPlaces {
  float& residual;
  float& magnitudes;
  float& entries;
};

// Room in the buffer for the sums of `count` equations. The buffer is the only memory that the solve's
// arithmetic takes from the heap, and the solve must not fail for want of it: the sums have their own places in
// W, so when the buffer cannot grow they are formed in those places instead, term by term in the same order,
// and the sums are the same.
bool residual_sums_room(std::size_t count) {
  try {
    residual_sums.resize(count);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

}  // namespace

void ma48c(int m, int n, bool trans, int job, int la, std::span<const float> a, std::span<const int> irn,
           std::span<const int> keep_span, std::span<const float> cntl, std::span<const int> icntl,
           std::span<float> rhs_span, std::span<float> x_span, std::span<float> error, std::span<float> w_span,
           std::span<int> iw_span, std::span<int> info) {
  const lu::NoColumnPermutation iqb("MA48C", n);
  const lu::PublishedPrinting print(icntl);
  // The messages and listings make their lines on the heap. The solve has no status and fails in nothing but
  // its INFO codes and IQB, and the formatter's status is not looked at: a message without memory for its lines
  // is cut short there, as one that cannot be written is lost, and the solve goes on with the same results.
  const auto say = [](auto lines) { write_as_memory_allows(lines); };
  if (m < 1 || n < 1) {
    say([&] { print.error_return("MA48C/CD", -1, {m, n}); });
    return void(info[0] = -1);
  }
  if (job < 1 || job > 4) {
    say([&] { print.error_return("MA48C/CD", -6, {job}); });
    return void(info[0] = -6);
  }
  // Arrays shorter than the solve needs would be written beyond their end: such a call is refused as one with a
  // bad order, before anything is touched, but without that message, which would blame the M and N given. The
  // right-hand side needs its own length; the solution of the transposed system needs room for the larger
  // order, in which the block solve works.
  const std::size_t larger = static_cast<std::size_t>(std::max(m, n));
  const std::size_t rhs_length = static_cast<std::size_t>(trans ? n : m);
  const std::size_t x_length = trans ? larger : static_cast<std::size_t>(n);
  if (w_span.size() < (job == 1 ? 2 : 4) * larger || iw_span.size() < larger || rhs_span.size() < rhs_length ||
      x_span.size() < x_length) {
    return void(info[0] = -1);
  }
  info[0] = 0;
  error[2] = 0.0f;
  say([&] { print.solve_entering(m, n, la, job, trans, cntl, icntl, keep_span, a, irn, rhs_span); });
  const float eps = lu::fd05a(1);
  const std::array<int, 7> icntl5{0, 0, 0, 0, icntl[4], 0, 0};
  const lu::KeepLayout layout{m, n};
  const From1<const int> keep(keep_span);
  const int nb = keep[layout.kblock() + 3];
  const int f = keep[layout.iptro() + n + 1] - 1;
  const int neq = trans ? n : m;
  const int nvar = trans ? m : n;
  float* w = w_span.data() - 1;
  float* rhs = rhs_span.data() - 1;
  float* x = x_span.data() - 1;
  int* iw = iw_span.data() - 1;
  // The formatter's status is never tested, nor blanked again: after a message that could not be written, the
  // formatter stops the run at the next one.
  Status messages;

  auto sub = [](std::span<float> s, std::int64_t first, std::int64_t count) {
    return s.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count));
  };
  // One solve of b (N entries of W or RHS, overwritten) into y, with work.
  auto block_solve = [&](std::span<float> b, std::span<float> y, std::span<float> work, bool t) {
    if (nb == 1 && keep[layout.mblock() + 3] >= 0) {
      ma50c(m, n, icntl5, iqb.span(), keep[layout.mblock() + 3], t, la - f, a.subspan(f), irn.subspan(f),
            keep_span.subspan(layout.iptrl(), n), keep_span.subspan(layout.iptru(), n), b, y, work, info);
    } else {
      ma48d(n, f, la - f, a.subspan(f), a.subspan(0, f), irn.subspan(f), irn.subspan(0, f),
            keep_span.subspan(layout.iptrd(), n + 1), keep_span.subspan(layout.iptro(), n + 1), nb,
            keep_span.subspan(layout.nblock() + 2, 3 * static_cast<std::size_t>(nb)),
            keep_span.subspan(layout.iptrl(), n), keep_span.subspan(layout.iptru(), n), b, y, t, icntl5, work);
    }
  };

  // ---- the right-hand side in the order of the permuted matrix ----
  if (!trans) {
    for (int i = 1; i <= m; ++i) w[keep[i]] = rhs[i];
  } else {
    for (int i = 1; i <= n; ++i) w[i] = rhs[keep[m + i]];
  }
  int k = 0;
  float omega1 = 0.0f, omega2 = 0.0f, dxmax = 0.0f;
  if (job == 1) {
    block_solve(sub(w_span, 1, neq), sub(x_span, 1, nvar), w_span.subspan(static_cast<std::size_t>(neq)), trans);
  } else {
    std::fill(x + 1, x + 1 + nvar, 0.0f);
    std::copy(w + 1, w + 1 + neq, rhs + 1);
    float kept_omega1 = 0.0f, kept_omega2 = 0.0f, om1 = 0.0f;
    bool estimate = false;
    if (icntl[8] <= 0) {
      info[0] = -8;
      say([&] { print.error_return("MA48C/CD", -8, {info[0], icntl[8]}); });
    } else {
      for (k = 1; k <= icntl[8]; ++k) {
        // ---- a correction, and the residual with its scales ----
        block_solve(sub(w_span, 1, neq), sub(w_span, neq + 1, nvar), w_span.subspan(static_cast<std::size_t>(m + n)),
                    trans);
        for (int j = 1; j <= nvar; ++j) x[j] += w[neq + j];
        const float* values = a.data() - 1;
        const int* rows = irn.data() - 1;
        const auto residual_loop = [&](auto sums_of) {
          for (int j = 1; j <= n; ++j) {
            for (int part = 0; part < 2; ++part) {
              const int first = part == 0 ? keep[layout.iptrd() + j] : keep[layout.iptro() + j];
              const int end = part == 0 ? keep[layout.iptrd() + j + 1] : keep[layout.iptro() + j + 1];
              // The loop below reads the store unchecked. KEEP's pointers come from this run's analyse or
              // from an LU file whose factors were checked when it was read, so one outside the store is a
              // fault of the program: the run stops with an internal error rather than read past the arrays.
              if (end > first &&
                  (first < 1 || end - 1 > static_cast<std::int64_t>(std::min(a.size(), irn.size())))) {
                stop_on_bad_index(first < 1 ? first : end - 1,
                                  static_cast<std::int64_t>(std::min(a.size(), irn.size())));
              }
              for (int p = first; p < end; ++p) {
                const int i = rows[p];
                const float av = values[p];
                const int equation = trans ? j : i;
                const int variable = trans ? i : j;
                const SumPlaces sum = sums_of(equation);
                sum.residual -= av * x[variable];
                sum.magnitudes += std::fabs(av * x[variable]);
                sum.entries += std::fabs(av);
              }
            }
          }
        };
        // Each equation's three sums are kept side by side while the entries are scattered over them, so
        // that an entry meets one line of the cache rather than three; each sum takes its terms in the order
        // of the entries as before, and the sums go to W after.
        if (residual_sums_room(static_cast<std::size_t>(neq) + 1)) {
          ResidualSums* sums = residual_sums.data();
          for (int i = 1; i <= neq; ++i) sums[i] = {rhs[i], 0.0f, 0.0f};
          residual_loop([sums](int e) {
            return SumPlaces{sums[e].residual, sums[e].magnitudes, sums[e].entries};
          });
          for (int i = 1; i <= neq; ++i) {
            w[i] = sums[i].residual;
            w[neq + i] = sums[i].magnitudes;
            w[2 * neq + i] = sums[i].entries;
          }
        } else {
          for (int i = 1; i <= neq; ++i) {
            w[i] = rhs[i];
            w[neq + i] = w[2 * neq + i] = 0.0f;
          }
          residual_loop([w, neq](int e) { return SumPlaces{w[e], w[neq + e], w[2 * neq + e]}; });
        }
        // ---- the backward errors ----
        dxmax = 0.0f;
        for (int j = 1; j <= nvar; ++j) dxmax = std::max(dxmax, std::fabs(x[j]));
        omega1 = omega2 = 0.0f;
        for (int i = 1; i <= neq; ++i) {
          const float tau = (w[2 * neq + i] * dxmax + std::fabs(rhs[i])) * static_cast<float>(nvar) * eps * 1000.0f;
          const float d = std::fabs(rhs[i]) + w[neq + i];
          if (d > tau) {
            omega1 = std::max(omega1, std::fabs(w[i]) / d);
            iw[i] = 1;
          } else {
            if (tau > 0.0f) omega2 = std::max(omega2, std::fabs(w[i]) / (w[neq + i] + dxmax * w[2 * neq + i]));
            iw[i] = 2;
          }
        }
        if (job == 2) break;
        const float om2 = omega1 + omega2;
        say([&] { qvto2rb("MA48C. OM2=%r.", R"(\x)", om2, 0.0f, messages); });
        say([&] { qvto2rb("MA48C. OMEGA(1)=%r, OMEGA(2)=%r.", R"(\x)", omega1, omega2, messages); });
        if (1.0f + om2 <= 1.0f) {
          say([&] { qvto2rb("OM2=%r is small - have converged.", R"(\x)", om2, 0.0f, messages); });
          estimate = true;
          break;
        }
        if (k > 1 && om2 > om1 * cntl[4]) {
          if (om2 > om1) {
            omega1 = kept_omega1;
            omega2 = kept_omega2;
            std::copy(w + 3 * neq + 1, w + 3 * neq + 1 + nvar, x + 1);
            say([&] { qvto1("MA48C. K=%i. Reject latest solution.", " ", k, messages); });
            --k;
          }
          estimate = true;
          break;
        }
        std::copy(x + 1, x + 1 + nvar, w + 3 * neq + 1);
        kept_omega1 = omega1;
        kept_omega2 = omega2;
        om1 = om2;
        if (k == icntl[8]) {
          info[0] = -8;
          say([&] { print.error_return("MA48C/CD", -8, {info[0], icntl[8]}); });
          break;
        }
      }
    }
    // ---- the forward error ----
    if (estimate && job == 4 && m == n) {
      bool category[3] = {false, false, false};
      for (int i = 1; i <= neq; ++i) {
        if (iw[i] == 1) {
          w[i] = std::fabs(rhs[i]) + w[neq + i];
          w[neq + i] = 0.0f;
          category[1] = true;
        } else {
          w[neq + i] = w[2 * neq + i] * dxmax + w[neq + i];
          w[i] = 0.0f;
          category[2] = true;
        }
      }
      const float omega[3] = {0.0f, omega1, omega2};
      for (int kind = 1; kind <= 2 && info[0] == 0; ++kind) {
        if (!category[kind]) continue;
        const float* weight = w + (kind - 1) * neq;
        int kase = 0;
        float cond = 0.0f;
        lu::Mc41State state;
        int products = 0;
        for (;;) {
          lu::mc41a(n, kase, sub(w_span, 3 * neq + 1, n), cond, rhs_span.subspan(0, n), iw_span.subspan(0, n), state);
          if (kase == 0) break;
          if (++products > 40) {
            info[0] = -9;
            say([&] { print.error_return("MA48C/CD", -9, {}); });
            break;
          }
          if (kase == 1) {
            block_solve(sub(w_span, 3 * neq + 1, n), sub(w_span, 2 * neq + 1, n), rhs_span.subspan(0, n), !trans);
            for (int i = 1; i <= m; ++i) w[3 * neq + i] = weight[i] * w[2 * neq + i];
          } else {
            for (int i = 1; i <= n; ++i) w[2 * neq + i] = weight[i] * w[3 * neq + i];
            block_solve(sub(w_span, 2 * neq + 1, n), sub(w_span, 3 * neq + 1, n), rhs_span.subspan(0, n), trans);
          }
        }
        if (info[0] != 0) break;
        if (dxmax > 0.0f) cond /= dxmax;
        error[2] += omega[kind] * cond;
      }
    }
  }
  // ---- back to the order of the input ----
  std::copy(x + 1, x + 1 + nvar, w + 1);
  if (job > 2) {
    say([&] { qvto1(" [Number of iterations in MA48C was %i.]", " ", k - 1, messages); });
  }
  if (!trans) {
    for (int i = 1; i <= n; ++i) x[keep[m + i]] = w[i];
  } else {
    for (int i = 1; i <= m; ++i) x[i] = w[keep[i]];
  }
  if (job > 1) {
    error[0] = omega1;
    error[1] = omega2;
  }
  say([&] {
    print.solve_leaving(info[0], error, job == 1 ? 0 : job == 4 && info[0] != -9 ? 3 : 2,
                        x_span.first(static_cast<std::size_t>(nvar)));
  });
}

}  // namespace yarv
