// The residual check of a solution on the unscaled problem when the equations were scaled for the factorisation.
#include <vector>

#include "modeldesc/modeldesc.h"
#include "solve/internal/residuals.h"

namespace yarv {

void fqrsos(int n, std::span<float> b, std::span<const float> y, std::span<float> r, std::span<const int> keep,
            bool transposed, bool echo, Status& status) {
  const Routine routine("FQRSOS", status);
  // Taken once, before any entry changes, for the scaling off and on again.
  std::vector<int> equation_of_row;
  if (!equation_of_store_rows(routine, n, keep, equation_of_row)) return;
  // The row scale factors belong to the equations, the column scale factors to the columns.
  const auto scale = [&](bool divide) {
    for_each_equation_entry(n, keep, equation_of_row, [&](float& a, int equation, int column) {
      const float factor = dqinc5::rscal(equation) * dqinc5::cscal(column);
      a = divide ? a / factor : a * factor;
    });
  };
  scale(true);
  // b is in the order of the equations, scaled by equation before the solve, so b(i) loses the factor of
  // equation i with either LU package (not the factor of the store's row KEEP(i)): rscal(i), or cscal(i) when
  // the transpose was factorised, whose columns are the equations.
  const Array<float>& equation_scales = transposed ? dqinc5::cscal : dqinc5::rscal;
  for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i - 1)] /= equation_scales(i);
  // The line is made on the heap: memory refused for it is this routine's allocation failure, and the entries
  // are scaled again all the same. The check itself reports a lack of memory of its own.
  with_work_arrays(routine,
                   [&] { routine.say(R"(\n [Above relates to scaled problem, below to original.])"); });
  if (!routine.failed()) fqrsid(n, true, "Cumulative solution", b, y, r, keep, transposed, echo, status);
  // The entries are scaled again even when the check failed, so that the factors still fit them.
  scale(false);
  routine.trace();
}

}  // namespace yarv
