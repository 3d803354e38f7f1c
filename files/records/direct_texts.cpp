#include "files/records/direct_texts.h"

#include "files/records/record.h"

namespace yarv {

void zbgtrc(int unit, int record_number, std::span<char> text, Status& status) {
  const int status_value = read_direct(unit, record_number, text);
  if (status_value == iostat::ok) return;
  const Routine routine("ZBGTRC", status);
  // A buffer that had no memory for the record is a lack of memory, not a failed read of the file.
  if (status_value == iostat::allocation_failed) return fail_allocation(routine);
  // The line that names the record is made on the heap: without memory for it the read fails as a lack of
  // memory, this routine's own, with its trace line.
  with_work_arrays(routine, [&] {
    routine.say(R"(\n [Attempting to read record number %i of direct %t.])", record_number, "access file");
  });
  if (routine.failed()) return;
  qvrerr(unit, status_value, status);
  routine.fail_as_reported();
}

void zbptrc(int unit, int record_number, std::string_view text, Status& status) {
  const int status_value = write_direct(unit, record_number, text);
  if (status_value == iostat::ok) return;
  const Routine routine("ZBPTRC", status);
  // A record that had no memory to be padded or buffered in is a lack of memory, not a write error that asks
  // whether the disk is full.
  if (status_value == iostat::allocation_failed) return fail_allocation(routine);
  with_work_arrays(routine, [&] {
    routine.say(R"(\n [Attempting to write record number %i of direct %t.])", record_number, "access file");
  });
  if (routine.failed()) return;
  qvwerr(unit, status_value, status);
  routine.fail_as_reported();
}

}  // namespace yarv
