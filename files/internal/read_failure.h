#pragma once

#include "files/records/short_read_report.h"

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Writes the trace line of an entry of a reader once an error has passed through it.
void trace_entry(std::string_view name, Status& status);

}  // namespace yarv
