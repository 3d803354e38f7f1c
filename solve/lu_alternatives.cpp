// The test of LU alternatives: six factorisations of the first left-hand side and their processor times.
#include "solve/internal/lu_alternatives.h"

#include <array>
#include <utility>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmkow.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/step_lu28.h"
#include "solve/solve.h"

namespace yarv {
namespace {

constexpr int kDebugLuAlternatives = 177;
constexpr int kDebugLuReports = 109;

inline bool testing = false;
const StateReset testing_reset{[] { testing = false; }};

using namespace zgsim_state;

constexpr std::array<std::string_view, 6> kHeadings{
    R"(\n ---> LU decomposing LHS using MA48\n)",
    R"(\n ---> LU decomposing transpose of LHS using MA48\n)",
    R"(\n ---> LU decomposing LHS using MA28\n)",
    R"(\n ---> LU decomposing transpose of LHS using MA28\n)",
    R"(\n ---> LU decomposing LHS using MA48 and Markowitz pivots\n)",
    R"(\n ---> LU decomposing transpose of LHS using MA48 %t\n)"};

struct Result {
  float cpu = 0.0f;
  int size = 0;        // MA48: MMNZ and MMNZ1; MA28: MMNZ1 and MMNZ2
  int other_size = 0;  // MA48: MMNZ2; MA28: MMNZ
};

// The scratch file of the left-hand side: LHSNZ and N, then the values, rows and columns.
class Scratch {
 public:
  bool open(const Routine& routine) {
    unit_ = new_unit("LHSTrUnit", routine.status());
    if (routine.failed()) return false;
    if (!opflpn(unit_, qvtmn2(".lht", "qvxxx.lht"), "tmp", "unformatted", routine.status())) {
      // The opener has said why. Without the copy, every alternative after the first would factorise what the
      // one before left in the store, so the test cannot go on.
      if (!routine.failed()) routine.fail("E-Unable to open work file");
      return false;
    }
    open_ = true;
    return true;
  }
  // Deletes the copy and gives its unit back; the destructor does the same on the way out of a failed test.
  bool close(const Routine& routine) {
    if (std::exchange(open_, false)) clseq(unit_, "delete", routine.status());
    if (routine.failed()) return false;
    if (unit_ == 0) return true;
    qvunit("end", unit_, routine.status());
    unit_ = 0;
    return !routine.failed();
  }
  ~Scratch() {
    Status own;
    if (open_) clseq(unit_, "delete", own);
    if (unit_ != 0) qvunit("end", unit_, own);
  }
  bool write(const Routine& routine, int n, int lhsnz) const {
    if (!OutputRecord().integer(lhsnz).integer(n).write(unit_, routine)) return false;
    wr1r1(unit_, zgmnz::eqcoef, 1, lhsnz, routine.status());
    if (!routine.failed()) wr1i1(unit_, zgmnz::eqrow, 1, lhsnz, routine.status());
    if (!routine.failed()) wr1i1(unit_, zgmnz::eqcol, 1, lhsnz, routine.status());
    return !routine.failed();
  }
  bool read(const Routine& routine, int lhsnz) const {
    qvrew(unit_, routine.status());
    if (routine.failed()) return false;
    {
      InputRecord record(unit_);
      record.integer();
      if (record.failed(routine)) return false;
    }
    const int values = rd1r1(unit_, zgmnz::eqcoef, 1, routine.status());
    if (routine.failed()) return false;
    const int rows = rd1i1(unit_, zgmnz::eqrow, 1, routine.status());
    if (routine.failed()) return false;
    const int columns = rd1i1(unit_, zgmnz::eqcol, 1, routine.status());
    if (routine.failed()) return false;
    // Each alternative factorises the LHS as it was written: a copy that comes back with fewer entries (a
    // scratch file cut short under the run) would be another matrix, and its times would compare nothing.
    tsteqi(values, lhsnz, "E 1 177", routine.status());
    if (!routine.failed()) tsteqi(rows, lhsnz, "E 1 178", routine.status());
    if (!routine.failed()) tsteqi(columns, lhsnz, "E 1 179", routine.status());
    return !routine.failed();
  }

