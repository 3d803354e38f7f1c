#include "textio/actions/slices.h"

namespace yarv {
namespace {

std::string_view fault_in(char action, const ArrayBlock& block) {
  if (!block.fits()) return "E-BS,N,BD problem";
  for (std::size_t d = 0; d < 7; ++d) {
    if (block.starts[d] > 1 && block.counts[d] > 1) return "E-BS,N problem";
  }
  return action == 'f' || action == 't' ? "" : "E-ACT problem";
}

template <class T>
void move_slice(char action, std::span<T> vector, std::string_view capacity_name, std::span<T> array,
                const ArrayBlock& block, const SubsetMaps& maps, const Routine& routine) {
  if (const std::int64_t count = value_count(block.counts); count > std::ssize(vector)) {
    if (action != 'f' || capacity_name == "?") return routine.internal_error("E-DSVECT problem");
    incpar(count, std::ssize(vector), capacity_name, routine.status());
    return routine.trace();
  }
  if (const std::string_view fault = fault_in(action, block); !fault.empty()) return routine.internal_error(fault);

  // A negative size, which only a caller's fault gives, leaves no positions to move: it is refused below as a
  // block outside the array, rather than moving nothing and returning as if the slice had been moved.
  // Unlike a header's block, a slice is mapped first and moved to its start afterwards.
  Dimensions7 shifts = block.starts;
  for (int& shift : shifts) --shift;
  auto cursor = checked_cursor({block.dims, kOnes7, block.counts}, array.size(), maps, routine, shifts);
  if (!cursor) return;
  const std::span<T> packed = vector.first(static_cast<std::size_t>(cursor->size()));
  if (action == 'f') {
    cursor->template gather<T>(array, packed);
  } else {
    cursor->template scatter<T>(packed, array);
  }
}

}  // namespace

void zgtrss(char action, std::span<float> vector, std::string_view capacity_name, std::span<float> array,
            const ArrayBlock& block, const SubsetMaps& maps, Status& status) {
  move_slice(action, vector, capacity_name, array, block, maps, Routine("ZGTRSS", status));
}

void zgtiss(char action, std::span<int> vector, std::string_view capacity_name, std::span<int> array,
            const ArrayBlock& block, const SubsetMaps& maps, Status& status) {
  move_slice(action, vector, capacity_name, array, block, maps, Routine("ZGTISS", status));
}

}  // namespace yarv
