// Names of coefficients and variables in extra statements.
#include "extra/instruction_records.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

ModelName zbsmcv(std::string_view name, Status& status) {
  const Routine routine("ZBSMCV", status);
  const int cs = gicfd(name, dqinc1::csnam, 1, dqinc1::numcs, status);
  if (routine.failed()) return {};
  if (cs > 0) {
    // The flag comes through its checked getter, which names the coefficient when its flag is neither y nor
    // n. That report is made on the heap: a lack of memory for it is this routine's own allocation failure.
    char flag = ' ';
    with_work_arrays(routine, [&] { flag = zbscsp(cs, status); });
    if (routine.failed()) return {};
    return {'c', cs, flag};
  }
  const int vc = gicfd(name, dqinc1::vcnam, 1, dqinc1::numvc, status);
  if (routine.failed() || vc == 0) return {};
  return {'v', vc, ' '};
}

}  // namespace yarv
