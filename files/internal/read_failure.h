#pragma once

#include "files/records/record.h"
#include "frame/frame.h"

namespace yarv {

// InputRecord::failed for the readers whose report leaves out the unit's details.
[[nodiscard]] bool failed_with_short_report(int unit, const InputRecord& record, const Routine& routine);

}  // namespace yarv
