/*
 * Shifts a pattern numbered from 1 to the numbering from 0 that btf_order takes, then shifts the
 * resulting permutations and block boundaries back.
 */
#include "lu/block_triangular.h"

#include <suitesparse/btf.h>

namespace yarv::lu {

BlockTriangularForm block_triangular_form(int n, const int* column_start, const int* row_index) {
  // Starts 1, 3, 4 for n = 2 give 3 entries.
  const int nz = column_start[n] - 1;
  std::vector<int> ap(static_cast<std::size_t>(n) + 1);
  std::vector<int> ai(static_cast<std::size_t>(nz));
  for (int j = 0; j <= n; ++j) ap[j] = column_start[j] - 1;
  for (int k = 0; k < nz; ++k) ai[k] = row_index[k] - 1;
  std::vector<int> p(n), q(n), r(static_cast<std::size_t>(n) + 1), work(5 * static_cast<std::size_t>(n));
  double work_done = 0.0;
  int matched = 0;
  // The limit 0.0 lets the matching search run to its end, so matched is the full structural rank;
  // work must hold 5n integers.
  const int blocks = btf_order(n, ap.data(), ai.data(), 0.0, &work_done, p.data(), q.data(), r.data(), &matched,
                               work.data());
  BlockTriangularForm form;
  form.structural_rank = matched;
  if (matched < n) return form;
  form.rows.resize(n);
  form.columns.resize(n);
  for (int k = 0; k < n; ++k) {
    form.rows[k] = p[k] + 1;
    form.columns[k] = BTF_UNFLIP(q[k]) + 1;
  }
  form.block_start.resize(static_cast<std::size_t>(blocks) + 1);
  for (int b = 0; b <= blocks; ++b) form.block_start[b] = r[b] + 1;
  return form;
}

}  // namespace yarv::lu
