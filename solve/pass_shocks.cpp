// Dividing the total shock of each shocked component over the passes of the simulation.
#include "solve/internal/pass_shocks.h"

#include <cmath>

#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kDebugCompoundingSteps = 43;
constexpr int kDebugInsistOnGragg = 223;

// The method name is compared without its padding. The answer changes the pass count in
// check_exact_zero and decides whether check_last_gragg_step runs.
bool gragg() { return trimmed(cpch1.method) == "gragg"; }

// Writes the message first and sets the error only if the writing succeeded, so a failed write
// keeps its own status.
void partition_error(const Routine& routine) {
  routine.say(R"(\n Error partitioning shock in automatic accuracy case.\x\n Levels value is zero before this substep.)");
  if (!routine.failed()) routine.fail("E-Partition shock error");
}

// A percentage shock that would make the levels value exactly zero after some pass cannot be divided.
void check_exact_zero(const Routine& routine, float x, std::string_view name) {
  const int s = zgpf1.nsubint;
  // Tries each subinterval j, calculation c and pass l at once, so a bad shock is refused before
  // the first pass is solved, not midway through the run.
  for (int j = 1; j <= s; ++j) {
    for (int c = 1; c <= zgpf1.nmstsl; ++c) {
      const int n = dqinc5::mstsl(c);
      // Gragg makes one pass more than it has steps: 4 steps take 5 passes. The extra pass starts
      // from the level at the end of the subinterval, so that level must not be zero either.
      const int passes = gragg() ? n + 1 : n;
      for (int l = 2; l <= passes; ++l) {
        // This is the level before pass l, as 100 + x * (share of the shock applied), multiplied
        // by s * n to avoid a division. With whole step counts and a float x the double arithmetic
        // is exact at ordinary sizes, so comparing with 0.0 is reliable. Example: x = -200, s = 1,
        // n = 4 gives 2 * -200 + 400 = 0 at l = 3, reported as after 2 passes.
        const double level = static_cast<double>(n * (j - 1) + l - 1) * x + 100.0 * s * n;
        if (level != 0.0) continue;
        if (s == 1) {
          routine.say(R"(\n The shock of %r %s to one of the components of '%t'\x\n  would result in that variable being exactly zero (in\x)"
                      R"(\n  levels) after %i passes of the %i-pass simulation.)",
                      x, "per cent", name, l - 1, passes);
        } else {
          routine.say(R"(\n The shock of %r %s to one of the components of '%t'\x\n  would result in that variable being exactly zero (in\x)"
                      R"(\n  levels) during subinterval number %i,)",
                      x, "per cent", name, j);
          routine.say("  after %i passes of the %i-pass simulation.", l - 1, passes);
        }
        routine.say(R"( This would make it impossible to assign a shock to this\x\n  percentage-change variable on pass number %i.)",
                    l);
        routine.say(R"(\n To rectify this, either change the number of passes\x\n  in this simulation or change the shock slightly.)");
        if (gragg() && l == passes) {
          routine.say(R"(\n You may be able to apply this shock if you use the\x\n  midpoint method rather than Gragg's method.)");
          if (!routine.failed()) qvmanref::manreftt("qvd3.12.2", "[See section 12.2 of QVD-3.]", routine.status());
        }
        if (!routine.failed()) routine.fail("E-Will not be able to partition shock");
        return;
      }
    }
  }
}

// Just before the last Gragg step a component near -100 per cent would receive a huge shock.
void check_last_gragg_step(const Routine& routine, float x, std::string_view name) {
  const int s = zgpf1.nsubint;
  for (int c = 1; c <= zgpf1.nmstsl; ++c) {
    const float ns = static_cast<float>(dqinc5::mstsl(c) * s);
    // Equals (100 / ns) / (1 + x / 100), the shock of one step relative to the final level. With
    // ns = 4, x = -99.99 gives about 250000 and is reported, while x = -99.95 gives about 50000
    // and passes.
    const float v = (100.0f / ns) / ((100.0f * ns + ns * x) / (100.0f * ns));
    if (!(std::fabs(v) >= 200000.0f)) continue;
    routine.say(R"(\n \%\% The shock of %r %s to one of the components of '%t'\x\n  would result in that variable being very close to zero\x\n  (in levels) prior to the last Gragg step in %t %i.)",
                x, "per cent", name, "subinterval number", s);
    routine.say(R"( That would result in a very large shock of %r to\x\n  that component on this last Gragg step.\x\n As a consequence, numerical results after that step\n%t.)",
                v, "  would be completely unreliable");
    routine.say(R"(\n Hence Gragg's method is not suitable for this simulation.\x\n We STRONGLY recommend that you change to the \n%t\n%t.)",
                R"(  midpoint method ["method = midpoint ;"] or)", R"(  to Euler's method ["method = Euler ;"])");
    routine.say(R"( [If you want to insist on Gragg, you can put the statement\x   "debug options = 223 ;" in your Command file\n%t.])",
                "   but we STRONGLY recommend against doing that");
    if (routine.failed()) return;
    // Without debug option 223 the first unsuitable calculation ends the run. With it, each such
    // calculation counts a warning and the loop goes on to the next.
    if (!zgdebg::debg(kDebugInsistOnGragg)) return routine.fail("E-Gragg not suitable this shock");
    count_warning();
    routine.status() = "W-Gragg not suitable this shock";
  }
}

