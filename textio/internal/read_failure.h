#pragma once

#include "frame/frame.h"

namespace yarv {

// Tells the user why a read of a text data file stopped. It is not an error yet: the caller decides.
inline void report_failed_text_read(int status_value, const Routine& routine) {
  routine.say(status_value == iostat::end_of_file ? R"(\n  End of file reached unexpectedly while reading %s)"
                                                  : R"(\n  There was an error reading %s)",
              "data from a text file.");
}

}  // namespace yarv
