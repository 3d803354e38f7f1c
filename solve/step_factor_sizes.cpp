// What the MA28 and the MA48 work of a step share: the sizes kept in shared memory, and the scaling factors
// read from the PWK work file after the factors.
#include "solve/internal/step_factor_sizes.h"

#include <algorithm>

#include "files/files.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

void raise_shared_sizes() {
  if (!zgmemwf::nzshm) return;
  zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
  zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
  zgnzbg.mmnz2 = std::max(zgnzbg.mmnz2, zgmnz::mmnz2);
}

bool read_factor_scales(const Routine& routine, int unit, int n, bool scaled) {
  Status& status = routine.status();
  if (scaled) {
    tsteqi(r1r1bd(unit, "MMNROW", dqinc5::rscal, 1, status), n, "E 1 845", status);
    if (routine.failed()) return false;
    tsteqi(r1r1bd(unit, "MMNROW", dqinc5::cscal, 1, status), n, "E 1 846", status);
    if (routine.failed()) return false;
  }
  routine.say(" (Read LU decomposition from PWK file.)");
  return true;
}

}  // namespace yarv