// The shock of one pass. Returns false after an error.
bool percentage_piece(const Routine& routine, const ShockPartition& at, double x, double& y) {
  // The counts are widened to double here, so the divisions below are not integer divisions.
  const double p = at.step;
  const double q = at.steps;
  const double r = at.subinterval;
  const double s = at.subintervals;
  const double big_l = at.length;
  const double f = at.done;
  const bool accurate = cplog1.accurate_run;
  double numerator = 0.0;
  double denominator = 0.0;
  // Each partition adds equal amounts to the level and expresses the amount as a percentage of the
  // level before the pass, hence a numerator over a denominator that grows or shrinks with the
  // pass number.
  if (at.automatic_accuracy) {
    if (accurate) {
      numerator = 100.0 * (x / q);
      denominator = 100.0 + (p - 1.0) * x / q;
    } else {
      numerator = 100.0 * (big_l * x / q);
      // The level before the pass counts the fraction f already done and the p - 1 earlier steps
      // of this subinterval. With x = 100, f = 0.5, length 0.25, 5 steps and p = 1, the piece is
      // 500 / 150, about 3.33 per cent.
      denominator = 100.0 + x * f + (p - 1.0) * big_l * x / q;
    }
  } else if (cplog2.variable_steps) {
    if (accurate) {
      routine.internal_error("E-CPVRSL and CPCASE not consistent");
      return false;
    }
    // The step's own share cpslen stands where equal steps have 1 / q, and done_before stands
    // where they have (p - 1) / q.
    numerator = 100.0 * big_l * x * cpdbl2.cpslen;
    // Debug option 43 gives every pass the same percentage, which compounds to the total: 21 per
    // cent over 2 steps is 10 per cent each, as 1.1 * 1.1 = 1.21. At -100 or below the power would
    // have no positive base, so such shocks go on to the equal amounts.
    denominator = 100.0 + x * f + cpdbl2.done_before * big_l * x;
  } else if (x > -100.0 && zgdebg::debg(kDebugCompoundingSteps)) {
    const float e = 1.0f / static_cast<float>(at.steps * at.subintervals);
    y = 100.0 * (std::pow(1.0 + x / 100.0, static_cast<double>(e)) - 1.0);
    return true;
  } else if (accurate) {
    numerator = 100.0 * x;
    denominator = 100.0 * q + (p - 1.0) * x;
  } else {
    numerator = 100.0 * x;
    // With x = 100, 4 steps and one subinterval, the passes get 25, 20, 16.67 and 14.29 per cent,
    // taking the level through 125, 150 and 175 to 200.
    denominator = 100.0 * q * s + (q * (r - 1.0) + p - 1.0) * x;
  }
  // A zero denominator means that the levels value is zero before this pass. The equal steps are checked as
  // well as the other partitions: the start checks miss a levels value that a subinterval before the last takes
  // to zero (a shock of -200 per cent over two subintervals of Euler steps) and the accurate run of a
  // simulation with complementarities, and without the check the pass's shock would be infinite.
  if (denominator == 0.0) {
    partition_error(routine);
    return false;
  }
  y = numerator / denominator;
  return true;
}

