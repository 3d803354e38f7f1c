// Routines that do not exist yet: each stops the run in order.
#include "generated/equations/equations.h"

namespace yarv {

// Gives all fifteen equation groups a definition that hands its own name and the caller's status
// to not_built and does nothing else. The context and the shock-entry file are left unnamed
// because no body touches them: no record of the Auxiliary Statement file is consumed here and no
// entry is added to the system. A real body that replaces one of these must read exactly its own
// group's records, since the next group starts where it leaves off.
void m00011(PassContext&, ShockEntryFile&, Status& status) { not_built("m00011", status); }
void m00012(PassContext&, ShockEntryFile&, Status& status) { not_built("m00012", status); }
void m00013(PassContext&, ShockEntryFile&, Status& status) { not_built("m00013", status); }
void m00014(PassContext&, ShockEntryFile&, Status& status) { not_built("m00014", status); }
void m00015(PassContext&, ShockEntryFile&, Status& status) { not_built("m00015", status); }
void m00016(PassContext&, ShockEntryFile&, Status& status) { not_built("m00016", status); }
void m00017(PassContext&, ShockEntryFile&, Status& status) { not_built("m00017", status); }
void m00018(PassContext&, ShockEntryFile&, Status& status) { not_built("m00018", status); }
void m00019(PassContext&, ShockEntryFile&, Status& status) { not_built("m00019", status); }
void m00020(PassContext&, ShockEntryFile&, Status& status) { not_built("m00020", status); }
void m00021(PassContext&, ShockEntryFile&, Status& status) { not_built("m00021", status); }
void m00022(PassContext&, ShockEntryFile&, Status& status) { not_built("m00022", status); }
void m00023(PassContext&, ShockEntryFile&, Status& status) { not_built("m00023", status); }
void m00024(PassContext&, ShockEntryFile&, Status& status) { not_built("m00024", status); }
void m00025(PassContext&, ShockEntryFile&, Status& status) { not_built("m00025", status); }

}  // namespace yarv
