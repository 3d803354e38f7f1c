// Reading an existing Equations file.
#pragma once

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

struct EquationsFileCounts {
  int variables = 0;  // of the condensed system
  int rows = 0;
  int columns = 0;
  int nonzeros = 0;
};

EquationsFileCounts rdneq(int unit, Status& status);

// The name, version and identifier of the model that wrote the file.
ModelIdentity rmodel(int unit, Status& status);

}  // namespace yarv
