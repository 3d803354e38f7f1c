// Routines that do not exist yet: each stops the run in order.
#include "solve/solve.h"

namespace yarv {

void zgprs(const PassContext&, const StepState&, Status& status) { not_built("zgprs", status); }
void zgpshk(const PassContext&, const StepState&, Status& status) { not_built("zgpshk", status); }
void zgeqb(const PassContext&, StepState&, const RunOptions&, const SimulationSetup&, Status& status) {
  not_built("zgeqb", status);
}

}  // namespace yarv
