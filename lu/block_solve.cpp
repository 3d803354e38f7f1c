// ma50c: one solve with the factors of one block (layout in block_factorise.cpp).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/common/zgdebg.h"
#include "lu/dense.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"

namespace yarv {

using lu::From1;

namespace {

struct Factors {
  From1<const float> f;
  From1<const int> r;
  From1<const int> lend;
  From1<const int> uend;
};

// One line of the debug trace. The block solve reports nothing back to its caller, and the formatter's status is
// not looked at: a line without memory for its text is cut short there, and the solve goes on with the same
// results.
void trace_line(std::initializer_list<std::string_view> pieces, std::initializer_list<MessageArgument> arguments,
                Status& status) {
  write_as_memory_allows([&] { qvtog('t', 0, pieces, arguments, status); });
}

// Debug flag 24 traces the entry X0ImpDRelColNo through the non-transposed solve; with Trace false the loops
// test nothing.
template <bool Trace>
void forward_packed(int np, const Factors& fs, float* w, float* x) {
  const int traced = x0impdr.x0impdrelcolno;
  Status status;
  for (int i = 1; i <= np; ++i) {
    const int ia1 = fs.uend[i] + 1;
    if (ia1 > fs.lend[i]) continue;
    x[i] = w[fs.r[ia1]] * fs.f[ia1];
    if constexpr (Trace) {
      if (i == traced) {
        status.clear();
        trace_line({"MA50C. Case 0. When I=X0ImpDRelColNo, IA1=%i, IRNF(IA1)=%i,", " X(I)=%r, FACT(IA1)=%r", R"(\x)"},
              {ia1, fs.r[ia1], x[i], fs.f[ia1]}, status);
        status.clear();
        trace_line({"MA50C. Case 0. When I=X0ImpDRelColNo, IA1=%i, IRNF(IA1)=%i,", " W(IRNF(IA1))=%r", R"(\x)"},
              {ia1, fs.r[ia1], w[fs.r[ia1]]}, status);
      }
    }
    if (x[i] == 0.0f) continue;
    for (int ii = ia1 + 1; ii <= fs.lend[i]; ++ii) {
      if constexpr (Trace) {
        if (fs.r[ii] == traced) {
          const float was = w[fs.r[ii]];
          status.clear();
          trace_line({"MA50C. Case 1. I=%i, II=%i, FACT(II)=%r, X(I)=%r", R"(\x)"}, {i, ii, fs.f[ii], x[i]},
                status);
          w[fs.r[ii]] -= fs.f[ii] * x[i];
          status.clear();
          trace_line({"MA50C. Case 1. I=%i, II=%i, W(X0ImpDRelColNo)=%r, was %r", R"(\x)"},
                {i, ii, w[fs.r[ii]], was}, status);
          continue;
        }
      }
      w[fs.r[ii]] -= fs.f[ii] * x[i];
    }
  }
}

template <bool Trace>
void apply_u_column(int i, int which_case, const Factors& fs, float* x) {
  const int traced = x0impdr.x0impdrelcolno;
  const int first = i == 1 ? 3 : fs.lend[i - 1] + 1;
  for (int ii = first; ii <= fs.uend[i]; ++ii) {
    if constexpr (Trace) {
      if (fs.r[ii] == traced) {
        Status status;
        const float was = x[fs.r[ii]];
        trace_line({which_case == 2 ? "MA50C. Case 2. II=%i, FACT(II)=%r, PROD=%r" : "MA50C. Case 3. II=%i, FACT(II)=%r, PROD=%r", R"(\x)"},
              {ii, fs.f[ii], x[i]}, status);
        x[fs.r[ii]] += fs.f[ii] * x[i];
        status.clear();
        trace_line(
              {which_case == 2 ? "MA50C. Case 2. II=%i, J=%i, X(X0ImpDRelColNo)=%r, was %r"
                               : "MA50C. Case 3. II=%i, J=%i, X(X0ImpDRelColNo)=%r, was %r",
               R"(\x)"},
              {ii, i, x[fs.r[ii]], was}, status);
        continue;
      }
    }
    x[fs.r[ii]] += fs.f[ii] * x[i];
  }
}

template <bool Trace>
void backward(int n, int np, const Factors& fs, float* x) {
  for (int i = n; i >= std::max(np + 1, 2); --i) apply_u_column<Trace>(i, 2, fs, x);
  for (int i = np; i >= 2; --i) {
    if (fs.uend[i] < fs.lend[i]) {
      apply_u_column<Trace>(i, 3, fs, x);
    } else {
      x[i] = 0.0f;
    }
  }
  if (np > 0 && fs.lend[1] <= fs.uend[1]) x[1] = 0.0f;
}

}  // namespace

void ma50c(int m, int n, std::span<const int> icntl, std::span<const int> iq_span, int np, bool trans, int,
           std::span<const float> fact, std::span<const int> irnf, std::span<const int> iptrl,
           std::span<const int> iptru, std::span<const float> b_span, std::span<float> x_span,
           std::span<float> w_span, std::span<int> info) {
  // The callers hand print level 0 (ICNTL5 of the solves), so the published error message and diagnostic
  // printing of this routine can never be reached in this system and are not built; ICNTL(5), the block size of
  // the dense kernels, does not change what the full part's solve computes here.
  (void)icntl;
  if (m < 1 || n < 1) {
    info[0] = -1;
    return;
  }
  const Factors fs{From1<const float>(fact), From1<const int>(irnf), From1<const int>(iptrl),
                   From1<const int>(iptru)};
  const From1<const int> iq(iq_span);
  const bool permuted = iq[1] > 0;
  const float* b = b_span.data() - 1;
  float* x = x_span.data() - 1;
  float* w = w_span.data() - 1;
  const int mf = fs.r[2];
  const int nf = n - np;
  const std::int64_t base = static_cast<std::int64_t>(fs.lend[n]) + 1;
  const int* cols = fs.r.at(base + mf);
  const int rank = lu::dense_rank(mf, nf, cols);
  const float* dense = fs.f.at(base);

  if (trans) {
    // ---- U^T, the full part, L^T ----
    for (int k = 1; k <= n; ++k) w[k] = permuted ? b[iq[k]] : b[k];
    std::fill(x + 1, x + 1 + m, 0.0f);
    // The products of each column are summed first and their sum then added or taken away, which rounds
    // otherwise than one product at a time.
    for (int i = 2; i <= n; ++i) {
      float prod = 0.0f;
      for (int ii = fs.lend[i - 1] + 1; ii <= fs.uend[i]; ++ii) prod += fs.f[ii] * w[fs.r[ii]];
      w[i] += prod;
    }
    if (nf > 0 && mf > 0) {
      std::copy(w + np + 1, w + np + 1 + nf, x + 1);
      for (int c = 1; c <= rank; ++c) w[np + c] = x[std::abs(cols[c - 1])];
      std::fill(x + 1, x + 1 + nf, 0.0f);
      lu::dense_triangular_solves(true, rank, dense, mf, w + np + 1);
      for (int k = 1; k <= rank; ++k) x[fs.r[base + k - 1]] = w[np + k];
    }
    for (int i = np; i >= 1; --i) {
      const int ia1 = fs.uend[i] + 1;
      if (ia1 > fs.lend[i]) continue;
      float prod = 0.0f;
      for (int ii = ia1 + 1; ii <= fs.lend[i]; ++ii) prod += fs.f[ii] * x[fs.r[ii]];
      x[fs.r[ia1]] = (w[i] - prod) * fs.f[ia1];
    }
    return;
  }

  // ---- L over the packed pivots, the full part, U ----
  const bool trace = zgdebg::debg(24);
  std::copy(b + 1, b + 1 + m, w + 1);
  if (trace) {
    forward_packed<true>(np, fs, w, x);
  } else {
    forward_packed<false>(np, fs, w, x);
  }
  if (mf < 1) {
    std::fill(x + np + 1, x + n + 1, 0.0f);
  } else if (nf > 0) {
    const int gathered = std::min(mf, nf);
    for (int k = 1; k <= gathered; ++k) x[np + k] = w[fs.r[base + k - 1]];
    std::copy(x + np + 1, x + np + 1 + rank, w + 1);
    lu::dense_triangular_solves(false, rank, dense, mf, w + 1);
    for (int c = 1; c <= nf; ++c) x[np + std::abs(cols[c - 1])] = c <= rank ? w[c] : 0.0f;
  }
  if (trace) {
    backward<true>(n, np, fs, x);
  } else {
    backward<false>(n, np, fs, x);
  }
  if (permuted) {
    std::copy(x + 1, x + 1 + n, w + 1);
    for (int k = 1; k <= n; ++k) x[iq[k]] = w[k];
  }
  if (trace) {
    Status status;
    for (int i = 1; i <= n; ++i) {
      if (std::fabs(x[i]) > 1.0e6f) {
        status.clear();
        trace_line({"MA50C. Large value. I=%i, X(I)=%r", R"(\x)"}, {i, x[i]}, status);
      }
    }
  }
}

}  // namespace yarv
