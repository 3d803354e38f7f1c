#include "files/records/direct_texts.h"

#include "files/records/record.h"

namespace yarv {

void zbgtrc(int unit, int record_number, std::span<char> text, Status& status) {
  const int status_value = read_direct(unit, record_number, text);
  if (status_value == iostat::ok) return;
  const Routine routine("ZBGTRC", status);
  routine.say(R"(\n [Attempting to read record number %i of direct %t.])", record_number, "access file");
  qvrerr(unit, status_value, status);
  routine.fail_as_reported();
}

void zbptrc(int unit, int record_number, std::string_view text, Status& status) {
  const int status_value = write_direct(unit, record_number, text);
  if (status_value == iostat::ok) return;
  const Routine routine("ZBPTRC", status);
  routine.say(R"(\n [Attempting to write record number %i of direct %t.])", record_number, "access file");
  qvwerr(unit, status_value, status);
  routine.fail_as_reported();
}

}  // namespace yarv
