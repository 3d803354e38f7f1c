// The total memory of a run, with and without memory sharing.
#include <algorithm>

#include "datafiles/megabytes.h"
#include "datafiles/memory_estimates.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"

namespace yarv {
namespace {

using namespace zgmemwf;

// In bytes.
struct Totals {
  LhsSizes sizes;
  double lhs = 0.0;           // the store during the first factorisation
  double lhs_refactor = 0.0;  // ... and during a later one
  double lhs_most = 0.0;
  double unshared = 0.0;
  double shared_arrays = 0.0;  // the most that any phase needs at a time

  // The tables counted in tmem2 are added outside the maximum because no phase gives their memory
  // back.
  double shared() const { return tmem2 + shared_arrays; }
};

// All the flags that apply to the run must be on: two in every run, two more when simulating and
// another two with several subintervals or automatic accuracy. A single one off makes the report
// use the unshared total.
bool sharing_in_effect() {
  const bool several_subintervals = zgrcw1.automatic_accuracy || zgpf1.nsubint > 1;
  return nzshm && csshm && (!dqinc1::pgdsim || (usesol1wk && usemstsolwk)) &&
         (!several_subintervals || (usemvwk && usefgawk));
}

// Combines figures that zgmem1 and zgmem2 leave in zgmemwf, so both must have run before this.
Totals add_up(const MemoryQuestion& question) {
  Totals totals{.sizes = nzshm ? question.largest : question.current};
  const auto [mmnz, mmnz1, mmnz2] = totals.sizes;
  // The two factorisations swap the roles of the counts. With mmnz=100, mmnz1=300 and mmnz2=50,
  // the first takes 300 reals and 150 integers; a later one takes 100 reals and 300 + lhsnz
  // integers.
  totals.lhs = static_cast<double>(mmnz1 * machine::chprl + (mmnz + mmnz2) * machine::chpi);
  totals.lhs_refactor = static_cast<double>(mmnz * machine::chprl + (mmnz1 + zgnzbg.lhsnz) * machine::chpi);
  // Only MA48 brings the later factorisation into the peak; otherwise the first one alone sets it.
  totals.lhs_most = question.use_ma48 ? std::max(totals.lhs, totals.lhs_refactor) : totals.lhs;

  totals.unshared = tmem2 + unshareablezgmem1 + coeffmem;
  if (!dqinc1::pgdsim && !question.equations_without_simulation) return totals;
  totals.unshared += dimmvmem + vnfgamem + sol1mem + mstsolmem + totals.lhs + lusolvememexcmmnz;
  if (dqinc1::pgdsim) totals.unshared += updatedcoeffmem + variablesmem;
  const double other_phases =
      dqinc1::pgdsim ? std::max({formulasmem, backsolvemem, updatemem, extrapmem}) : formulasmem;
  // Phases that share memory do not hold it together, so the largest counts, not the sum. If the
  // solve needs 30 + 20 and the greatest other phase 40, then 50 is added to the unshareable part.
  // Without a simulation, only the formulas compete with the solve.
  totals.shared_arrays = unshareablezgmem1 + std::max(totals.lhs_most + lusolvememexcmmnz, other_phases);
  return totals;
}

void report_total(const MemoryQuestion& question, const Totals& totals, const Routine& routine) {
  const auto text = [&](double bytes) { return amount_text(in_megabytes(bytes), routine.status()); };
  routine.say(R"(\n Total memory %t is approximately %t megabytes.)",
              nzshm ? "estimate for all arrays" : "currently used for all arrays",
              text(sharing_in_effect() ? totals.shared() : totals.unshared));
  if (dqinc1::pgdsim || question.equations_without_simulation) {
    const auto [mmnz, mmnz1, mmnz2] = totals.sizes;
    // Three ones are the defaults of LhsSizes and stand for a store that was not allocated.
    if (mmnz == 1 && mmnz1 == 1 && mmnz2 == 1) {
      routine.say(
          R"( [This does NOT include memory related to MMNZ, MMNZ1 and MMNZ2. The\n  associated arrays are not allocated.])");
    } else {
      routine.say(R"( [This includes %t values: \b   MMNZ=%i, MMNZ1=%i and MMNZ2=%t.])",
                  "memory relating to current", mmnz, mmnz1, qvaitc(mmnz2));
    }
  }
  routine.say(" [Add about %s for the memory used by the code.]", "5-10 megabytes");
  if (sharing_in_effect()) {
    routine.say(" [If memory sharing was not %s %t megabytes.]", "being used, this would be approx",
                text(totals.unshared));
  }
}

void report_details(bool use_ma48, const Totals& totals, const Routine& routine) {
  const auto say = [&](std::string_view format, auto... bytes) {
    routine.say(format, in_megabytes(bytes)...);
  };
  const double solve_shared = totals.lhs_most + lusolvememexcmmnz;
  const double solve_unshared = totals.lhs + lusolvememexcmmnz;
  say(" [FormulasMem=%r MB, LUSolveMemExcMMNZ=%r MB.]", formulasmem, lusolvememexcmmnz);
  say(" [BacksolveMem=%r MB, UpdateMem=%r MB.]", backsolvemem, updatemem);
  say(" [ExtrapMem=%r MB.]", extrapmem);
  if (use_ma48) routine.say(" [LHSNZBIG=%i.]", zgnzbg.lhsnz);
  // This figure depends on nzshm alone, not on the full test in sharing_in_effect.
  say(" In megabytes, LUSolveMemUse_RMB = %r", nzshm ? solve_shared : solve_unshared);
  say(" In megabytes, TmemUseIfShare_RMB = %r", totals.shared());
  say(" In megabytes, ZGMem1UseIfShare_RMB= %r", totals.shared_arrays);
  if (use_ma48) {
    say(R"( In megabytes, LUSolveMemUseIfShare_RMB = %r,\x\n               LUSolveMemUseNoShare_RMB = %r)",
        solve_shared, solve_unshared);
    say(R"( In megabytes, MA48AMMNZMemUseIfShare_RMB= %r\x\n               MA48BMMNZMemUseIfShare_RMB= %r)",
        totals.lhs, totals.lhs_refactor);
    say(R"( In megabytes, MMNZMemUseIfShare_RMB = %r,\x\n               MMNZMemUseNoShare_RMB = %r)",
        totals.lhs_most, totals.lhs);
  }
  // The sum is raised by a tenth and turned into megabytes: 20 MB of arrays gives 22.0, while 0.05
  // MB gives 0.055 and stays below the limit for printing.
  const float files =
      in_megabytes(1.1 * (vnfgamem + dimmvmem + sol1mem + mstsolmem + coeffmem + totals.lhs_most));
  if (sharing_in_effect() && files > 0.1f) {
    routine.say(" [Total size of work files used to share memory is about %t MB.]", edit_f(files, 10, 1));
  }
}

}  // namespace

void zgtmem(const MemoryQuestion& question, Status& status) {
  // The report runs on its own status, so an error the caller already holds does not count as a
  // failure here.
  Status own;
  const Routine routine("ZGTMEM", own);
  const Totals totals = add_up(question);
  // The texts of the report are strings: a lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    report_total(question, totals, routine);
    // This tests the caller's status, not the local one: after an earlier error the details are
    // printed even without the debug switch.
    if (zgdebg::debg(96) || status.failed()) report_details(question.use_ma48, totals, routine);
  });
  // The caller's status is written only if the report itself failed.
  if (routine.failed()) status = own;
}

}  // namespace yarv
