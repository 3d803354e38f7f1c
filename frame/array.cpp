#include "frame/array.h"

#include "frame/end_of_run.h"
#include "frame/routine.h"

namespace yarv {

void stop_on_bad_index(std::int64_t index, std::int64_t extent) {
  Status status;
  Routine("ARRAY", status)
      .internal_error(concat("E-Index ", std::to_string(index), " is outside 1 to ", std::to_string(extent)));
  qvstop(status);
}

void stop_on_failed_allocation() {
  Status status;
  qvaerr(iostat::allocation_failed, status);
  peretm("ARRAY", status);
  qvstop(status);
}

std::int64_t element_count(std::span<const std::int64_t> extents) {
  constexpr std::int64_t most_elements = std::int64_t{1} << 40;
  if (std::any_of(extents.begin(), extents.end(), [](std::int64_t extent) { return extent < 0; })) return -1;
  if (std::find(extents.begin(), extents.end(), 0) != extents.end()) return 0;
  std::int64_t count = 1;
  for (const std::int64_t extent : extents) {
    if (extent > most_elements / count) return -1;
    count *= extent;
  }
  return count;
}

}  // namespace yarv
