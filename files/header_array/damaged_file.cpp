/*
 * Reports a damaged input file on the terminal before failing; the text from at_header can serve
 * as one of the location lines.
 */
#include "files/header_array/damaged_file.h"

namespace yarv {

void refuse_damaged_file(const Routine& routine, int unit, std::string_view kind,
                         std::initializer_list<std::string> where, std::string_view reason) {
  const std::string file = file_name_of(unit);
  if (kind.empty()) {
    routine.say(R"(\n \%\% The file '%t' is damaged.)", file);
  } else {
    routine.say(R"(\n \%\% The %t file '%t' is damaged.)", kind, file);
  }
  for (const std::string& line : where) routine.say("   %t", line);
  // A message that could not be written has already set its own error, which the reason would
  // hide.
  if (routine.failed()) return;
  routine.fail(reason);
}

std::string at_header(int unit, std::string_view header) {
  const Connection* file = connection(unit);
  const std::string shown = printable(header);
  // Without a connection there is no position to give, so the header stands alone.
  if (file == nullptr) return concat("At header '", shown, "'.");
  return concat("At header '", shown, "', before byte ", std::to_string(file->position()), ".");
}

}  // namespace yarv
