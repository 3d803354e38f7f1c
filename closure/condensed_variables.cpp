/*
 * Looks up names, sizes and argument sets of variables, numbered from 1, in either the condensed
 * or the backsolved tables. One flag shared by the lookups picks the tables, and a
 * BacksolvedVariables object sets it for its lifetime. A variable number is therefore meaningful
 * only under the selection it was found with.
 */
#include <algorithm>
#include <numeric>

#include "closure/internal/condensed_variables.h"
#include "cmdfile/cmdfile.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

bool backsolved_table = false;

}  // namespace

BacksolvedVariables::BacksolvedVariables() : before_(backsolved_table) { backsolved_table = true; }
// Restoring the saved value, not false, keeps an outer object's selection in force when a nested
// one ends.
BacksolvedVariables::~BacksolvedVariables() { backsolved_table = before_; }

int variable_count() { return backsolved_table ? dqinc1::numbvc : dqinc1::numcvc; }

int variable_size(int variable) { return (backsolved_table ? dqinc1::bvcncp : dqinc1::cvcncp)(variable); }

std::span<const int> variable_sizes() {
  return (backsolved_table ? dqinc1::bvcncp : dqinc1::cvcncp).slice(1, variable_count());
}

int find_condensed_variable(std::string_view name, bool levels_names) {
  using namespace dqinc1;
  const auto& names = backsolved_table ? bvcnam : cvcnam;
  const auto& levels = backsolved_table ? bvclvn : cvclvn;
  for (int v = 1; v <= variable_count(); ++v) {
    if (icceq2(name, names(v).view())) return v;
  }
  // Levels names are tried only after every variable's own name has failed, so an own name wins
  // even over an earlier variable's levels name.
  if (!levels_names || is_blank(name)) return 0;
  for (int v = 1; v <= variable_count(); ++v) {
    if (icceq2(name, levels(v).view())) return v;
  }
  return 0;
}

std::span<const int> condensed_variable_sets(int variable) {
  using namespace dqinc1;
  const Array<int>& counts = backsolved_table ? bvcnin : cvcnin;
  const std::span<const int> earlier = counts.slice(1, variable - 1);
  // Sets are stored end to end: with counts 2, 0, 3, variable 3 starts at 1+2+0 = 3 and takes sets
  // 3 to 5.
  const std::int64_t first = std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1});
  return (backsolved_table ? bvcstn : cvcstn).slice(first, counts(variable));
}

std::string condensed_variable_name(int variable) {
  return std::string((backsolved_table ? dqinc1::bvcnam : dqinc1::cvcnam)(variable).trimmed());
}

std::int64_t components_before(int variable) {
  std::int64_t before = 0;
  for (int v = 1; v < variable; ++v) before += variable_size(v);
  return before;
}

// The sum stops before its argument, so one past the last variable covers them all.
std::int64_t total_components() { return components_before(variable_count() + 1); }

int first_character_from(int statement, int position) {
  const std::string_view text = statement_text(statement);
  std::size_t at = static_cast<std::size_t>(std::max(position, 1) - 1);
  while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
  // With nothing but blanks left, the position comes back unchanged.
  return at < text.size() ? static_cast<int>(at) + 1 : position;
}

void mark_statement(int statement, int position, Status& status) {
  // Both numbers count from 1: position 3 of a statement starting at 101 is 103.
  cmsep("sm", statement, statement_start(statement) + std::max(position, 1) - 1, status);
}

}  // namespace yarv::closure_internal
