#include "frame/allocation.h"

#include "frame/text.h"

namespace yarv {

void fail_allocation(const Routine& routine) {
#ifdef YARV_UNWIND_CHECK
  note_caught_refusal(routine.name());
#endif
  qvaerr(iostat::allocation_failed, routine.status());
  routine.fail_as_reported();
}

void refuse_allocation(const Routine& routine) {
  last_refused_allocation = 0;
  fail_allocation(routine);
}

bool allocate_group(const Routine& routine, const ArrayGroup& group, std::int64_t length) {
  // A member refused without a request for memory (one allocated already, or one beyond a limit of its
  // allocator) leaves the record of refused memory untouched: it is cleared first, so that the report names
  // no memory refused rather than that of an earlier refusal.
  last_refused_allocation = 0;
  for (const GroupMember& member : group) {
    if (member.size() >= 0 || !member.allocate(length)) {
      fail_allocation(routine);
      return false;
    }
  }
  return true;
}

bool allocate_group(const Routine& routine, const ArrayGroup& group, int length, int& length_variable) {
  length_variable = length;
  return allocate_group(routine, group, length);
}

bool free_group(const Routine& routine, const ArrayGroup& group) {
  for (const GroupMember& member : group) {
    if (member.size() < 0) {
      qvderr(1, routine.status());
      routine.fail_as_reported();
      return false;
    }
    member.release();
  }
  return true;
}

bool free_group_if_allocated(const Routine& routine, const ArrayGroup& group) {
  return group.front().size() < 0 || free_group(routine, group);
}

bool steer_group(const Routine& routine, std::string_view action, const ArrayGroup& group, int length,
                 int& length_variable) {
  if (same_text(action, "d")) {
    if (!free_group(routine, group)) return false;
  } else if (!same_text(action, "p")) {
    routine.internal_error("E-Unexpected ACTION");
    return false;
  }
  return allocate_group(routine, group, length, length_variable);
}

bool steer_pool(const Routine& routine, std::string_view action, const GroupMember& pool, int length,
                int& length_variable) {
  if (!same_text(action, "?")) return steer_group(routine, action, {pool}, length, length_variable);
  if (pool.size() >= std::max(length, 0)) return false;
  pool.release();
  return allocate_group(routine, {pool}, length, length_variable);
}

void discard_group(const ArrayGroup& group) {
  for (const GroupMember& member : group) member.release();
}

}  // namespace yarv
