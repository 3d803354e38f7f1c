// The shocks of the current subinterval, as the share of the whole simulation's shocks that falls into it.
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "multistep/internal/shock_check.h"

namespace yarv {

void zgcpsi(const SubintervalFractions& fractions, Status& status) {
  const int numcvc = dqinc1::numcvc;
  // The shares are worked out under this routine's name, which a failure there has already traced.
  const std::vector<float> shocks =
      multistep::shocks_of_stretch(zgun1.swkun, dqinc1::shcomp.slice(1, numcvc),
                                   dqinc1::cvctp.slice(1, numcvc), fractions.done, fractions.length, status);
  if (status.failed()) return;
  // SHOCK has the room MMSHK and the shares were read into a room of at least one: more shares than SHOCK
  // holds (MMSHK 0 with a shock on the file, or SHOCK not allocated) is a fault of the program's sizing,
  // refused here rather than written past the array.
  if (std::ssize(shocks) > dqinc5::shock.size()) {
    // The notice of the internal error is made on the heap: a lack of memory for it is this routine's
    // allocation failure.
    const Routine routine("ZGCPSI", status);
    return with_work_arrays(routine, [&] { routine.internal_error("E-MMSHK too small"); });
  }
  std::ranges::copy(shocks, dqinc5::shock.slice(1, dqinc5::shock.size()).begin());
  dqinc5::tshock = static_cast<int>(shocks.size());
}

}  // namespace yarv
