// Walking the components of the condensed variables that a count and list name, in column order.
#pragma once

#include <span>

#include "modeldesc/modeldesc.h"
#include "solve/internal/pass_shocks.h"
#include "solve/solve.h"

namespace yarv {

// Calls visit(column, k) for the k-th listed component, in column order: all components of a variable whose
// count equals its size, else those that the next entries of the list name. Returns the columns walked.
template <class Visit>
int walk_listed(std::span<const int> counts, const Array<int>& list, Visit visit) {
  int offset = 0;
  int listed = 0;
  int position = 0;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const int size = dqinc1::cvcncp(v);
    const int count = counts[static_cast<std::size_t>(v - 1)];
    for (int i = 1; i <= count; ++i) {
      const int component = count == size ? i : list(++position);
      visit(offset + component, ++listed);
    }
    offset += size;
  }
  return offset;
}

// Where the pass stands, for the partition of the shocks of calculation `calculation` with `steps` steps.
ShockPartition partition_of(const PassContext& context, const StepState& step, int calculation, int steps);

}  // namespace yarv
