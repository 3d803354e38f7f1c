// Routines that do not exist yet: each stops the run in order.
#include "solve/solve.h"

namespace yarv {

void zgeqb(const PassContext&, StepState&, const RunOptions&, const SimulationSetup&, Status& status) {
  not_built("zgeqb", status);
}

}  // namespace yarv
