#include "frame/array_utilities.h"

#include <algorithm>
#include <numeric>

#include "frame/allocation.h"
#include "frame/array.h"
#include "frame/checks.h"
#include "frame/routine.h"

namespace yarv {
namespace {

constexpr Dimensions7 all_ones = {1, 1, 1, 1, 1, 1, 1};

// Checks low(d) <= high(d) in each dimension, with the check codes of the hundred given.
template <class Low, class High>
void check_each_dimension(int hundred, Low low, High high, Status& status) {
  for (int d = 0; d < 7 && !status.failed(); ++d) {
    tstlei(low(d), high(d), concat("E 1 ", std::to_string(hundred + 10 * (d + 1))), status);
  }
}

template <class T>
void copy_block(const Routine& routine, const Dimensions7& extents, std::span<const T> source,
                std::span<T> destination, const Dimensions7& starts, const Dimensions7& counts) {
  Status& status = routine.status();
  // The report of a failed check and the internal-error notice are made on the heap: memory refused for them
  // is the copy's own allocation failure, with its trace line. The same holds for the checks of inttot and
  // gicfd and for the range error of iarfd.
  with_work_arrays(routine, [&] {
    check_each_dimension(
        100, [](int) { return 1; }, [&](int d) { return starts[d]; }, status);
    check_each_dimension(
        200, [](int) { return 0; }, [&](int d) { return counts[d]; }, status);
    check_each_dimension(
        300, [&](int d) { return std::int64_t{starts[d]} + counts[d] - 1; }, [&](int d) { return extents[d]; },
        status);
  });
  if (routine.failed()) return;
  if (std::find(counts.begin(), counts.end(), 0) != counts.end()) return;

  std::array<std::int64_t, 7> wide_extents;
  std::copy(extents.begin(), extents.end(), wide_extents.begin());
  // Spans that are shorter than their extents say would be read or written past their ends.
  const std::int64_t size = element_count(wide_extents);
  if (size < 0 || size > std::ssize(source) || size > std::ssize(destination)) {
    return routine.internal_error("E-Array smaller than its extents");
  }

  for (Dimensions7 index = starts;;) {
    std::int64_t offset = 0;
    for (int d = 6; d >= 0; --d) offset = offset * extents[d] + index[d] - 1;
    std::copy_n(source.begin() + offset, counts[0], destination.begin() + offset);
    int d = 1;
    for (; d < 7 && ++index[d] - starts[d] == counts[d]; ++d) index[d] = starts[d];
    if (d == 7) return;
  }
}

}  // namespace

void qveqai(const Dimensions7& extents, std::span<const int> source, std::span<int> destination,
            const Dimensions7& starts, const Dimensions7& counts, Status& status) {
  copy_block(Routine("QVEQAI", status), extents, source, destination, starts, counts);
}

void qveqar(const Dimensions7& extents, std::span<const float> source, std::span<float> destination,
            const Dimensions7& starts, const Dimensions7& counts, Status& status) {
  copy_block(Routine("QVEQAR", status), extents, source, destination, starts, counts);
}

void qveqi7(const Dimensions7& extents, std::span<const int> source, std::span<int> destination,
            Status& status) {
  qveqai(extents, source, destination, all_ones, extents, status);
  Routine("QVEQI7", status).trace();
}

void qveqr7(const Dimensions7& extents, std::span<const float> source, std::span<float> destination,
            Status& status) {
  qveqar(extents, source, destination, all_ones, extents, status);
  Routine("QVEQR7", status).trace();
}

std::int64_t inttot(int n, std::span<const int> values, Status& status) {
  const Routine routine("INTTOT", status);
  with_work_arrays(routine, [&] {
    tstlei(0, n, "E 1 110", status);
    // A count past the end of the vector would add what lies beyond it.
    if (!status.failed()) tstlei(n, std::ssize(values), "E 1 120", status);
  });
  if (routine.failed()) return 0;
  // Added in 64 bits, so that the sum of many counts is never wrapped into a wrong, perhaps negative, total.
  return std::accumulate(values.begin(), values.begin() + n, std::int64_t{0});
}

void vlset(int set_size, int subset_size, int value, std::span<const int> element_list, int& list_position,
           std::span<int> vector) {
  if (subset_size > set_size) return;
  for (int i = 1; i <= subset_size; ++i) {
    vector[(subset_size == set_size ? i : element_list[list_position++]) - 1] = value;
  }
}

void cntpos(int set_size, int subset_size, std::span<const int> element_list, int& list_position,
            std::span<int> positions) {
  if (subset_size > set_size) return;
  for (int& position : positions.first(set_size)) position = 0;
  for (int i = 1; i <= subset_size; ++i) {
    positions[(subset_size == set_size ? i : element_list[list_position++]) - 1] = i;
  }
}

int iarfd(int value, std::span<const int> values, int start, int count, Status& status) {
  if (std::int64_t{start} + count - 1 > std::ssize(values)) {
    // The trace name of this routine is given both as "IARFD " and as "IARFD". We pass it with the blank, as
    // the table of trace names has it: the trace line shows the name as passed, and readers of the trace
    // look for that one form.
    const Routine routine("IARFD ", status);
    with_work_arrays(routine, [&] { routine.internal_error("E-END too large"); });
    return 0;
  }
  for (int position = start; position - start < count; ++position) {
    if (values[position - 1] == value) return position;
  }
  return 0;
}

bool gicfd_length_fits(int length, Status& status) {
  if (length <= kGicfdWorkingLength) return true;
  const Routine routine("GICFD", status);
  // The message and the parameter report are made on the heap: memory refused for either is the search's own
  // allocation failure, with its trace line, rather than an exception past it.
  with_work_arrays(routine, [&] {
    routine.say(R"(\n Must increase parameter MMLEN \xdeclared locally in subroutine '%t'.)", "GICFD");
    if (routine.failed()) return;
    incpar(length, kGicfdWorkingLength, "MMLEN", status);
    routine.trace();
  });
  return false;
}

bool gicfd_matches(std::string_view name, std::string_view entry) {
  const std::size_t length = name.size();
  if (length > entry.size() || !is_blank(entry.substr(length))) return false;
  if (length == 0) return true;
  return entry[length - 1] != ' ' && iccheq(name, entry.substr(0, length));
}

bool search_range_fits(int start, int count, std::int64_t size, Status& status) {
  const Routine routine("GICFD", status);
  with_work_arrays(routine, [&] {
    tstlei(1, start, "E 1 110", status);
    if (!status.failed()) tstlei(std::int64_t{start} + count - 1, size, "E 1 120", status);
  });
  return !routine.failed();
}

}  // namespace yarv
