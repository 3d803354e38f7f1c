// The report of the Newton error terms of the equations.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Lists the terms of dqinc5::newterr above the threshold (newtr), with their sum, norm and largest term.
void zgrele(char step_kind, Status& status);

}  // namespace yarv
