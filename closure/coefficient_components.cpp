// The components of a coefficient that an array over other sets covers, through the subset mappings.
#include "closure/coefficient_components.h"

#include "closure/internal/subset_positions.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kChainRoom = 200;  // the work list of the subset chains of all the arguments

// The positions in `big` of the elements of `small`; nothing when `small` is not a subset of `big`. The
// chains of all the arguments share one work list, `chained` counting the relations in it.
std::optional<std::vector<int>> positions_in(int small, int big, std::int64_t& chained,
                                             const Routine& routine) {
  // A subset declared only for the part after the simulation is no link of a chain, as in every argument
  // list.
  const std::optional<std::vector<int>> chain = zbsmis(small, big, true, dqinc5::numss);
  if (!chain) return std::nullopt;
  chained += std::ssize(*chain);
  check_chain_room(chained, kChainRoom, "DSMAP declared in subroutine CLCMPA", routine.status());
  if (routine.failed()) return std::nullopt;
  // clcma1: whether the elements are mapped or moved by offsets is the written set's type.
  const bool intertemporal = dqinc5::sttp(small) == 'i';
  std::optional<std::vector<int>> positions = closure_internal::positions_through(
      small, *chain, intertemporal, intertemporal ? "E-Bad SSIOS POS" : "E-Bad POS1",
      Routine("CLCMA1", routine.status()));
  routine.trace();
  return positions;
}

// Arguments that do not fit the coefficient are the user's mistake, as in any argument list: in recovery mode
// the caller is told by the flag, otherwise the run stops.
void refuse_arguments(const Routine& routine) {
  if (!routine.failed() && !qvrec()) routine.fail("E-Unexpected input in non-recovery mode");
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
  if (std::ssize(sets) != arguments) {
    routine.say(R"(\n Expected %i arguments for variable '%t',\x but found %i.)", arguments,
                dqinc1::csnam(csno).trimmed(), std::ssize(sets));
    refuse_arguments(routine);
    return covered;
  }
  const std::span<const int> own = dqinc1::csstn.slice(dqinc1::csstnp(csno), arguments);

  // Per argument the positions in the coefficient's own set, and that set's size as a stride.
  std::vector<std::vector<int>> positions;
  std::vector<std::int64_t> strides;
  std::int64_t stride = 1;
  std::int64_t count = 1;
  std::int64_t chained = 0;
  for (int k = 0; k < arguments; ++k) {
    const int given = sets[static_cast<std::size_t>(k)];
    const int required = own[static_cast<std::size_t>(k)];
    std::optional<std::vector<int>> in_own = positions_in(given, required, chained, routine);
    if (status.failed()) return covered;
    if (!in_own) {
      routine.say(R"(\n Argument number %i of variable '%t' is '%t'.\x)"
                  R"(\n  This is not a subset of the required set '%t'.)",
                  k + 1, dqinc1::csnam(csno).trimmed(), dqinc5::stnm(given).trimmed(),
                  dqinc5::stnm(required).trimmed());
      refuse_arguments(routine);
      return covered;
    }
    count *= std::ssize(*in_own);
    positions.push_back(std::move(*in_own));
    strides.push_back(stride);
    stride *= std::max(dqinc5::ssz(own[static_cast<std::size_t>(k)]), 0);
  }
  // The list's room is the program's own capacity: too little of it is the parameter problem of incpar. It is
  // checked once, for the whole list, before anything is stored, so that the report gives the room the list
  // needs, as every report of a limit too small does, not only the place of the first number that does not
  // fit.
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