// A change does not depend on the current level, so every equal step gets the same piece and no
// zero denominator can arise from the level. A change of 12 over 3 steps in each of 2 subintervals
// gives 2 per pass.
bool change_piece(const Routine& routine, const ShockPartition& at, double x, double& y) {
  const bool accurate = cplog1.accurate_run;
  if (at.automatic_accuracy) {
    y = accurate ? x / at.steps : x * at.length / at.steps;
  } else if (cplog2.variable_steps) {
    if (accurate) {
      routine.internal_error("E-CPVRSL and CPCASE not consistent");
      return false;
    }
    y = x * at.length * cpdbl2.cpslen;
  } else {
    y = accurate ? x / at.steps : x / (static_cast<double>(at.steps) * at.subintervals);
  }
  return true;
}

}  // namespace

// Replaces the totals in dqinc5::shock by the pieces of one pass, in place. The totals must
// therefore be read again with read_total_shocks before each call; a second call on the same
// values would divide them twice.
void zgpshk(const ShockPartition& partition, Status& status) {
  const Routine routine("ZGPSHK", status);
  // The start checks already cover all calculations, subintervals and passes, so they run only on
  // the very first one.
  const bool start = partition.subinterval == 1 && partition.calculation == 1 && partition.pass == 1;
  int walked = 0;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const char type = dqinc1::cvctp(v);
    for (int i = 1; i <= dqinc1::shcomp(v); ++i) {
      // The shocks lie in one list, variable after variable, so the running count is the position
      // of the component's shock.
      const int k = ++walked;
      // A shock that was not read is not divided (nor looked at beyond the array); the count check after the
      // walk reports the difference.
      if (k > dqinc5::tshock) continue;
      const double x = dqinc5::shock(k);
      double y = x;
      switch (type) {
        case 'p':
          if (start) {
            const float total = dqinc5::shock(k);
            // Above -100 per cent the level stays positive throughout, so the exact-zero search
            // would find nothing.
            if (total <= -100.0f) check_exact_zero(routine, total, trimmed(dqinc1::cvcnam(v)));
            if (status.failed()) return;
            // At -99.9 or above the last-step shock is at most about 100000, below the limit of
            // 200000, so those totals need no check.
            if (gragg() && total >= -100.0f && total < -99.9f) {
              check_last_gragg_step(routine, total, trimmed(dqinc1::cvcnam(v)));
              if (status.failed()) return;
            }
          }
          if (!percentage_piece(routine, partition, x, y)) return;
          break;
        case 'c':
          if (!change_piece(routine, partition, x, y)) return;
          break;
        // The value of this type is written back undivided.
        case 'n': break;
        default: return routine.fail("E-Cannot shock this type of variable");
      }
      dqinc5::shock(k) = static_cast<float>(y);
    }
  }
  if (!Checker(routine).equal(walked, dqinc5::tshock, "E 1 150")) return;
}

void zgnwsh(std::string_view action, Status& status) {
  const Routine routine("ZGNWSH", status);
  const int newton = gicfd("$del_Newton", dqinc1::cvcnam, 1, dqinc1::numcvc, status);
  if (routine.failed()) return;
  if (newton == 0) return routine.internal_error("E-Newton variable not found");
  int before = 0;
  // The shocked components of the variables ahead of $del_Newton fill the list before its own:
  // counts of 3, 0 and 2 put its shock at position 6.
  for (int v = 1; v < newton; ++v) before += dqinc1::shcomp(v);
  const int n = dqinc5::tshock;
  if (before >= n) return routine.internal_error("E-NBEF problem");
  if (action == "only") {
    // Clears the other shocks, so the pass has the Newton shock alone; "add" keeps the pieces that
    // zgpshk left in the list.
    for (int k = 1; k <= n; ++k) dqinc5::shock(k) = 0.0f;
  } else if (action != "add") {
    return routine.internal_error("E-Unexpected ACTION");
  }
  dqinc5::shock(before + 1) = 1.0f;
}

void read_total_shocks(const Routine& routine) {
  Status& status = routine.status();
  const int unit = zgun1.swkun;
  qvrew(unit, status);
  if (routine.failed()) return;
  // The accurate run takes its totals from a different header. The rewind before this makes the
  // search independent of where an earlier read left the file.
  posfil(unit, cplog1.accurate_run ? "SHCI" : "SHOC", status);
  if (routine.failed()) return;
  // The count read becomes tshock, which zgpshk uses as the bound of its walk and zgnwsh as the
  // length of the list.
  dqinc5::tshock = r1r1bd(unit, "MMSHK", dqinc5::shock, 1, status);
  routine.trace();
}

}  // namespace yarv
