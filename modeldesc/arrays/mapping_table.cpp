#include "modeldesc/mapping_table.h"

#include <algorithm>

namespace yarv::zbzgcom1 {
namespace {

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
  // One list of the columns serves the freeing and the allocation, so that none is freed without it.
  const ArrayGroup group = columns();
  if (!free_group(routine, group) || !allocate_group(routine, group, capacity, mmnmf)) return;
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

// The list of a group's arrays that the allocators hand to the helpers of the convention is a little memory
// of its own: without it an allocator fails with its report and its trace, as it does without memory for the
// arrays, but before it has freed an array of the group or set the group's length; not by an exception out
// of it.
void zbalmf(std::string_view action, int capacity, Status& status) {
  const Routine routine("ZBALMF", status);
  if (!same_text(action, "p") && capacity <= mmnmf) return;
  with_work_arrays(routine, [&] {
    if (same_text(action, "d")) return grow_columns(routine, capacity);
    steer_group(routine, same_text(action, "dnc") ? "d" : action, columns(), capacity, mmnmf);
  });
}

void zgallmf(std::string_view action, int capacity, Status& status) {
  const Routine routine("ZGALLMF", status);
  // The list of the arrays handed to steer_group is a little memory of its own, as in zbalmf, so it is made
  // inside the guard: a lack of memory for it is this allocator's own failure.
  with_work_arrays(routine, [&] {
    zbalmf(action, std::max(capacity, 1), status);
    if (routine.failed()) return;
    if (steer_group(routine, action, {mfskippos}, mmnmf, mmnmf)) mfskippos.fill(-1);
  });
}

void zgallmfval(std::string_view action, int length, Status& status) {
  const Routine routine("ZGALLMFVAL", status);
  Array<int> kept;
  // The report of a copy that cannot be had is made on the heap too, so the copy is taken inside the guard.
  with_work_arrays(routine, [&] {
    if (same_text(action, "d") && mfvaluesarray.allocated() &&
        !keep_values(routine, mfvaluesarray, topmfvaluesarray, kept))
      return;
    if (!steer_group(routine, action, {mfvaluesarray}, std::max(length, 1), dimmfvaluesarray)) return;
    mfvaluesarray.fill(-1);
    if (same_text(action, "p")) topmfvaluesarray = 0;
    std::ranges::copy(kept, mfvaluesarray.begin());
  });
}

void reset_mapping_table() {
  discard_group(columns());
  reset_items(nummf, mmnmf, mfskippos, topmfvaluesarray, dimmfvaluesarray, mfvaluesarray);
  reset_items(haveconvertediinstosums, mfalldonefstpas);
}

}  // namespace yarv::zbzgcom1
