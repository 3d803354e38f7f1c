// The LU file within the step solver.
#include "solve/internal/lu_file_use.h"

#include <array>

#include "files/files.h"
#include "frame/common/nwnz.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"

namespace yarv {

using zgsim_state::cntl;
using zgsim_state::info;

bool check_lu_file(const Routine& routine, bool use48, bool& scale_equations) {
  const int unit = zgun1.envun;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  const bool from48 = psfils(unit, "MA48", routine.status());
  if (routine.failed()) return false;
  if (!from48) {
    qvrew(unit, routine.status());
    if (routine.failed()) return false;
    const bool from28 = psfils(unit, "MA28", routine.status());
    if (routine.failed()) return false;
    if (!from28) {
      routine.internal_error("E-LU file problem");
      return false;
    }
  }
  if (!from48 && use48) {
    routine.say(
        R"( \%\% Old LU file comes from MA28. So please add\x\n "M28 = yes ;" to your Command file and %t.)",
        "rerun this");
    if (!routine.failed()) routine.fail("E-LU from MA28 but asked to use MA48");
    return false;
  }
  if (from48 && !use48) {
    routine.say(
        R"( \%\% Old LU file comes from MA48. So please remove\x\n "M28 = yes ;" from your Command file and %t.)",
        "rerun this");
    if (!routine.failed()) routine.fail("E-LU from MA48 but asked to use MA28");
    return false;
  }
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  // An 'ha' file marks scaled factors by RSCL, a '4b' file by SCAL.
  bool scaled = psfils(unit, "RSCL", routine.status());
  if (routine.failed()) return false;
  if (!scaled) {
    qvrew(unit, routine.status());
    if (routine.failed()) return false;
    scaled = psfils(unit, "SCAL", routine.status());
    if (routine.failed()) return false;
  }
  if (scaled && !scale_equations) {
    routine.say(R"(\n (Will scale the equations since %s.)\n)", "this was done when producing the LU file");
  } else if (!scaled && scale_equations) {
    routine.say(R"(\n (Will not scale the equations since %s.)\n)",
                "this happened when producing the LU file");
  }
  scale_equations = scaled;
  return !routine.failed();
}

bool load_lu_factors(const Routine& routine, int n, int lhsnz, bool use48, bool scale_equations, bool reuse,
                     bool& need_room) {
  need_room = false;
  const int unit = zgun1.envun;
  bool luse48 = false;
  int stored = 0;
  fqrnlu(unit, luse48, stored, routine.status());
  if (routine.failed()) return false;
  if (luse48 && (zgmnz::mmnz < stored || zgmnz::mmnz1 < stored)) {
    nwnz.new_mmnz = nwnz.new_mmnz1 = stored;
    need_room = true;
    return false;
  }
  std::array<int, 2> idisp{};
  bool lscleq = false;
  fqrlu(unit, "all", n, idisp, zgmnz::eqcoef, zgmnz::eqcol, dqinc5::ikeep1, luse48, zgmnz::eqrow, lscleq,
        dqinc5::rscal, dqinc5::cscal, lhsnz, routine.status());
  if (routine.failed()) return false;
  if (luse48 != use48) {
    routine.internal_error("E-Expect LUSE48=USE48");
    return false;
  }
  if (lscleq != scale_equations) {
    routine.internal_error("E-Expect LSCLEQ=SCALEQ");
    return false;
  }
  // The solve takes the factor length from the last factorisation.
  info[3] = idisp[1];
  if (zgpf1.ksint == 1 && zgpf1.kmstsl == 1 && !zgrcw1.automatic_accuracy) {
    clseq(unit, "keep", routine.status());
    if (routine.failed()) return false;
    zglg1.uselu = false;
  }
  if (reuse) {
    const int pwk = zgun1.pwkun;
    qvrew(pwk, routine.status());
    if (routine.failed()) return false;
    for (const std::string_view header : {"LH1 ", "PIV1", "LH2 "}) {
      if (!OutputRecord().text(header).write(pwk, routine)) return false;
    }
    zgpiv2lh2.piv2lh2valid = false;
  }
  return true;
}

void save_lu_file(const Routine& routine, int n, bool use48, bool scale_equations) {
  const int unit = zgun1.saveun;
  const std::array<int, 2> idisp{0, info[3]};
  fqwlu(unit, use48, cntl[1], n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, dqinc5::ikeep1,
        scale_equations, dqinc5::rscal, dqinc5::cscal, routine.status());
  if (routine.failed()) return;
  qviefn(0, unit, " New LU file is", routine.status());
  if (routine.failed()) return;
  clseq(unit, "keep", routine.status());
  if (routine.failed()) return;
  zglg1.savelu = false;
}

}  // namespace yarv
