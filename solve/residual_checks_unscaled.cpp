// The residual check of a solution on the unscaled problem when the equations were scaled for the factorisation.
#include <vector>

#include "modeldesc/modeldesc.h"
#include "solve/internal/residuals.h"

namespace yarv {

void fqrsos(int n, std::span<float> b, std::span<const float> y, std::span<float> r, std::span<const int> keep,
            bool transposed, bool echo, Status& status) {
  const Routine routine("FQRSOS", status);
  // The stored rows are those of the permuted matrix, row KEEP(i) being equation i; the row scale factors
  // belong to the equations.
  std::vector<int> equation(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) equation[static_cast<std::size_t>(keep[static_cast<std::size_t>(i - 1)])] = i;
  const auto factor = [&](int row, int jj) {
    const int column = keep[static_cast<std::size_t>(n + jj - 1)];
    return dqinc5::rscal(equation[static_cast<std::size_t>(row)]) * dqinc5::cscal(column);
  };
  for_each_assembled_entry(n, keep, [&](float& a, int row, int jj) { a /= factor(row, jj); });
  for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i - 1)] /= dqinc5::rscal(i);
  routine.say(R"(\n [Above relates to scaled problem, below to original.])");
  if (!routine.failed()) fqrsid(n, true, "Cumulative solution", b, y, r, keep, transposed, echo, status);
  // The entries are scaled again even when the check failed, so that the factors still fit them.
  for_each_assembled_entry(n, keep, [&](float& a, int row, int jj) { a *= factor(row, jj); });
  routine.trace();
}

}  // namespace yarv
