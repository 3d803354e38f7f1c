#include "multistep/updated_values.h"

#include <cstdint>

#include "frame/common/zgtpri.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {

void zgucwkst(Status& status) {
  const Routine routine("ZGUCWKST", status);
  if (!zgtpri.runtss) return;
  std::int64_t total = 0;
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    dqinc1::ucwkst(csno) = 0;
    if (dqinc1::csiufm(csno) != 'y') continue;
    dqinc1::ucwkst(csno) = static_cast<int>(total + 1);
    total += zgcvsiz(ArrayKind::coefficient, csno, status);
    if (routine.failed()) return;
    if (total >= machine::max_int) return routine.fail("E-Too many values of updated coefficients");
  }
  dqinc1::ucwkst(dqinc1::numcs + 1) = static_cast<int>(total);
}

}  // namespace yarv
