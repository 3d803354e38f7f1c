#include "closure/internal/header_writes.h"

#include <algorithm>

#include "files/files.h"

namespace yarv::closure_internal {
namespace {

bool write_header_record(int unit, std::string_view header, const Routine& routine) {
  if (header.empty()) return true;
  OutputRecord record;
  record.text(header, 4);
  return record.write(unit, routine);
}

}  // namespace

bool known_write_type(std::string_view write_type, const Routine& routine) {
  if (write_type == "ha" || write_type == "4b") return true;
  routine.internal_error({"E-Unexpected WriteType:", write_type});
  return false;
}

void write_integers(int unit, std::string_view write_type, std::string_view ha_header,
                    std::string_view b4_header, std::span<const int> values, std::string_view long_name,
                    const Routine& routine) {
  write_first_integers(unit, write_type, ha_header, b4_header, values, static_cast<int>(values.size()), long_name,
                       routine);
}

void write_first_integers(int unit, std::string_view write_type, std::string_view ha_header,
                          std::string_view b4_header, std::span<const int> values, int count,
                          std::string_view long_name, const Routine& routine) {
  Status& status = routine.status();
  if (write_type == "ha") {
    putiv(unit, ha_header, values, 1, {count, 1}, long_name, status);
    return;
  }
  if (!write_header_record(unit, b4_header, routine)) return;
  // No limit to fetch first: wr1i1b and wr1c1b split the data by the run's fixed limits of integers and of
  // characters in one record (machine::mmrli, machine::mmrlch), which no lookup can fail to give.
  wr1i1b(unit, values, 1, count, status);
}

void write_strings(int unit, std::string_view write_type, std::string_view ha_header,
                   std::string_view b4_header, std::span<const std::string> texts, int length,
                   std::string_view long_name, const Routine& routine) {
  Status& status = routine.status();
  // Both write types write the texts from a copy at their fixed length. It is made here, so that a lack of
  // memory for it is the writer's own allocation failure, with its trace, and not a stop of the run from
  // within the copy; in "ha" nothing of the header has been written then.
  TextArray array;
  if (write_type == "ha") {
    if (!array.try_assign(texts, std::max(length, 1))) return fail_allocation(routine);
    putcv(unit, ha_header, array, 1, static_cast<int>(texts.size()), length, long_name, status);
    return;
  }
  if (!write_header_record(unit, b4_header, routine)) return;
  if (!array.try_assign(texts, length)) return fail_allocation(routine);
  // Split by the fixed limit of characters in one record, as the integers above are by theirs.
  wr1c1b(unit, array, 1, static_cast<int>(texts.size()), status);
}

}  // namespace yarv::closure_internal
