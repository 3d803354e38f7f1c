// The temporary LOG file, which holds the output until the run names a LOG file of its own.
#pragma once

#include <string_view>

#include "frame/status.h"

namespace yarv {

// Opens the temporary LOG, sets LOG mode 'b' and writes the heading.
void qvtlog(std::string_view program, Status& status);

// Copies the temporary LOG to the newly opened LOG file and deletes it; the caller then calls qvslog.
void qvplog(int unit, Status& status);

// The heading with which every LOG file begins.
void write_log_heading(int unit, std::string_view program, Status& status);

// A LOG file needs no closing step of its own.
inline void qvclog() {}

}  // namespace yarv
