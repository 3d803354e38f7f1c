// Routines that do not exist yet: each stops the run in order.
#include "datafiles/datafiles.h"

namespace yarv {

void zgudex(const DataFileSettings&, const RunOptions&, PassContext&, Status& status) {
  not_built("zgudex", status);
}

}  // namespace yarv
