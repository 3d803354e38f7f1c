// The LU file within the step solver.
#include "solve/internal/lu_file_use.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

#include "files/files.h"
#include "frame/common/fqnz2.h"
#include "frame/common/nwnz.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/step_lu28.h"

namespace yarv {

using namespace zgsim_state;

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

namespace {

constexpr int kDebugForceAllocation = 129;


// Whether the factors read were computed from entries at the positions of the step's own (rows, columns): the
// map sends each entry to its place in the permuted matrix, whose row and column restore_lhs gives back.
bool same_entries(const Routine& routine, int n, int lhsnz, const std::vector<int>& rows,
                  const std::vector<int>& columns) {
  std::vector<int> stored_rows(2 * static_cast<std::size_t>(lhsnz));
  std::vector<int> stored_columns(static_cast<std::size_t>(lhsnz));
  std::vector<int> keep(dqinc5::ikeep1.begin(), dqinc5::ikeep1.end());
  std::copy(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + lhsnz, stored_rows.begin());
  zgolhs(lhsnz, n, stored_rows, stored_columns, keep, routine.status());
  if (routine.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    const int position = k == 1 ? std::abs(zgmnz::eqcol(1)) : zgmnz::eqcol(k);
    const auto at = static_cast<std::size_t>(position - 1);
    const auto entry = static_cast<std::size_t>(k - 1);
    if (stored_rows[at] != rows[entry] || stored_columns[at] != columns[entry]) {
      refuse_lu_file(routine, "its factors come from a left-hand side with other entries");
      return false;
    }
  }
  return true;
}

}  // namespace

bool load_lu_factors(const Routine& routine, int n, int lhsnz, bool use48, bool scale_equations, bool reuse,
                     bool& need_room) {
  need_room = false;
  const int unit = zgun1.envun;
  bool luse48 = false;
  int stored = 0;
  fqrnlu(unit, luse48, stored, routine.status());
  if (routine.failed()) return false;
  if (luse48 != use48) {
    routine.internal_error("E-Expect LUSE48=USE48");
    return false;
  }
  // The entries of the step, for the pivot structure that later steps compare theirs with.
  const std::vector<int> rows(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + lhsnz);
  const std::vector<int> columns(zgmnz::eqcol.begin(), zgmnz::eqcol.begin() + lhsnz);
  if (luse48 && (zgmnz::mmnz < stored || zgmnz::mmnz1 < stored)) {
    nwnz.new_mmnz = nwnz.new_mmnz1 = stored;
    need_room = true;
    return false;
  }
  int licn = 0;
  if (!luse48) {
    // MA28 factors lie below the kept copy of the left-hand side.
    if (!keep_ma28_copy(routine, lhsnz)) return false;
    const std::int64_t needed = std::int64_t{stored} + copy_count + (copy_count == 0 ? 1 : 0);
    if (stored < 1 || zgmnz::mmnz1 < needed) {
      nwnz.new_mmnz = zgmnz::mmnz;
      nwnz.new_mmnz1 = static_cast<int>(std::min<std::int64_t>(needed, std::numeric_limits<int>::max()));
      fqnz2.minnz = std::max(fqnz2.minnz, nwnz.new_mmnz);
      fqnz2.minnz1 = std::max(fqnz2.minnz1, nwnz.new_mmnz1);
      need_room = stored >= 1;
      if (stored < 1) refuse_lu_file(routine, "it holds no factors");
      return false;
    }
    licn = std::min({copy_coef_start - 1, zgmnz::mmnz1, zgmnz::mmnz2});
  }
  if (zgdebg::debg(kDebugForceAllocation) && zgmnz::numnwalnz < 2) {
    // A test of the enlargement and the new cycle that follows it.
    routine.say("ZGSIM. %t. NUMNWALNZ=%i.", "Reading LU. Forcing new allocation", zgmnz::numnwalnz);
    nwnz.new_mmnz = zgmnz::mmnz;
    nwnz.new_mmnz1 = zgmnz::mmnz1;
    need_room = !routine.failed();
    return false;
  }
  std::array<int, 2> idisp{};
  bool lscleq = false;
  bool with_map = false;
  fqrlu(unit, "all", n, idisp, zgmnz::eqcoef, zgmnz::eqcol, dqinc5::ikeep1, luse48, zgmnz::eqrow, lscleq,
        dqinc5::rscal, dqinc5::cscal, lhsnz, routine.status(), luse48 ? -1 : licn, &with_map);
  if (routine.failed()) return false;
  if (lscleq != scale_equations) {
    routine.internal_error("E-Expect LSCLEQ=SCALEQ");
    return false;
  }
  if (luse48 && with_map && !same_entries(routine, n, lhsnz, rows, columns)) return false;
  if (luse48) {
    // The solve takes the factor length from the last factorisation.
    info[3] = idisp[1];
  } else {
    ma28g.idisp[0] = idisp[0];
    ma28g.idisp[1] = idisp[1];
  }
  if (zgpf1.ksint == 1 && zgpf1.kmstsl == 1 && !zgrcw1.automatic_accuracy) {
    clseq(unit, "keep", routine.status());
    if (routine.failed()) return false;
    zglg1.uselu = false;
  }
  const bool with_factors = zgrcw1.automatic_accuracy && zgpf1.kmstsl == 1;
  if (!luse48) {
    if (reuse || with_factors) write_ma28_pivot_records(true, n, with_factors, scale_equations, routine.status());
    return !routine.failed();
  }
  if (!reuse) return true;
  const int pwk = zgun1.pwkun;
  qvrew(pwk, routine.status());
  if (routine.failed()) return false;
  if (!with_map) {
    // Without the map the later steps analyse afresh.
    for (const std::string_view header : {"LH1 ", "PIV1", "LH2 "}) {
      if (!OutputRecord().text(header).write(pwk, routine)) return false;
    }
    zgpiv2lh2.piv2lh2valid = false;
    return true;
  }
  // The pivot structure of this step and the pivot information from the file, as after an analysis.
  if (!OutputRecord().text("LH1 ").write(pwk, routine)) return false;
  wr1i1b(pwk, rows, 1, lhsnz, routine.status());
  if (!routine.failed()) wr1i1b(pwk, dqinc5::colptr, 1, n, routine.status());
  if (routine.failed()) return false;
  if (!OutputRecord().text("PIV1").write(pwk, routine)) return false;
  lhsath = "LH1 ";
  lhsnz_pivot = lhsnz;
  write_pivot_records("PIV1", n, lhsnz, false, scale_equations, routine.status());
  return !routine.failed();
}

void save_lu_file(const Routine& routine, int n, bool use48, bool scale_equations) {
  const int unit = zgun1.saveun;
  const std::array<int, 2> idisp = use48 ? std::array<int, 2>{0, info[3]}
                                         : std::array<int, 2>{ma28g.idisp[0], ma28g.idisp[1]};
  fqwlu(unit, use48, use48 ? cntl[1] : zgpf1.harwell_u, n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow,
        dqinc5::ikeep1, scale_equations, dqinc5::rscal, dqinc5::cscal, routine.status());
  if (routine.failed()) return;
  qviefn(0, unit, " New LU file is", routine.status());
  if (routine.failed()) return;
  clseq(unit, "keep", routine.status());
  if (routine.failed()) return;
  zglg1.savelu = false;
}

}  // namespace yarv
