#pragma once

#include "files/records/record.h"
#include "frame/frame.h"

namespace yarv {

// InputRecord::failed for the readers whose report leaves out the unit's details: the two lines of the short
// report, then "E--END OF FILE DURING READ" or "E--READ ERROR". False when the record was read.
[[nodiscard]] bool failed_with_short_report(int unit, const InputRecord& record, const Routine& routine);

}  // namespace yarv
