#include "exprs/expression_stacks.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>

#include "exprs/internal/array_resize.h"

namespace yarv {
namespace {

struct Allocated {
  bool operators = false, operator_words = false, values = false, value_words = false, modes = false,
       indexes = false, functions = false, rewriter_functions = false;
};
Allocated allocated;

// An array of a group is refused, as when memory runs short, when its size in bytes does not fit in a signed
// 32-bit integer.
template <class... Arrays>
bool try_resize(int size, Arrays&... arrays) {
  constexpr std::int64_t kLargestBytes = std::numeric_limits<std::int32_t>::max();
  const bool too_large =
      ((static_cast<std::int64_t>(size) * static_cast<std::int64_t>(
                                             sizeof(typename std::decay_t<decltype(arrays.elements())>::value_type)) >
        kLargestBytes) ||
       ...);
  return !too_large && exprs_internal::try_resize(size, arrays...);
}

template <class Array>
void release_one(Array& array) {
  std::decay_t<decltype(array.elements())>().swap(array.elements());
}
template <class... Arrays>
void release(Arrays&... arrays) {
  (release_one(arrays), ...);
}

template <class Copy, class Array>
void copy_back(const Copy& copy, Array& array) {
  std::copy_n(copy.begin(), std::min(copy.size(), array.elements().size()), array.elements().begin());
}

// The one form of all the allocation routines: 'p' allocates an unallocated group, 'd' regrows an allocated
// one keeping its contents (retrying at the fallback size, read after the capacity has taken the new size).
template <class... Arrays>
void allocate_group(std::string_view name, std::string_view action, int new_size, const int& fallback,
                    int& capacity, bool& is_allocated, Status& status, Arrays&... arrays) {
  const Routine routine(name, status);
  // Memory refused for anything else than the arrays and the copies, which are asked for without a throw, is
  // still this routine's lack of memory, with its trace line once (qvaerr's report itself stops at a line
  // that finds no memory, and lets nothing out).
  with_work_arrays(routine, [&] {
    if (same_text(action, "p")) {
      capacity = new_size;
      // A group whose arrays could not all be had counts as unallocated, though those had before the failure
      // keep their length, so a later 'p' would allocate it afresh rather than be refused for them. None
      // comes: the mode group, which the condensed display allocates when it finds it unallocated, has one
      // array, and the search for a failing operation allocates the other groups at its one start in a run.
      if (is_allocated || !try_resize(new_size, arrays...)) {
        qvaerr(iostat::allocation_failed, status);
        return routine.fail_as_reported();
      }
      is_allocated = true;
    } else if (same_text(action, "d")) {
      if (!is_allocated) {
        qvderr(1, status);
        return routine.fail_as_reported();
      }
      // The old elements go to scratch copies, the arrays are released and allocated anew, and the copies
      // come back: without room for the copies the group stays as it was, with its capacity.
      using Saved = std::tuple<std::decay_t<decltype(arrays.elements())>...>;
      std::optional<Saved> saved;
      try {
        saved.emplace(arrays.elements()...);
      } catch (const std::bad_alloc&) {
        qvaerr(iostat::allocation_failed, status);
        return routine.fail_as_reported();
      }
      release(arrays...);
      capacity = new_size;
      if (!try_resize(new_size, arrays...)) {
        release(arrays...);
        capacity = fallback;
        if (!try_resize(capacity, arrays...)) {
          release(arrays...);
          is_allocated = false;
          qvaerr(iostat::allocation_failed, status);
          return routine.fail_as_reported();
        }
      }
      // Every caller asks for no less than it has; one that did would keep only what the new arrays hold.
      std::apply([&](const auto&... copies) { (copy_back(copies, arrays), ...); }, *saved);
    } else {
      routine.internal_error("E-Unexpected ACTION");
    }
  });
}

void reset() {
  using namespace zbstack;
  allocated = {};
  mmopsk = tpopsk = mmoesk = tpoesk = mmvtsk = tpvtsk = mmvesk = tpvesk = mmmosk = tpmosk = mminsk = 0;
  opsk = {}, oelsk = {}, oesk = {}, vtsk = {}, velsk = {}, ecsk = {}, vesk = {}, mosk = {}, stnisk = {},
  innisk = {};
  divisionecskchar = 's';
  zbdqim::mmfsk = zbdqim::tpfsk = zbdqim::mmfskzbrwof = zbdqim::tpfskzbrwof = 0;
  zbdqim::fnsk = {}, zbdqim::fnskzbrwof = {}, zbdqim::fnnaskzbrwof = {}, zbdqim::fnvtskzbrwof = {};
  zbrw = {};
}
const StateReset state_reset{reset};

}  // namespace

namespace zbstack {

void zbaopk(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAOPK", action, new_size, fallback, mmopsk, allocated.operators, status, opsk, oelsk);
}
void zbaoek(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAOEK", action, new_size, fallback, mmoesk, allocated.operator_words, status, oesk);
}
void zbavtk(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAVTK", action, new_size, fallback, mmvtsk, allocated.values, status, vtsk, velsk, ecsk);
}
void zbavek(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAVEK", action, new_size, fallback, mmvesk, allocated.value_words, status, vesk);
}
void zbamok(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAMOK", action, new_size, fallback, mmmosk, allocated.modes, status, mosk);
}
void zbaink(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAINK", action, new_size, fallback, mminsk, allocated.indexes, status, stnisk, innisk);
}
bool allocated_mosk() { return allocated.modes; }

}  // namespace zbstack

namespace zbdqim {

void zbafsk(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAFSK", action, new_size, fallback, mmfsk, allocated.functions, status, fnsk);
}
void zbafskzbrwof(std::string_view action, int new_size, const int& fallback, Status& status) {
  allocate_group("ZBAFSKZBRWOF", action, new_size, fallback, mmfskzbrwof, allocated.rewriter_functions, status,
                 fnskzbrwof, fnnaskzbrwof, fnvtskzbrwof);
}
bool allocated_fnskzbrwof() { return allocated.rewriter_functions; }

}  // namespace zbdqim
}  // namespace yarv
