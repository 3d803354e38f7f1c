// ma48d: one solve through the block triangular form of the permuted matrix.
#include "frame/common/zgdebg.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/work_vector.h"

namespace yarv {

void ma48d(int n, int, int la, std::span<const float> a, std::span<const float> aa_span,
           std::span<const int> irn, std::span<const int> irna_span, std::span<const int> iptrd_span,
           std::span<const int> iptro_span, int nb, std::span<const int> iblock_span, std::span<const int> iptrl,
           std::span<const int> iptru, std::span<float> rhs_span, std::span<float> x_span, bool trans,
           std::span<const int> icntl5, std::span<float> w) {
  const lu::NoColumnPermutation iqb("MA48D", n);
  const float* aa = aa_span.data() - 1;
  const int* irna = irna_span.data() - 1;
  const lu::From1<const int> iptrd(iptrd_span);
  const lu::From1<const int> iptro(iptro_span);
  const lu::From1<const int> iblock(iblock_span);
  float* rhs = rhs_span.data() - 1;
  float* x = x_span.data() - 1;
  const bool trace = zgdebg::debg(24);
  std::array<int, 7> info5{};

  auto block_solve = [&](int jb, int first) {
    const int order = iblock[3 * jb - 2];
    const int start = jb == 1 ? 1 : iblock[3 * jb];
    const std::size_t offset = static_cast<std::size_t>(start - 1);
    ma50c(order, order, icntl5, iqb.span(), iblock[3 * jb - 1], trans, la + 1 - start, a.subspan(offset),
          irn.subspan(offset), iptrl.subspan(first - 1), iptru.subspan(first - 1), rhs_span.subspan(first - 1),
          x_span.subspan(first - 1), w, info5);
  };

  if (!trans) {
    // ---- back substitution, last block first ----
    int last = n;
    for (int jb = nb; jb >= 1; --jb) {
      const int order = iblock[3 * jb - 2];
      const int first = last - order + 1;
      if (iblock[3 * jb - 1] < 0) {
        for (int j = last; j >= first; --j) {
          const float xj = rhs[j] / aa[iptrd[j]];
          x[j] = xj;
          for (int k = iptrd[j] + 1; k < iptrd[j + 1]; ++k) rhs[irna[k]] -= aa[k] * xj;
        }
      } else {
        if (trace) {
          x0impdr.x0impdrelcolno = x0impd.x0impd - first + 1;
          Status status;
          // The solve reports nothing back and this status is not looked at: a line of the trace without
          // memory for its text is cut short, and the solve goes on.
          write_as_memory_allows([&] { qvto1("MA48D. X0ImpDRelColNo=%i", " ", x0impdr.x0impdrelcolno, status); });
        }
        block_solve(jb, first);
      }
      if (jb > 1) {
        for (int j = first; j <= last; ++j) {
          const float xj = x[j];
          for (int k = iptro[j]; k < iptro[j + 1]; ++k) rhs[irna[k]] -= aa[k] * xj;
        }
      }
      last = first - 1;
    }
    return;
  }
  // ---- forward substitution with the transpose, first block first ----
  int first = 1;
  for (int jb = 1; jb <= nb; ++jb) {
    const int order = iblock[3 * jb - 2];
    const int last = first + order - 1;
    // Each column's products are summed first and their sum taken from the right-hand side, which rounds
    // otherwise than taking them off one by one.
    if (jb > 1) {
      for (int j = first; j <= last; ++j) {
        float prod = 0.0f;
        for (int k = iptro[j]; k < iptro[j + 1]; ++k) prod += aa[k] * x[irna[k]];
        rhs[j] -= prod;
      }
    }
    if (iblock[3 * jb - 1] < 0) {
      for (int j = first; j <= last; ++j) {
        float prod = 0.0f;
        for (int k = iptrd[j] + 1; k < iptrd[j + 1]; ++k) prod += aa[k] * x[irna[k]];
        rhs[j] -= prod;
        x[j] = rhs[j] / aa[iptrd[j]];
      }
    } else {
      block_solve(jb, first);
    }
    first = last + 1;
  }
}

}  // namespace yarv
