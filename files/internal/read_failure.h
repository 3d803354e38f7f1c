#pragma once

#include "files/records/record.h"
#include "frame/frame.h"

namespace yarv {

// InputRecord::failed for the readers whose report leaves out the unit's details.
[[nodiscard]] bool failed_with_short_report(int unit, const InputRecord& record, const Routine& routine);

// What a file holds does not fit together: the file's fault, which may be damaged, not the program's.
void refuse_damaged_file(std::string_view reason, const Routine& routine);

}  // namespace yarv
