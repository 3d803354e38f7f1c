#include "modeldesc/model_memory.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "frame/common/zgincf.h"

namespace yarv {
namespace {

// Truncated toward zero. The value comes from the Command file and need not fit an integer: one beyond the
// integers gives the nearest of them, where a plain conversion would be undefined.
int initial_integer() {
  return static_cast<int>(std::clamp<double>(zgincf.value, machine::min_int, machine::max_int));
}

// Every allocator here runs the helpers of the convention through with_work_arrays: the list of a group's
// arrays that they take is a little memory of its own, and without it the allocator fails as it would without
// the arrays, with its report and its trace, not by an exception out of it.
template <class T>
void steer_coefficient_pool(const Routine& routine, std::string_view action, Array<T>& pool, int length,
                            int& length_variable, T initial) {
  with_work_arrays(routine, [&] {
    if (steer_pool(routine, action, pool, length, length_variable) && zgincf.initialise) pool.fill(initial);
  });
}

ArrayGroup complementarity_table(std::int64_t rows) {
  using namespace dqcomp;
  return {{cpint, {kIntegers, rows}}, cpchar, cpeactol, cpbactol};
}

struct Growth {
  std::int64_t needed;
  int current;
  std::string_view name;
};

template <class T>
void grow(const Routine& routine, const Growth& growth, Array<T>& memory, int size_variable,
          void (*allocator)(std::string_view, int, Status&)) {
  if (growth.current != size_variable)
    return routine.internal_error({"E-curval/", trimmed(growth.name), " problem"});
  // Callers add positions in 64 bits, so a need beyond the integers reaches here instead of wrapping round; no
  // memory indexed by an integer can hold it, and it is refused as memory that cannot be had, with nothing changed.
  if (growth.needed > machine::max_int) return refuse_allocation(routine);
  // Half as much again is worked out in 64 bits, so that a size above a third of the integers cannot overflow.
  const std::int64_t ample = std::min<std::int64_t>(std::int64_t{growth.current} * 3 / 2, machine::max_int);
  // The entries are kept by moving the memory aside rather than copying them into a buffer of their own: the
  // same two blocks are held at once, and no separate buffer can fail to be had. The emptied memory is then
  // allocated anew ("p"), which is what freeing and allocating it again ("d") comes to; a memory that was never
  // allocated is still asked with "d", which its allocator refuses.
  const Array<T> old = std::exchange(memory, {});
  allocator(old.allocated() ? "p" : "d", static_cast<int>(std::max(growth.needed, ample)), routine.status());
  if (routine.failed()) return;
  std::ranges::copy(old, memory.begin());
}

}  // namespace

void dqinc3::allel(std::string_view action, int length, Status& status) {
  const Routine routine("ALLEL", status);
  with_work_arrays(routine, [&] {
    // The names of all sets are held to the limit of the program's other lists of names, whose bytes stay
    // within a 32-bit count: more are memory that cannot be had, refused once the action and the length have
    // been taken.
    GroupMember names(stel);
    names.allocate = [allocate = names.allocate](std::int64_t names_wanted) {
      return names_wanted <= kMaxNames && allocate(names_wanted);
    };
    steer_group(routine, action, {names}, std::max(length, 1), mmel);
  });
}

void dqinc6::allssm(std::string_view action, int length, Status& status) {
  const Routine routine("ALLSSM", status);
  with_work_arrays(routine, [&] { steer_group(routine, action, {ssmp}, length, dssmp); });
}

void dqinc4::allrcm(std::string_view action, int length, Status& status) {
  steer_coefficient_pool(Routine("ALLRCM", status), action, rcmem, length, drcmem, zgincf.value);
}

void dqinc4::allicm(std::string_view action, int length, Status& status) {
  steer_coefficient_pool(Routine("ALLICM", status), action, icmem, length, dicmem, initial_integer());
}

void psimmod2::allrcmps(std::string_view action, int length, Status& status) {
  steer_coefficient_pool(Routine("ALLRCMPS", status), action, rcmemps, length, drcmemps, zgincf.value);
}

void psimmod2::allicmps(std::string_view action, int length, Status& status) {
  steer_coefficient_pool(Routine("ALLICMPS", status), action, icmemps, length, dicmemps, initial_integer());
}

void dqinc7::allucm(std::string_view action, int length, Status& status) {
  const Routine routine("ALLUCM", status);
  with_work_arrays(routine, [&] { steer_pool(routine, action, ucmem, length, ducmem); });
}

// Only the coefficient memory pools and the updated-coefficient memory may be kept when they are long enough ("?").
// This work vector, though sized like the real coefficient memory, takes only "p" and "d", as the other steered
// allocators do; nothing asks it for "?".
void dqinc8::allcow(std::string_view action, int length, Status& status) {
  const Routine routine("ALLCOW", status);
  with_work_arrays(routine, [&] { steer_group(routine, action, {rcow}, length, drcow); });
}

void dqcomp::zgalcp(std::string_view action, int capacity, Status& status) {
  const Routine routine("ZGALCP", status);
  with_work_arrays(routine,
                   [&] { steer_group(routine, action, complementarity_table(capacity), capacity, mmncp); });
}

void zgincp(std::int64_t needed, int current, std::string_view name, Status& status) {
  if (needed <= current) return;
  const Routine routine("ZGINCP", status);
  const Growth growth{needed, current, name};
  const auto is = [name](std::string_view memory) { return same_text(name, memory); };
  // The statuses and messages of the refusals below need memory: a lack of it is this routine's allocation
  // failure, reported with its trace. The allocators report their own.
  with_work_arrays(routine, [&] {
    if (is("MMEL")) return grow(routine, growth, dqinc3::stel, dqinc3::mmel, dqinc3::allel);
    if (is("DSSMP")) return grow(routine, growth, dqinc6::ssmp, dqinc6::dssmp, dqinc6::allssm);
    if (is("DRCMEM")) return grow(routine, growth, dqinc4::rcmem, dqinc4::drcmem, dqinc4::allrcm);
    if (is("DICMEM")) return grow(routine, growth, dqinc4::icmem, dqinc4::dicmem, dqinc4::allicm);
    if (is("DRCMEMPS"))
      return grow(routine, growth, psimmod2::rcmemps, psimmod2::drcmemps, psimmod2::allrcmps);
    if (is("DICMEMPS"))
      return grow(routine, growth, psimmod2::icmemps, psimmod2::dicmemps, psimmod2::allicmps);
    routine.internal_error({"E-Unexpected DNAME '", name, "'"});
  });
}

void reset_model_memory() {
  reset_items(dqinc3::mmel, dqinc3::stel, dqinc6::dssmp, dqinc6::ssmp, dqinc8::drcow, dqinc8::rcow);
  reset_items(dqinc4::drcmem, dqinc4::rcmem, dqinc4::dicmem, dqinc4::icmem);
  reset_items(psimmod2::tprcmps, psimmod2::drcmemps, psimmod2::rcmemps);
  reset_items(psimmod2::tpicmps, psimmod2::dicmemps, psimmod2::icmemps);
  reset_items(dqinc7::ducmem, dqinc7::ucmem, dqinc7::ducmemudx, dqinc7::ucmemextrap);
  reset_items(dqinc7::ucmemud5, dqinc7::ucmemud6, dqinc7::ucmemud7);
  reset_items(dqcomp::numcp, dqcomp::mmncp);
  discard_group(complementarity_table(0));
}

}  // namespace yarv
