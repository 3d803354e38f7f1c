#include "modeldesc/mapping_table.h"

#include <algorithm>

namespace yarv::zbzgcom1 {
namespace {

// The routines here run the helpers of the convention through with_work_arrays: the list of arrays that they
// take is a little memory of its own, and without it the routine fails as it would without the arrays, with
// its report and its trace, not by an exception out of it.
ArrayGroup columns() {
  return {mfdomain, mfcodomain, mfneededforzgordq, mfneededhere, mfpostsim, mfvalueschecked};
}

// "d" keeps the first mmnmf entries: all six are copied aside before anything is freed, so that a failure of
// a copy leaves the table and mmnmf as they were.
void grow_columns(const Routine& routine, int capacity) {
  const int kept_count = std::max(mmnmf, 0);
  Array<int> domains, codomains;
  Array<char> needed_for, needed_here, postsim, checked;
  const auto keep = [&](const auto& column, auto& kept) {
    if (!column.allocated()) return true;  // freeing it reports that
    // A column holds fewer than mmnmf entries only after a failed allocation, which leaves its request in
    // mmnmf: no more is copied than the column holds.
    return keep_values(routine, column, std::min<std::int64_t>(kept_count, column.size()), kept);
  };
  if (!keep(mfdomain, domains) || !keep(mfcodomain, codomains) || !keep(mfneededforzgordq, needed_for) ||
      !keep(mfneededhere, needed_here) || !keep(mfpostsim, postsim) || !keep(mfvalueschecked, checked))
    return;
  if (!with_array_list(routine, [&] {
        return free_group(routine, columns()) && allocate_group(routine, columns(), capacity, mmnmf);
      }))
    return;
  std::ranges::copy(domains, mfdomain.begin());
  std::ranges::copy(codomains, mfcodomain.begin());
  std::ranges::copy(needed_for, mfneededforzgordq.begin());
  std::ranges::copy(needed_here, mfneededhere.begin());
  std::ranges::copy(postsim, mfpostsim.begin());
  std::ranges::copy(checked, mfvalueschecked.begin());
}

}  // namespace

int findmfnumber(int domain, int codomain, char needed_for) {
  for (int mapping = 1; mapping <= nummf; ++mapping) {
    if (mfdomain(mapping) == domain && mfcodomain(mapping) == codomain &&
        mfneededforzgordq(mapping) == needed_for) {
      return mapping;
    }
  }
  return 0;
}

void zbalmf(std::string_view action, int capacity, Status& status) {
  const Routine routine("ZBALMF", status);
  if (!same_text(action, "p") && capacity <= mmnmf) return;
  if (same_text(action, "d")) return grow_columns(routine, capacity);
  with_work_arrays(routine, [&] {
    steer_group(routine, same_text(action, "dnc") ? "d" : action, columns(), capacity, mmnmf);
  });
}

void zgallmf(std::string_view action, int capacity, Status& status) {
  const Routine routine("ZGALLMF", status);
  zbalmf(action, std::max(capacity, 1), status);
  if (routine.failed()) return;
  if (with_array_list(routine, [&] { return steer_group(routine, action, {mfskippos}, mmnmf, mmnmf); }))
    mfskippos.fill(-1);
}

void zgallmfval(std::string_view action, int length, Status& status) {
  const Routine routine("ZGALLMFVAL", status);
  Array<int> kept;
  if (same_text(action, "d") && mfvaluesarray.allocated() &&
      !keep_values(routine, mfvaluesarray, topmfvaluesarray, kept))
    return;
  if (!with_array_list(routine, [&] {
        return steer_group(routine, action, {mfvaluesarray}, std::max(length, 1), dimmfvaluesarray);
      }))
    return;
  mfvaluesarray.fill(-1);
  if (same_text(action, "p")) topmfvaluesarray = 0;
  std::ranges::copy(kept, mfvaluesarray.begin());
}

void reset_mapping_table() {
  discard_group(columns());
  reset_items(nummf, mmnmf, mfskippos, topmfvaluesarray, dimmfvaluesarray, mfvaluesarray);
  reset_items(haveconvertediinstosums, mfalldonefstpas);
}

}  // namespace yarv::zbzgcom1
