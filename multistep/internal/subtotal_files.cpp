/*
 * Writes and reads an entry in two steps, the key record and then dqinc5::tbcol values, so
 * `with_subinterval` on reading must match whether a subinterval was given on writing.
 */
#include "multistep/internal/subtotal_files.h"

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv::multistep {

void write_entry(int unit, int number, std::optional<int> subinterval, std::span<const float> values,
                 const Routine& routine) {
  OutputRecord key = OutputRecord::tagged().integer(number);
  if (subinterval) key.integer(*subinterval);
  if (!key.write(unit, routine)) return;
  wr1r1b(unit, values, 1, dqinc5::tbcol, routine.status());
  routine.trace();
}

EntryKey read_entry_key(int unit, bool with_subinterval, const Routine& routine) {
  InputRecord record(unit);
  record.text(4);
  EntryKey key;
  key.number = record.integer();
  if (with_subinterval) key.subinterval = record.integer();
  // A failed read returns number 0, which is also the total's number, so callers must test the
  // routine, not the key.
  if (record.failed(routine)) return {};
  return key;
}

void read_entry_values(int unit, std::span<float> values, std::string_view count_failure,
                       const Routine& routine) {
  const int count = r1r1bd(unit, "MBNCOL", values, 1, routine.status());
  // A failed read keeps its own report instead of also becoming a count mismatch.
  if (routine.failed()) return;
  if (count != dqinc5::tbcol) return routine.internal_error(count_failure);
}

}  // namespace yarv::multistep
