// Allocation and growth of the set-expression arrays and stacks.
#include <cstdint>
#include <limits>

#include "exprs/set_expressions.h"

namespace yarv::zgbas1 {
namespace {

ArrayGroup set_stack() { return {setexpstartstack, setexpsizestack, setexpstposstack, setexpendposstack}; }
ArrayGroup operator_stack() { return {setexpopstack, setexpopposstack}; }

template <class T>
void allocate_array(const Routine& routine, Array<T>& array, int capacity, int& capacity_variable) {
  capacity_variable = capacity;
  // An array whose byte count needs more than 32 bits is refused as memory running short. Two descriptions
  // of this limit disagree: a signed 32-bit byte count would refuse more than 536870911 integers, while the
  // counts stated for it are 1073741823 integers and 357913941 names, the limit of an unsigned count. We keep
  // the stated counts, the larger limit, so that no array that was accepted is now refused.
  if (capacity > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max() / sizeof(T))) {
    return refuse_allocation(routine);
  }
  // The list of the group's arrays takes memory: a lack of it is this allocator's own allocation failure.
  with_work_arrays(routine, [&] { allocate_group(routine, {array}, capacity); });
}

template <class First, class... Others>
void regrow(const Routine& routine, std::string_view when_missing, int capacity, int& capacity_variable,
            First& first, Others&... others) {
  if (!first.allocated()) return routine.internal_error(when_missing);
  if (capacity <= capacity_variable) return routine.internal_error("E-Expect to be increasing size");
  // Each array is made at its new length before its old one is given back, so a failed allocation leaves it as
  // it was, contents and all, rather than unallocated under a capacity that still names its old length. The
  // capacity changes only when every array of the group has the new length.
  Status& status = routine.status();
  first.resize(capacity, status);
  ((status.failed() ? void() : others.resize(capacity, status)), ...);
  if (status.failed()) return routine.fail_as_reported();
  capacity_variable = capacity;
}

constexpr std::string_view kStackMissing = "E-Expect already allocated";

}  // namespace

void zgasetexparray(int capacity, Status& status) {
  allocate_array(Routine("ZGASetExpArray", status), setexparray, capacity, dimsetexparray);
}

void zgantermssetexp(int capacity, Status& status) {
  allocate_array(Routine("ZGANTermsSetExp", status), ntermssetexp, capacity, dimntermssetexp);
}

void zganumsetsingleton(int capacity, Status& status) {
  allocate_array(Routine("ZGANumSetSingleton", status), numsetsingleton, capacity, dimnumsetsingleton);
}

void zgasetsingletonarray(int capacity, Status& status) {
  allocate_array(Routine("ZGASetSingletonArray", status), setsingletonarray, capacity, dimsetsingletonarray);
}

void zgantermnsing(int capacity, Status& status) {
  zgantermssetexp(capacity, status);
  if (!status.failed()) zganumsetsingleton(capacity, status);
  Routine("ZGANTermNSing", status).trace();
}

void zgasetexpstack(bool small, Status& status) {
  const Routine routine("ZGASetExpStack", status);
  dimsetexpstack = small ? 2 : 100;
  dimsetexpeltstack = small ? 2 : 20000;
  dimsetexpopstack = small ? 2 : 100;
  // The lists of the stacks' arrays take memory: a lack of it is this allocator's own allocation failure.
  with_work_arrays(routine, [&] {
    if (!allocate_group(routine, set_stack(), dimsetexpstack)) return;
    if (!allocate_group(routine, {setexpeltstack}, dimsetexpeltstack)) return;
    allocate_group(routine, operator_stack(), dimsetexpopstack);
  });
}

void zgrasetexparray(int capacity, Status& status) {
  regrow(Routine("ZGRASetExpArray", status), "E-Expect SetExpArray to be allocated", capacity, dimsetexparray,
         setexparray);
}

void zgrantermssetexp(int capacity, Status& status) {
  regrow(Routine("ZGRANTermsSetExp", status), "E-Expect NTermsSetExp to be allocated", capacity,
         dimntermssetexp, ntermssetexp);
}

void zgranumsetsingleton(int capacity, Status& status) {
  // Unlike the other regrowths this one refuses no size: a size not above the capacity leaves the array as
  // it is. At the same size a regrowth would change nothing; a smaller one would have to drop entries still
  // in use, or copy them past the end of the new array, and no caller asks for one (each only enlarges).
  if (numsetsingleton.allocated() && capacity <= dimnumsetsingleton) return;
  regrow(Routine("ZGRANumSetSingleton", status), "E-Expect NumSetSingleton to be allocated", capacity,
         dimnumsetsingleton, numsetsingleton);
}

void zgrasetsingletonarray(int capacity, Status& status) {
  // Refuses no size either, as for the counts of one-element sets above.
  if (setsingletonarray.allocated() && capacity <= dimsetsingletonarray) return;
  regrow(Routine("ZGRASetSingletonArray", status), "E-Expect SetSingletonArray to be allocated", capacity,
         dimsetsingletonarray, setsingletonarray);
}

void zgrantermnsing(int capacity, Status& status) {
  zgrantermssetexp(capacity, status);
  if (!status.failed()) zgranumsetsingleton(capacity, status);
  Routine("ZGRANTermNSing", status).trace();
}

void zgrasetexpopstack(int capacity, Status& status) {
  regrow(Routine("ZGRASetExpOpStack", status), kStackMissing, capacity, dimsetexpopstack, setexpopstack,
         setexpopposstack);
}

void zgrasetexpeltstack(int capacity, Status& status) {
  regrow(Routine("ZGRASetExpEltStack", status), kStackMissing, capacity, dimsetexpeltstack, setexpeltstack);
}

void zgrasetexpstack(int capacity, Status& status) {
  // The start positions come first because whether the stack is allocated is tested on them. The order of the
  // others shows nowhere: each array keeps its contents when it cannot be regrown, and the capacity changes only
  // when all four have been.
  regrow(Routine("ZGRASetExpStack", status), kStackMissing, capacity, dimsetexpstack, setexpstartstack,
         setexpsizestack, setexpstposstack, setexpendposstack);
}

void reset_set_expressions() {
  reset_items(dimntermssetexp, ntermssetexp, dimsetexparray, setexparray);
  reset_items(dimnumsetsingleton, numsetsingleton, dimsetsingletonarray, setsingletonarray);
  reset_items(topsetexpstack, dimsetexpstack, topsetexpeltstack, dimsetexpeltstack, setexpeltstack);
  reset_items(topsetexpopstack, dimsetexpopstack);
  discard_group(set_stack());
  discard_group(operator_stack());
}

}  // namespace yarv::zgbas1
