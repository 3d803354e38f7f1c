/*
 * Puts integer, real and text vectors on a unit in one of two layouts: write type "4b" gives a
 * name record and then the data, and any other value takes the Header Array path. Each put does
 * nothing once the routine's status has failed, so a caller can make several in a row and test the
 * status after the last.
 */
#include "multistep/internal/solution_records.h"

#include <vector>

#include "files/files.h"

namespace yarv::multistep {

bool write_name_record(int unit, std::string_view header, const Routine& routine) {
  return OutputRecord().text(header, 4).write(unit, routine);
}

void put_solution_integers(int unit, std::string_view write_type, std::string_view header,
                           std::span<const int> values, std::string_view long_name, const Routine& routine) {
  Status& status = routine.status();
  if (status.failed()) return;  // nothing more is written once a header has failed
  const int count = static_cast<int>(values.size());
  if (write_type == "4b") {
    // The data are written only after the name record succeeded, so no run of values stands
    // without its name.
    if (write_name_record(unit, header, routine)) wr1i1b(unit, values, 1, count, status);
    return;
  }
  // An empty vector is passed as one zero while the dimensions stay 0 × 1, so the filler does not
  // count as a value.
  const std::vector<int> none{0};
  putiv(unit, header, values.empty() ? std::span<const int>(none) : values, 1, {count, 1}, long_name, status);
}

void put_solution_reals(int unit, std::string_view write_type, std::string_view header,
                        std::span<const float> values, std::string_view long_name, const Routine& routine) {
  Status& status = routine.status();
  if (status.failed()) return;
  const int count = static_cast<int>(values.size());
  if (write_type == "4b") {
    if (write_name_record(unit, header, routine)) wr1r1b(unit, values, 1, count, status);
    return;
  }
  const std::vector<float> none{0.0f};
  putrv(unit, header, values.empty() ? std::span<const float>(none) : values, 1, {count, 1}, long_name, status);
}

void put_solution_strings(int unit, std::string_view write_type, std::string_view header,
                          std::span<const std::string> values, int length, std::string_view long_name,
                          const Routine& routine) {
  Status& status = routine.status();
  if (status.failed()) return;
  if (write_type == "4b") {
    if (!write_name_record(unit, header, routine)) return;
    TextArray texts;
    // Lack of memory for this copy becomes the routine's own failure; the name record has been
    // written by then.
    if (!texts.try_assign(values, length)) return fail_allocation(routine);
    wr1c1b(unit, texts, 1, static_cast<int>(values.size()), status);
    return;
  }
  put_strings(unit, header, values, length, long_name, status);
}

}  // namespace yarv::multistep
