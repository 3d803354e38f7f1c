/*
 * Gives a set of zb routines one shared body: each passes its own name as text, and the helper
 * hands that name to qvncal together with the caller's status, then to peret.
 */
#include "extra/instruction_records.h"

#include "exprs/exprs.h"

namespace yarv {

namespace {
// The status is not looked at between the two calls, so peret runs whatever qvncal has left in it.
void stub(std::string_view name, Status& status) {
  qvncal(name, status);
  peret(name);
}
}  // namespace

void zbcdfa(Status& status) { stub("ZBCDFA", status); }
void zbcdsc(Status& status) { stub("ZBCDSC", status); }
void zbsaor(Status& status) { stub("ZBSAOR", status); }
void zbscvi(Status& status) { stub("ZBSCVI", status); }
void zbsel(Status& status) { stub("ZBSEL", status); }
void zbsesc(Status& status) { stub("ZBSESC", status); }
void zbsgnl(Status& status) { stub("ZBSGNL", status); }
void zbsgnt(Status& status) { stub("ZBSGNT", status); }
void zbsgsc(Status& status) { stub("ZBSGSC", status); }
void zbsme(Status& status) { stub("ZBSME", status); }
void zbsse(Status& status) { stub("ZBSSE", status); }
void zbssnm(Status& status) { stub("ZBSSNM", status); }
void zbincp(Status& status) { stub("ZBINCP", status); }
void zbtmo(Status& status) { stub("ZBTMO", status); }

}  // namespace yarv
