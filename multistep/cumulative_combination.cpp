// Compounding the result of a subinterval into the cumulative result of the simulation.
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"
#include "statements/statements.h"

namespace yarv {
namespace {

void combine(int ksint, std::span<const float> work, std::span<float> endsol, std::span<const float> pndsol,
             const Routine& routine) {
  Status& status = routine.status();
  qvaprw("before combining subtotal solutions", " in subroutine ZGCBS2", status);
  if (routine.failed()) return;
  const auto tbcol = static_cast<std::size_t>(dqinc5::tbcol);
  // The solutions are combined over TBCOL entries: shorter arrays from the caller would be read past.
  if (work.size() < tbcol || endsol.size() < tbcol || pndsol.size() < tbcol) {
    return routine.internal_error("E-MBNCOL problem");
  }
  if (ksint == 1) {
    std::copy_n(work.begin(), tbcol, endsol.begin());
  } else {
    bool problem = false;
    std::size_t i = 0;
    for (int bvcno = 1; bvcno <= dqinc1::numbvc; ++bvcno) {
      const char type = dqinc1::bvctp(bvcno);
      for (int component = 1; component <= dqinc1::bvcncp(bvcno); ++component, ++i) {
        const float w = work[i];
        if (type == 'n') {
          endsol[i] = w;
          continue;
        }
        if (type == 'p') {
          endsol[i] = static_cast<float>(double{endsol[i]} + double{w} + double{pndsol[i]} * double{w} / 100.0);
        } else if (type == 'c') {
          endsol[i] = endsol[i] + w;
        } else {
          return routine.internal_error("E-Unexpected variable type");
        }
        const auto name = [=](Status& s) { return zgcvac(NameTable::backsolved_variable, bvcno, component, false, s); };
        if (qvapsc(false, name, "while combining multistep solutions", "  for", status)) problem = true;
        if (routine.failed()) return;
        if (type == 'p' && endsol[i] <= -100.0f && dqinc1::scpvoc == 0) dqinc1::scpvoc = 1;
      }
    }
    if (problem) return routine.fail("E-Arithmetic problem encountered during routine ZGCBS2");
  }
  qvaprw("while combining solutions in subroutine ZGCBS2", " ", status);
  routine.trace();
}

}  // namespace

// TBCOL, the variable and set tables that name a component in a report and SCPVOC are reached in the modules
// where the main program keeps them; the subinterval and the three vectors are passed.
void zgcbs2(int ksint, std::span<const float> work, std::span<float> endsol, std::span<const float> pndsol,
            Status& status) {
  const Routine routine("ZGCBS2", status);
  // The reports of arithmetic problems make their texts and the names of the components on the heap: memory
  // refused for them ends the combination as this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { combine(ksint, work, endsol, pndsol, routine); });
}

}  // namespace yarv