 private:
  int unit_ = 0;
  bool open_ = false;
};

bool factorise(const Routine& routine, int alternative, int n, int lhsnz, Result& result) {
  const bool ma48 = alternative != 3 && alternative != 4;
  using48 = ma48;
  LuStep step{.n = n, .lhsnz = lhsnz, .transposed = alternative % 2 == 0, .alternatives_test = true};
  // The time of an alternative is that of its factorisation: the clock starts after the controls are set
  // and, with MA28, after the sizes are checked and the copy of the LHS is kept.
  float start = 0.0f;
  LuOutcome outcome = LuOutcome::factorised;
  if (ma48) {
    // Two descriptions disagree on whether debug switch 140 (CNTL(1) = 1.0, which the step's own LU work sets
    // after ma48i) holds for these runs. The comparison's own is followed: ma48i's defaults and, for the last
    // two, the Markowitz search, so that the alternatives differ only in the routines and the pivot search.
    ma48i(cntl, icntl);
    zgmkow.markowitz = alternative >= 5;
    if (zgmkow.markowitz) icntl[3] = 0;
    start = qvcpu();
    outcome = factorise_step(routine, step, ReuseDecision{});
  } else {
    if (zgmnz::mmnz2 < zgmnz::mmnz1) {
      routine.say("MMNZ1=%i, MMNZ2=%i. Expect MMNZ2 >= MMNZ1.", zgmnz::mmnz1, zgmnz::mmnz2);
      if (!routine.failed()) routine.internal_error("E-MMNZ1,MMNZ2 problem (MA28) case");
      return false;
    }
    bdma28();
    bdma30();
    bdmc19();
    bdmc23();
    if (!keep_ma28_copy(routine, lhsnz)) return false;
    start = qvcpu();
    outcome = factorise_step28(routine, step, true);
  }
  if (routine.failed()) return false;
  if (outcome != LuOutcome::factorised) {
    routine.fail("E-Need to redo testing since MMNZ not large enough");
    return false;
  }
  result.cpu = qvcpu() - start;
  if (ma48) {
    // INFO(4) is read after the factorisation, so it is the refactorise's exact least length, which it writes
    // over the analysis's estimate in the same INFO: the length this alternative's factors needed.
    result.size = info[3];
    // The MA48 routines work on one length of all three arrays (the least of MMNZ, MMNZ1 and MMNZ2), so the
    // least MMNZ2 is the same length as the least MMNZ and MMNZ1.
    result.other_size = info[3];
  } else {
    result.size = ma28f.minicn + copy_count;
    result.other_size = ma28f.minirn + copy_count;
  }
  return !routine.failed();
}

}  // namespace

void start_lu_alternatives_test(bool transposed, const Routine& routine) {
  if (!zgdebg::debg(kDebugLuAlternatives)) return;
  if (transposed) return routine.internal_error("E-LUDecomposeTranspose must not be true when DEBG(177) is set");
  routine.say("Setting TestLUAlternatives true");
  testing = true;
  zgpf1.report_cpu = true;
  zgdebg::debg(kDebugLuReports) = true;
  qvbas1::compressma48a = "no";
  zgpf1.reuse_pivots = false;
  routine.trace();
}

bool testing_lu_alternatives() { return testing; }

void test_lu_alternatives(const Routine& routine, const LuStep& announced) {
  Status& status = routine.status();
  const int n = announced.n;
  const int lhsnz = announced.lhsnz;
  if (!start_lu_work(routine, announced)) return;
  routine.say(R"(\n Comparing CPU times for LU decomposing LHS matrix\x\n  and its transpose using MA48 and MA28.\n%t.)",
              " Test MA48 with and without Markowitz so 6 solves in all");
  routine.say(R"( [Note that are not allowing reallocations of MMNZ.\x\n  Nor are we allowing compressions inside MA50AG, \n%t\n%t)",
              "    but (and this is not ideal) there may be compressions", "     inside the MA28 routines.]");
  if (routine.failed()) return;
  Scratch scratch;
  if (!scratch.open(routine) || !scratch.write(routine, n, lhsnz)) return;
  std::array<Result, 6> results{};
  for (int alternative = 1; alternative <= 6; ++alternative) {
    if (alternative == 6) {
      routine.say(kHeadings[5], "and Markowitz pivots");
    } else {
      routine.say(kHeadings[static_cast<std::size_t>(alternative - 1)]);
    }
    if (routine.failed() || !scratch.read(routine, lhsnz)) return;
    if (alternative % 2 == 0) {
      for (int k = 1; k <= lhsnz; ++k) std::swap(zgmnz::eqrow(k), zgmnz::eqcol(k));
      mc20a(n, lhsnz, status);
      if (routine.failed()) return;
      routine.say(" [Have formed transpose of LHS matrix.]");
      if (routine.failed()) return;
    }
    if (!factorise(routine, alternative, n, lhsnz, results[static_cast<std::size_t>(alternative - 1)])) return;
  }
  constexpr std::array<std::string_view, 6> kLines{
      R"(\n CPU for LU decomp of LHS using MA48 was %r %t,)",
      R"(\n CPU for LU decomp of transpose of LHS using MA48 was %r %t,)",
      R"(\n CPU for LU decomp of LHS using MA28 was %r %t,)",
      R"(\n CPU for LU decomp of transpose of LHS using MA28 was %r %t,)",
      R"(\n CPU for LU decomp via MA48 and Markowitz pivots was %r %t,)",
      R"(\n CPU for LU decomp of transpose via %t was %r %t,)"};
  for (int alternative = 1; alternative <= 6; ++alternative) {
    const Result& result = results[static_cast<std::size_t>(alternative - 1)];
    if (alternative == 6) {
      routine.say(kLines[5], "MA48 and Markowitz", result.cpu, "seconds");
    } else {
      routine.say(kLines[static_cast<std::size_t>(alternative - 1)], result.cpu, "seconds");
    }
    if (alternative == 3 || alternative == 4) {
      routine.say(R"(\n  Min value of MMNZ1=MMNZ2 is %i and %t %i.)", result.size, "min value of MMNZ is",
                  result.other_size);
    } else {
      routine.say(R"(\n  Min value of MMNZ=MMNZ1 is %i and %t %i.)", result.size, "min value of MMNZ2 is",
                  result.other_size);
    }
  }
  if (routine.failed() || !scratch.close(routine)) return;
  testing = false;
  qvstop(status);
}

}  // namespace yarv
