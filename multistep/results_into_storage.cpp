// The cumulative results of the simulation as the values of the model's variables, for the post-simulation
// statements.
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"

namespace yarv {

void zgvcwkst(Status& status) {
  const Routine routine("ZGVCWKST", status);
  std::int64_t start = 1;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    dqinc1::vcwkst(vcno) = 0;
    const char stat = dqinc1::vcstat(vcno);
    if (stat != 'c' && stat != 'b' && stat != 'B') continue;
    const int size = zgcvsiz(ArrayKind::variable, vcno, status);
    if (routine.failed()) return;
    if (start > machine::max_int) return routine.fail("E-Too many components of simulation variables");
    dqinc1::vcwkst(vcno) = static_cast<int>(start);
    start += size;
  }
}

void zgetsp(Status& status) {
  const Routine routine("ZGETSP", status);
  std::int64_t expected_start = 1;
  std::int64_t next_result = 1;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat != 'c' && stat != 'b' && stat != 'B') continue;
    const int size = zgcvsiz(ArrayKind::variable, vcno, status);
    if (routine.failed()) return;
    if (dqinc1::vcwkst(vcno) != expected_start) return routine.internal_error("E-VCWKST/SimResStart problem");
    if (stat != 'B') {
      // ENDSOL is laid out from the same statuses and sizes; should it fall short all the same, the run reports
      // the fault of the program in order instead of stopping on an index outside it.
      if (next_result - 1 + size > dqinc5::endsol.size()) return routine.internal_error("E-ENDSOL too short");
      zg1datcv(ArrayKind::variable, vcno, dqinc5::endsol.slice(next_result, size), {}, status);
      if (routine.failed()) return;
      next_result += size;
    }
    expected_start = std::int64_t{dqinc1::vcwkst(vcno)} + size;
  }
}

}  // namespace yarv
