#include "exprs/compiler_stubs.h"

namespace yarv {

void qvncal(std::string_view routine_name, Status& status) {
  const Routine routine("QVNCAL", status);
  qvto1(R"(\n Subroutine '%t' should not be called in this setting.)", routine_name, 0, status);
  if (routine.failed()) return;
  status = "E-Routine should not be called";
  qvpger(0);
  routine.fail_as_reported();
}

void zbttk9(Status& status) {
  qvncal("ZBTTK9", status);
  peret("ZBTTK9");
}

}  // namespace yarv
