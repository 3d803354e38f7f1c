// The cumulative results of the simulation as the values of the model's variables, for the post-simulation
// statements.
#include <algorithm>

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

namespace {

void put_results_into_variables(const Routine& routine) {
  Status& status = routine.status();
  std::int64_t expected_start = 1;
  std::int64_t next_result = 1;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat != 'c' && stat != 'b' && stat != 'B') continue;
    const int size = zgcvsiz(ArrayKind::variable, vcno, status);
    if (routine.failed()) return;
    if (dqinc1::vcwkst(vcno) != expected_start) return routine.internal_error("E-VCWKST/SimResStart problem");
    if (stat != 'B') {
      // The copier gets the rest of ENDSOL from this variable's first result on and takes as many values as
      // the variable has: should ENDSOL fall short all the same, the copier refuses it as too short.
      const std::int64_t rest = std::max<std::int64_t>(dqinc5::endsol.size() - next_result + 1, 0);
      zg1datcv(ArrayKind::variable, vcno, dqinc5::endsol.slice(next_result, rest), {}, status);
      if (routine.failed()) return;
      next_result += size;
    }
    expected_start = std::int64_t{dqinc1::vcwkst(vcno)} + size;
  }
}

}  // namespace

// The reports of a fault and their lines are made on the heap: a lack of memory for any of them is this
// routine's own allocation failure, with its trace line, not an end of the run past them.
void zgetsp(Status& status) {
  const Routine routine("ZGETSP", status);
  with_work_arrays(routine, [&] { put_results_into_variables(routine); });
}

}  // namespace yarv
