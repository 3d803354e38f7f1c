// The components of a coefficient that an array over other sets covers, through the subset mappings.
#include "closure/coefficient_components.h"

#include "closure/internal/subset_positions.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// The positions in `big` of the elements of `small`; nothing when `small` is not a subset of `big`.
std::optional<std::vector<int>> positions_in(int small, int big, const Routine& routine) {
  // A subset declared only for the part after the simulation is no link of a chain, as in every argument list.
  const std::optional<std::vector<int>> chain = zbsmis(small, big, true, dqinc5::numss);
  if (!chain) return std::nullopt;
  return closure_internal::positions_through(small, *chain, dqinc5::sttp(big) == 'i', "E-Bad subset number",
                                             routine);
}

}  // namespace

CoveredComponents clcmpa(int csno, std::span<const int> sets, std::int64_t capacity, Status& status) {
  const Routine routine("CLCMPA", status);
  CoveredComponents covered;
  // The callers pass the number of a coefficient of the model's own tables, never one read from the user: one
  // outside them would index the argument tables out of bounds.
  if (csno < 1 || csno > dqinc1::numcs) {
    routine.internal_error("E-CSNO out of range");
    return covered;
  }
  const int arguments = dqinc1::csnind(csno);
  if (std::ssize(sets) != arguments) return covered;
  const std::span<const int> own = dqinc1::csstn.slice(dqinc1::csstnp(csno), arguments);

  // Per argument the positions in the coefficient's own set, and that set's size as a stride.
  std::vector<std::vector<int>> positions;
  std::vector<std::int64_t> strides;
  std::int64_t stride = 1;
  std::int64_t count = 1;
  for (int k = 0; k < arguments; ++k) {
    std::optional<std::vector<int>> in_own =
        positions_in(sets[static_cast<std::size_t>(k)], own[static_cast<std::size_t>(k)], routine);
    if (status.failed()) return covered;
    if (!in_own) return covered;
    count *= std::ssize(*in_own);
    positions.push_back(std::move(*in_own));
    strides.push_back(stride);
    stride *= std::max(dqinc5::ssz(own[static_cast<std::size_t>(k)]), 0);
  }
  // The list's room is the program's own capacity: too little of it is the parameter problem of incpar.
  incpar(count, capacity, "MMCOMP", status);
  if (routine.failed()) return covered;
  covered.arguments_valid = true;
  covered.in_order = true;
  std::vector<std::size_t> at(static_cast<std::size_t>(arguments), 0);
  for (std::int64_t c = 0; c < count; ++c) {
    std::int64_t component = 1;
    for (int k = 0; k < arguments; ++k) {
      component += (positions[static_cast<std::size_t>(k)][at[static_cast<std::size_t>(k)]] - 1) *
                   strides[static_cast<std::size_t>(k)];
    }
    if (!covered.list.empty() && component <= covered.list.back()) covered.in_order = false;
    covered.list.push_back(static_cast<int>(component));
    // The first argument varies fastest.
    for (int k = 0; k < arguments; ++k) {
      if (++at[static_cast<std::size_t>(k)] < positions[static_cast<std::size_t>(k)].size()) break;
      at[static_cast<std::size_t>(k)] = 0;
    }
  }
  return covered;
}

}  // namespace yarv
