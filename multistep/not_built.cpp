// Routines that do not exist yet: each stops the run in order.
#include "multistep/multistep.h"

namespace yarv {





}  // namespace yarv
