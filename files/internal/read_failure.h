#pragma once

#include "files/records/short_read_report.h"

namespace yarv {

// What a file holds does not fit together: the file's fault, which may be damaged, not the program's.
void refuse_damaged_file(std::string_view reason, const Routine& routine);

}  // namespace yarv
