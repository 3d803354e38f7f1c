#include <numeric>

#include "closure/internal/condensed_variables.h"
#include "cmdfile/cmdfile.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {

int find_condensed_variable(std::string_view name, bool levels_names) {
  using namespace dqinc1;
  for (int v = 1; v <= numcvc; ++v) {
    if (icceq2(name, cvcnam(v).view())) return v;
  }
  if (!levels_names || is_blank(name)) return 0;
  for (int v = 1; v <= numcvc; ++v) {
    if (icceq2(name, cvclvn(v).view())) return v;
  }
  return 0;
}

std::span<const int> condensed_variable_sets(int variable) {
  using namespace dqinc1;
  const std::span<const int> earlier = cvcnin.slice(1, variable - 1);
  const std::int64_t first = std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1});
  return cvcstn.slice(first, cvcnin(variable));
}

std::string condensed_variable_name(int variable) { return std::string(dqinc1::cvcnam(variable).trimmed()); }

std::int64_t components_before(int variable) {
  std::int64_t before = 0;
  for (int v = 1; v < variable; ++v) before += dqinc1::cvcncp(v);
  return before;
}

std::int64_t total_components() { return components_before(dqinc1::numcvc + 1); }

void mark_statement(int statement, int position, Status& status) {
  cmsep("sm", statement, statement_start(statement) + std::max(position, 1) - 1, status);
}

}  // namespace yarv::closure_internal
