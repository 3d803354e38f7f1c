// Names of coefficients and variables in extra statements.
#include "extra/instruction_records.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

ModelName zbsmcv(std::string_view name, Status& status) {
  const Routine routine("ZBSMCV", status);
  for (int cs = 1; cs <= dqinc1::numcs; ++cs) {
    if (!icceq2(dqinc1::csnam(cs).trimmed(), name)) continue;
    // The flag comes through its checked getter, which names the coefficient when its flag is neither y nor n.
    const char flag = zbscsp(cs, status);
    if (routine.failed()) {
      routine.trace();
      return {};
    }
    return {'c', cs, flag};
  }
  for (int vc = 1; vc <= dqinc1::numvc; ++vc) {
    if (icceq2(dqinc1::vcnam(vc).trimmed(), name)) return {'v', vc, ' '};
  }
  return {};
}

}  // namespace yarv
