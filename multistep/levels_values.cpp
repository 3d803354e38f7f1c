// The levels values of the levels variables: before the simulation from their levels coefficients, after it
// from those and the cumulative results.
#include "exprs/exprs.h"
#include "frame/common/dolevl.h"
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// Marks the components of variables that have no levels values.
constexpr float kNoLevelsValue = 1.0e10f;

bool takes_part(int vcno) { return dqinc1::vcstat(vcno) == 'c' || dqinc1::vcstat(vcno) == 'b'; }

void post_values(Array<float>& post, const Routine& routine) {
  int k = 0;  // in endsol
  int q = 0;  // in prelev
  int bvcno = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    if (!takes_part(vcno)) continue;
    ++bvcno;
    const int n = dqinc1::ncp(vcno);
    if (dqinc1::vclev(vcno) != 0) {
      // The levels values lie one after another in PRELEV, the post-step values and ENDSOL: components
      // beyond them are a fault of the program, and would be read or written past them.
      if (q + n > dqinc5::prelev.size() || q + n > post.size() || k + n > dqinc5::endsol.size()) {
        return routine.internal_error("E-TLVAL problem");
      }
      // One type per levels variable: more variables than types is a fault of the program.
      if (bvcno > dqinc1::bvctp.size()) return routine.internal_error("E-NUMBVC problem");
      const char type = dqinc1::bvctp(bvcno);
      if (type != 'p' && type != 'c') return routine.internal_error("E-Unexpected TYPE,VCLEV");
      for (int j = 1; j <= n; ++j) {
        const float before = dqinc5::prelev(q + j);
        const float result = dqinc5::endsol(k + j);
        post(q + j) = type == 'p' ? static_cast<float>(before * (1.0 + static_cast<double>(result) / 100.0))
                                  : before + result;
      }
      q += n;
    }
    k += n;
  }
}

void record_pre_values(int vcno, bool second_copy, const Routine& routine) {
  if (!second_copy && dqinc5::dlevres < dqinc5::mbncol - 1) return routine.internal_error("E-DLEVRES problem");
  Array<float>& pre = second_copy ? dqinc5::prelvi : dqinc5::prelev;
  int l = 0;  // in levres
  int p = 0;  // in prelev or prelvi
  for (int i = 1; i <= dqinc1::numvc && i <= vcno; ++i) {
    if (!takes_part(i)) continue;
    const int n = dqinc1::ncp(i);
    const int levels = dqinc1::vclev(i);
    if (i < vcno) {
      if (levels != 0) p += n;
      if (!second_copy) l += n;
      continue;
    }
    if (levels != 0) {
      float constant = 0.0f;
      if (levels < 0) {
        const std::optional<float> value = qvchtr(dqinc1::vclevc(i).trimmed());
        // The constant comes from the Auxiliary files: one that does not read as a number is reported as
        // damaged files, not as an internal error.
        if (!value) return refuse_damaged_files(routine, "E-VCLEVC conversion error");
        constant = *value;
      }
      // The levels arrays were allocated for TLVAL values, counted from these same tables: a variable's values
      // beyond them are a fault of the program, refused before they are stored out of bounds.
      if (p + n > pre.size()) return routine.internal_error("E-TLVAL problem");
      // The tables name as the variable's levels values a coefficient with fewer values than it has
      // components.
      if (levels > 0 && n > dqinc4::rcmem.size()) return refuse_damaged_files(routine, "E-TLVAL problem");
      for (int j = 1; j <= n; ++j) pre(p + j) = levels < 0 ? constant : dqinc4::rcmem(j);
    }
    if (!second_copy) {
      // LEVRES was allocated for the TBCOL components of these same variables: more is a fault of the program,
      // reported as the room test above.
      if (l + n > dqinc5::levres.size()) return routine.internal_error("E-DLEVRES problem");
      for (int j = 1; j <= n; ++j) dqinc5::levres(l + j) = levels != 0 ? pre(p + j) : kNoLevelsValue;
    }
  }
}

}  // namespace

// One variable a call, its levels coefficient at the start of rcmem: every caller copies the coefficient
// there first, and none records all the variables at once from their coefficients' own places, so there is no
// action to choose and none to refuse.
void zgorlv(int vcno, bool second_copy, Status& status) {
  const Routine routine("ZGORLV", status);
  // The constant is read from a copy of its own, and the reports of what the tables get wrong are made on the
  // heap: without the memory for either, that is this routine's allocation failure, with its report and
  // trace.
  with_work_arrays(routine, [&] { record_pre_values(vcno, second_copy, routine); });
}

void zgfnlv(std::string_view which, bool second_copy, Status& status) {
  const Routine routine("ZGFNLV", status);
  // The reports of arithmetic problems and of a call that cannot be worked out are made on the heap: without
  // the memory for them, that is this routine's allocation failure, with its report and trace.
  with_work_arrays(routine, [&] {
    qvaprw("before working out final levels values in routine ZGFNLV", "", status);
    if (routine.failed()) return;
    if (which != "post" && which != "change") return routine.internal_error("E-Unexpected WHICH");
    // Without levels results the levels arrays were never filled: a call then is a fault of the program.
    if (which != "post" || !dolevl.wanted) return routine.internal_error("E-Unexpected call to ZGFNLV");
    post_values(second_copy ? dqinc5::pstlvi : dqinc5::pstlev, routine);
    if (routine.failed()) return;
    qvaprw("while working out final levels values in routine ZGFNLV", "", status);
    routine.trace();
  });
}

}  // namespace yarv
