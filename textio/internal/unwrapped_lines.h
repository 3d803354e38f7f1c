// Lines that the formatter must not wrap, because their second half would no longer read back.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Writes the line, without trailing blanks, to the unit or (unit 0) the terminal; a blank line holds one
// blank, as the formatter writes it. False after a failure, which is the routine's error.
inline bool write_unwrapped(int unit, std::string_view line, const Routine& routine) {
  if (routine.status().failed()) return false;
  if (unit == 0) {
    routine.say("%t", line);
    return !routine.failed();
  }
  const std::size_t length = static_cast<std::size_t>(zbsll(line));
  return write_line(unit, length == 0 ? std::string_view(" ") : line.substr(0, length), routine);
}

}  // namespace yarv
