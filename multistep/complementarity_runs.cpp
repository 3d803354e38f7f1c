// The two runs of a subinterval with complementarities: the settings of the approximate Euler run and back,
// and the lengths of the steps of the approximate run, redone shorter where a state changes within a step.
#include <cmath>

#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpdbl3.h"
#include "frame/common/cpin1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog3.h"
#include "frame/common/cplog4.h"
#include "frame/common/cplog7.h"
#include "frame/common/dolevl.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgrcw1.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"

namespace yarv {
namespace {

// The user's settings that only the first approximate run of the simulation saves.
struct SavedSettings {
  int nstep = 0;  // the steps of all the user's calculations together
  int nmstp0 = 1;
  bool extra0 = false;
  bool dowr0 = false;
  bool dods0 = false;
};
SavedSettings saved;
const StateReset saved_reset{[] { saved = {}; }};

// A step that ends this close to the end of the simulation ends at it: the single-precision 0.9999995
// widened.
constexpr double kAtEnd = static_cast<double>(0.9999995f);

void end_of_step() {
  cpdbl2.done_after = cpdbl2.done_before + cpdbl2.cpslen;
  if (cpdbl2.done_after > 1.0) {
    cpdbl2.cpslen = 1.0 - cpdbl2.done_before;
    cpdbl2.done_after = 1.0;
  } else if (cpdbl2.done_after >= kAtEnd) {
    cpdbl2.done_after = 1.0;
  }
}

// A redone step that showed no state change is lengthened a little, the more the shorter it is.
double lengthened(double old) {
  if (old >= static_cast<double>(0.001f)) return old * static_cast<double>(1.01f);
  if (old >= static_cast<double>(0.0001f)) return old * static_cast<double>(1.08f);
  if (old >= static_cast<double>(0.00001f)) return old * static_cast<double>(1.15f);
  return old * static_cast<double>(1.3f);
}

void switch_to_approximate_run(int attempt, const RunOptions& options, CalculationPlan& plan,
                               const Routine& routine) {
  if (attempt == 1) {
    if (zgpf1.useeqf) {
      qvto1(R"(\n \%\% Cannot use existing Equations and BCV file\n%t.)",
            "   when model contains complementarities", 0, routine.status());
      if (routine.failed()) return;
      return routine.fail("E-Using old Eq/BCV not allowed with complementarities");
    }
    // Two routines disagree here: the complementarity runs take the levels-results switch as off only after
    // "levels results = no ;", the run set-up also clears it in a run that cannot produce levels results (no
    // variable with levels values, an existing Equations file). We follow the run set-up, which sets the
    // switch, and test the statement as well: either way the approximate run would have no levels values to
    // start from.
    if (!dolevl.wanted || !options.levels_results) {
      qvto2(R"(\n \%\% You must calculate levels results \n%s.)",
            R"(\n  Remove "levels results = no ;" statement from CMF file.)",
            "   when model contains complementarities", " ", 0, 0, routine.status());
      if (routine.failed()) return;
      return routine.fail("E-Ignoring levels results not allowed with complementarities");
    }
    // The steps statement gives one to three calculations, so the bound of 3 (the size of mstsl) takes in
    // every calculation: it changes no sum, and only keeps the loop within the array, as the restore does.
    saved.nstep = 0;
    for (int k = 1; k <= std::min(zgpf1.nmstsl, 3); ++k) saved.nstep += dqinc5::mstsl(k);
    saved.nmstp0 = plan.ncalc;
    saved.extra0 = plan.extrapolating;
    saved.dowr0 = plan.writes;
    saved.dods0 = plan.displays;
  }
  dqinc1::method = "euler";
  zgpf1.nmstsl = 1;
  if (!cplog7.no_accurate_run) plan.ncalc = 1;
  const int steps = options.complementarity.approximate_run_steps;
  dqinc5::mstsl(1) = steps >= 1 ? steps : saved.nstep;
  zgrcw1.automatic_accuracy = false;
  plan.extrapolating = false;
  if (!cplog7.no_accurate_run) {
    if (!options.terminal_writes_all_steps) plan.writes = false;
    if (!options.displays_all_steps) plan.displays = false;
  }
  qvto1(R"(\n ===> Beginning approximate %t run (%i-step Euler).)", "complementarity", dqinc5::mstsl(1),
        routine.status());
}

void switch_to_accurate_run(CalculationPlan& plan, const Routine& routine) {
  dqinc1::method = cpch1.method;
  zgpf1.nmstsl = cpin1.nmstsl;
  for (int k = 1; k <= std::min(cpin1.nmstsl, 3); ++k)
    dqinc5::mstsl(k) = cpin1.mstsl[static_cast<std::size_t>(k - 1)];
  plan.ncalc = saved.nmstp0;
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy;
  plan.extrapolating = saved.extra0;
  plan.writes = saved.dowr0;
  plan.displays = saved.dods0;
  zgprei.dopre = false;
  qvto(R"(\n ===> Beginning accurate complementarity calculation.\n)", routine.status());
}

}  // namespace

void zgcppr(std::string_view which, int attempt, const RunOptions& options, CalculationPlan& plan,
            Status& status) {
  const Routine routine("ZGCPPR", status);
  // The texts of its messages (the report of an internal error among them) are memory of this routine: a
  // lack of it is this routine's allocation failure, reported with its trace, not an exception out of it.
  with_work_arrays(routine, [&] {
    // The words are told apart by their first 6 and 8 letters.
    if (which.substr(0, 6) == "approx") {
      switch_to_approximate_run(attempt, options, plan, routine);
    } else if (which.substr(0, 8) == "accurate") {
      switch_to_accurate_run(plan, routine);
    } else {
      routine.internal_error("E-Unexpected WHICHZGCPPR");
    }
  });
  routine.trace();
}

namespace {

void redo_or_next_step(const ComplementarityOptions& options, ShockEntryFile& ewk, DataFileUnits& files,
                       const Routine& routine) {
  Status& status = routine.status();
  if (!cplog2.redo_step) {
    // The step is accepted: set up the next one at the nominal length.
    cpdbl2.done_before += cpdbl2.cpslen;
    cplog3.lengthen_step = false;
    if (cpdbl2.done_before < 1.0) {
      cpdbl3.step_length = cpdbl2.cpslen;
      // The nominal length that the calculation started with. Its steps are at least 1 (those of
      // "complementarity steps_approx_run =" or the total of the user's calculations), so the bound changes
      // no length: it only keeps a division by zero out of a calculation that would have no steps.
      cpdbl2.cpslen = 1.0 / std::max(zgpf1.nsteps, 1);
      end_of_step();
    }
    return;
  }

  const double old = cpdbl2.cpslen;
  if (cplog3.lengthen_step) {
    cpdbl2.cpslen = lengthened(old);
  } else if (zgdebg::debg(190)) {
    cpdbl2.cpslen = old * cpdbl1.step_ratio;
  } else {
    float ratio = static_cast<float>(cpdbl1.step_ratio);
    const float minimum = options.redo_step_min_fraction;
    if (!std::isnan(minimum)) ratio = std::max(ratio, minimum);
    cpdbl2.cpslen = old * static_cast<double>(ratio);
  }
  end_of_step();
  // The ratio stays the one to the length the step had before its first redo.
  const double ratio = cpdbl2.cpslen / old;
  cpdbl1.step_ratio = cplog3.lengthen_step ? ratio * cpdbl1.step_ratio : ratio;

  qvto(R"(\n (Redoing this step to change state more gradually.))", status);
  routine.say(
      R"( Have completed %r of the approximate run so far.\x\n Will have done %r by the end of this (redone) step.\n)",
      static_cast<float>(cpdbl2.done_before), static_cast<float>(cpdbl2.done_after));
  if (zgdebg::debg(188)) routine.say("  [CPSLEN=%r.]", static_cast<float>(cpdbl2.cpslen));
  if (routine.failed()) return;
  if (ewk.strhs) {
    ewk.records = 0;
    qvrew(ewk.unit, status);
    if (routine.failed()) return;
  }
  // The updated data that the step wrote are not kept: the file is no longer the pass's file being written,
  // and its unit is closed as its next opener would close it, without the checks of a finished write.
  if (cplog7.no_accurate_run && files.lfnowr != 0) {
    files.lfnowr = 0;
    clseq(files.wrun, "keep", status);
    if (routine.failed()) return;
  }
}

}  // namespace

void zgcprs(const ComplementarityOptions& options, ShockEntryFile& ewk, DataFileUnits& files,
            Status& status) {
  const Routine routine("ZGCPRS", status);
  // The texts of the messages of a redone step are memory of this routine: a lack of it is this routine's
  // allocation failure, reported with its trace, not an exception out of it.
  with_work_arrays(routine, [&] { redo_or_next_step(options, ewk, files, routine); });
  routine.trace();
}

}  // namespace yarv
