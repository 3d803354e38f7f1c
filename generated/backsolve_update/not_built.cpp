// Routines that do not exist yet: each stops the run in order.
#include "generated/backsolve_update/backsolve_update.h"

namespace yarv {

void m00026(PassContext&, int, Status& status) { not_built("m00026", status); }
void m00027(PassContext&, int, Status& status) { not_built("m00027", status); }
void m00028(PassContext&, int, Status& status) { not_built("m00028", status); }
void m00029(PassContext&, Status& status) { not_built("m00029", status); }
void m00030(PassContext&, Status& status) { not_built("m00030", status); }

}  // namespace yarv
