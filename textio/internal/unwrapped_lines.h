// Lines that the formatter must not wrap, because their second half would no longer read back.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Writes the line, without trailing blanks, to the unit or (unit 0) the terminal. False after a failure,
// which is the routine's error.
inline bool write_unwrapped(int unit, std::string_view line, const Routine& routine) {
  if (routine.status().failed()) return false;
  if (unit == 0) {
    routine.say("%t", line);
    return !routine.failed();
  }
  const int status_value = write_line(unit, line.substr(0, static_cast<std::size_t>(zbsll(line))));
  if (status_value == iostat::ok) return true;
  qvwerr(unit, status_value, routine.status());
  routine.fail_as_reported();
  return false;
}

}  // namespace yarv
