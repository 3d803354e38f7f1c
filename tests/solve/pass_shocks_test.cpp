#include <cmath>

#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cplog1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgun1.h"
#include "solve/internal/pass_columns.h"
#include "solve/internal/pass_shocks.h"
#include "tests/solve/small_system.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class PassShocks : public SmallSystem {
 protected:
  // x1 (percentage change) and x2 (ordinary change), one component each, both shocked.
  void one_shock_each(float percent, float change) {
    describe(2, {1, 1}, "ss");
    dqinc1::cvctp(1) = 'p';
    dqinc5::allsh(4, status);
    dqinc5::tshock = 2;
    totals = {percent, change};
  }
  void restore_totals() {
    dqinc5::shock(1) = totals[0];
    dqinc5::shock(2) = totals[1];
  }
  std::vector<float> pieces(int subintervals, int steps) {
    std::vector<float> result;
    zgpf1.nsubint = subintervals;
    dqinc5::mstsl(1) = steps;
    for (int r = 1; r <= subintervals; ++r) {
      for (int p = 1; p <= steps; ++p) {
        restore_totals();
        zgpshk({.step = p, .pass = p, .steps = steps, .subinterval = r, .subintervals = subintervals}, status);
        result.push_back(dqinc5::shock(1));
      }
    }
    return result;
  }
  std::array<float, 2> totals{};
};

TEST_F(PassShocks, EqualStepsInTheLevels) {
  one_shock_each(-100.0f, 6.0f);
  EXPECT_THAT(pieces(2, 2), ElementsAre(-25.0f, ::testing::FloatNear(-33.3333f, 1e-3f), -50.0f, -100.0f));
  ASSERT_FALSE(status.failed()) << status.text();
  restore_totals();
  zgpshk({.step = 1, .steps = 3, .subinterval = 1, .subintervals = 1}, status);
  EXPECT_EQ(dqinc5::shock(2), 2.0f);
}

TEST_F(PassShocks, ALevelsValueOfExactlyZeroIsRefused) {
  one_shock_each(-100.0f, 0.0f);
  cpch1.method = "gragg";
  zgpf1.nsubint = 2;
  dqinc5::mstsl(1) = 2;
  restore_totals();
  zgpshk({.step = 1, .steps = 2, .subinterval = 1, .subintervals = 2}, status);
  EXPECT_EQ(status.text(), "E-Will not be able to partition shock");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("levels) during subinterval number 2,"));
  EXPECT_THAT(output, HasSubstr("midpoint method rather than Gragg's method."));
}

// A levels value that is zero before a pass of equal steps cannot be divided either, though the start checks did
// not see it coming: after a first subinterval that took it to zero, or in the accurate run of a simulation with
// complementarities.
TEST_F(PassShocks, ALevelsValueZeroBeforeAPassOfEqualStepsIsAPartitionError) {
  const struct {
    const char* what;
    bool accurate_run;
    int step, steps, subinterval, subintervals;
  } cases[] = {{"second of two subintervals", false, 1, 1, 2, 2}, {"accurate run", true, 2, 2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    one_shock_each(-200.0f, 0.0f);
    cplog1.accurate_run = c.accurate_run;
    zgpf1.nsubint = c.subintervals;
    dqinc5::mstsl(1) = c.steps;
    restore_totals();
    take_terminal();
    zgpshk({.step = c.step, .pass = c.step, .steps = c.steps, .subinterval = c.subinterval,
            .subintervals = c.subintervals},
           status);
    EXPECT_EQ(status.text(), "E-Partition shock error");
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("Levels value is zero before this substep."));
    // One message of two lines, the second straight below the first.
    EXPECT_THAT(output, HasSubstr("\n  Error partitioning shock in automatic accuracy case.\n"
                                  "  Levels value is zero before this substep.\n"));
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPSHK)"));
    EXPECT_EQ(dqinc5::shock(1), -200.0f);
    status.clear();
    reset_all_state();
  }
}

// The report of a levels value of exactly zero is one message, whose sentence runs on from line to line; only
// the passes of a later subinterval follow on a line of their own.
TEST_F(PassShocks, AnExactlyZeroLevelsValueIsReportedInOneRunningMessage) {
  const struct {
    int subintervals;
    std::string_view lines;
  } cases[] = {
      {1, "exactly zero (in\n   levels) after 2 passes of the 3-pass simulation.\n  This would make"},
      {2, "exactly zero (in\n   levels) during subinterval number 2,\n   after 2 passes of the 3-pass simulation.\n"},
  };
  one_shock_each(-100.0f, 0.0f);
  cpch1.method = "gragg";
  dqinc5::mstsl(1) = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subintervals);
    status.clear();
    zgpf1.nsubint = c.subintervals;
    restore_totals();
    take_terminal();
    zgpshk({.step = 1, .steps = 2, .subinterval = 1, .subintervals = c.subintervals}, status);
    EXPECT_EQ(status.text(), "E-Will not be able to partition shock");
    EXPECT_THAT(terminal(), HasSubstr(std::string(c.lines)));
  }
}

TEST_F(PassShocks, AHugeLastGraggStep) {
  one_shock_each(-99.99f, 0.0f);
  cpch1.method = "gragg";
  dqinc5::mstsl(1) = 2;
  restore_totals();
  zgpshk({.step = 1, .steps = 2}, status);
  EXPECT_EQ(status.text(), "E-Gragg not suitable this shock");
  status.clear();
  zgdebg::debg(223) = true;
  restore_totals();
  zgpshk({.step = 1, .steps = 2}, status);
  EXPECT_EQ(status.text(), "W-Gragg not suitable this shock");

  // Insisted on, the check goes on to the other calculations: with 2 and 4 steps V is about 500000 and 250000,
  // with 8 about 125000, so the first two are reported.
  status.clear();
  zgpf1.nmstsl = 3;
  dqinc5::mstsl(2) = 4;
  dqinc5::mstsl(3) = 8;
  restore_totals();
  take_terminal();
  zgpshk({.step = 1, .steps = 2}, status);
  EXPECT_EQ(status.text(), "W-Gragg not suitable this shock");
  const std::string output = terminal();
  const std::string_view report = "That would result in a very large shock of";
  std::size_t reports = 0;
  for (std::size_t at = output.find(report); at != std::string::npos; at = output.find(report, at + 1)) ++reports;
  EXPECT_EQ(reports, 2u) << output;
}

TEST_F(PassShocks, TheNewtonShock) {
  describe(2, {1, 1}, "ss");
  dqinc1::cvcnam(2) = "$Del_Newton";
  dqinc5::allsh(4, status);
  dqinc5::tshock = 2;
  dqinc5::shock(1) = 5.0f;
  zgnwsh("add", status);
  EXPECT_EQ(std::tuple(dqinc5::shock(1), dqinc5::shock(2)), std::tuple(5.0f, 1.0f));
  zgnwsh("only", status);
  EXPECT_EQ(std::tuple(dqinc5::shock(1), dqinc5::shock(2)), std::tuple(0.0f, 1.0f));
  dqinc1::cvcnam(2) = "x2";
  zgnwsh("add", status);
  EXPECT_EQ(status.text(), "E-Newton variable not found");
}

// x1 has three components: 1 endogenous, 2 shocked, 3 exogenous; x2 is shocked in its only one.
TEST_F(PassShocks, ColumnStatusesAndShocksOfAPass) {
  describe(2, {3, 1}, "nsxs");
  dqinc5::allsh(4, status);
  zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
  ASSERT_EQ(OutputRecord().text("SHOC").write(zgun1.swkun), iostat::ok);
  const std::vector<float> totals{4.0f, 8.0f};
  wr1r1b(zgun1.swkun, totals, 1, 2, status);
  dqinc1::fmrhsc = true;
  zgpf1.nsteps = 2;
  zgpf1.kmstsl = 1;
  PassContext context;
  context.kpass = 1;
  StepState step;
  zgprs(context, step, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(std::string(dqinc5::shenv.slice(1, 4).begin(), dqinc5::shenv.slice(1, 4).end()), "nsxs");
  EXPECT_THAT(dqinc5::xshock.slice(1, 4), ElementsAre(0.0f, 2.0f, 0.0f, 4.0f));
  EXPECT_THAT(dqinc5::lhsmap.slice(1, 4), ElementsAre(1, 0, 0, 0));
}

// What goes wrong while the total shocks are read, or while they are divided, is traced to the routine of the
// pass: reading them is one of its steps.
TEST_F(PassShocks, FaultsOfTheTotalShocksAreTracedToThePassRoutine) {
  describe(2, {1, 1}, "ss");
  dqinc1::cvctp(1) = 'p';
  dqinc5::allsh(4, status);
  zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
  ASSERT_EQ(OutputRecord().text("SHCK").write(zgun1.swkun), iostat::ok);
  wr1r1b(zgun1.swkun, std::vector<float>{4.0f, 8.0f}, 1, 2, status);
  dqinc1::fmrhsc = true;
  zgpf1.nsteps = 2;
  zgpf1.kmstsl = 1;
  PassContext context;
  context.kpass = 1;
  StepState step;
  zgprs(context, step, status);
  EXPECT_TRUE(status.failed());
  std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("SHOC"));
  EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPRS)"));
  EXPECT_THAT(output, Not(HasSubstr("ZGRSHK")));

  // One shock read for two shocked components: the count check after the walk.
  status.clear();
  take_terminal();
  dqinc5::tshock = 1;
  dqinc5::shock(1) = 4.0f;
  zgpshk({.step = 1, .steps = 2}, status);
  EXPECT_EQ(status.text(), dcdev("E 1 150"));
  output = terminal();
  EXPECT_THAT(output, HasSubstr("Two unequal integers should have been equal."));
  EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPSHK)"));
}

// A failed check of the pass routine, or of the partition that the step solver asks for, ends that routine's
// trace with the status, and the routine is traced once.
TEST_F(PassShocks, AFailedCheckEndsTheTraceOfItsRoutineWithTheStatus) {
  const struct {
    std::string_view routine, code;
    void (*fault)();
  } cases[] = {
      {"ZGPRS", "E 1 123", [] { dqinc1::totcol = dqinc5::mmncol + 1; }},
      {"ZGPSHK", "E 1 150", [] { dqinc5::tshock = 1; }},  // one total shock for two shocked components
  };
  describe(2, {1, 1}, "ss");
  dqinc5::allsh(4, status);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    status.clear();
    dqinc1::totcol = 2;
    dqinc5::tshock = 2;
    c.fault();
    take_terminal();
    PassContext context;
    context.kpass = 1;
    zgpf1.nsteps = 2;
    zgpf1.kmstsl = 1;
    StepState step;
    if (c.routine == "ZGPRS") {
      zgprs(context, step, status);
    } else {
      zgpshk(context, step, status);
    }
    EXPECT_EQ(status.text(), dcdev(c.code));
    const std::string output = terminal();
    const std::string trace = concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")");
    EXPECT_THAT(output, HasSubstr(concat(trace, "\n   (", dcdev(c.code), ")\n")));
    EXPECT_EQ(output.find(trace), output.rfind(trace)) << output;
  }
}

// A pass of Newton corrections counts among the passes shown but is no Euler step: the piece of a
// percentage shock is that of the Euler step, after however many corrections.
TEST_F(PassShocks, APercentageShockIsDividedByTheEulerStepNotByThePassShown) {
  const struct {
    int euler_step, pass_shown;
  } cases[] = {{1, 1}, {2, 2}, {2, 3}, {3, 5}, {4, 7}};
  one_shock_each(10.0f, 8.0f);
  zgpf1.nsubint = 1;
  zgpf1.ksint = 1;
  zgpf1.nsteps = 4;
  zgpf1.kmstsl = 1;
  dqinc5::mstsl(1) = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(qvaitc(c.euler_step), " ", qvaitc(c.pass_shown)));
    restore_totals();
    zgpf1.kpass = c.euler_step;
    PassContext context;
    context.kpass = c.pass_shown;
    StepState step;
    zgpshk(context, step, status);
    ASSERT_FALSE(status.failed()) << status.text();
    // Equal steps in the levels: 100 x / (100 q + (p - 1) x).
    const double piece = 100.0 * 10.0 / (100.0 * 4 + (c.euler_step - 1) * 10.0);
    EXPECT_EQ(dqinc5::shock(1), static_cast<float>(piece));
    EXPECT_EQ(dqinc5::shock(2), 2.0f);
  }
}

// A pass of Newton corrections only reads the total shocks as well; then only the Newton variable is shocked.
TEST_F(PassShocks, ANewtonCorrectionPassReadsTheTotalShocksFirst) {
  describe(2, {1, 1}, "ss");
  dqinc1::cvcnam(2) = "$del_Newton";
  dqinc5::allsh(4, status);
  zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
  ASSERT_EQ(OutputRecord().text("SHOC").write(zgun1.swkun), iostat::ok);
  wr1r1b(zgun1.swkun, std::vector<float>{4.0f, 8.0f}, 1, 2, status);
  dqinc5::tshock = 0;
  dqinc1::fmrhsc = true;
  zgpf1.nsteps = 2;
  zgpf1.kmstsl = 1;
  PassContext context;
  context.kpass = 2;
  StepState step;
  step.newton.mode = 'n';
  zgprs(context, step, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(dqinc5::tshock, 2);
  EXPECT_THAT(dqinc5::xshock.slice(1, 2), ElementsAre(0.0f, 1.0f));
}

// Three subtotals over the shocked columns 2 to 6: x1 has an endogenous and two shocked components, x2 and x3
// are shocked in all of theirs. Each subtotal's columns come from its own record of the SBT file: the first
// over part of x1, the second over the whole of x2, the third over the other part of x1 and the whole of x3.
TEST_F(PassShocks, EachSubtotalMarksItsOwnShockedColumns) {
  dqinc5::mmsbt = 3;
  describe(2, {3, 2, 1}, "nsssss");
  dqinc1::sbcomp.allocate(std::int64_t{3}, status);
  dqinc5::nsubto = 3;
  dqinc5::allsh(10, status);
  zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
  ASSERT_EQ(OutputRecord().text("SHOC").write(zgun1.swkun), iostat::ok);
  wr1r1b(zgun1.swkun, std::vector<float>{1, 2, 3, 4, 5}, 1, 5, status);
  zgun1.sbtun = open_unit("run.sbt", "new", "unformatted");
  const struct {
    std::vector<int> counts, list;
  } subtotals[] = {{{1, 0, 0}, {3}}, {{0, 2, 0}, {}}, {{1, 0, 1}, {2}}};
  const Routine routine("TEST", status);
  for (int t = 1; t <= 3; ++t) {
    const auto& subtotal = subtotals[t - 1];
    const int entries = static_cast<int>(subtotal.list.size());
    ASSERT_TRUE(OutputRecord::tagged().integer(t).write(zgun1.sbtun, routine));
    ASSERT_TRUE(OutputRecord::tagged().text(concat("subtotal ", qvaitc(t)), 77).write(zgun1.sbtun, routine));
    ASSERT_TRUE(OutputRecord::tagged().integer(entries).write(zgun1.sbtun, routine));
    wr1i1b(zgun1.sbtun, subtotal.counts, 1, 3, status);
    wr1i1b(zgun1.sbtun, subtotal.list, 1, entries, status);
  }
  dqinc1::fmrhsc = true;
  zgpf1.nsteps = 1;
  zgpf1.kmstsl = 1;
  PassContext context;
  context.kpass = 1;
  StepState step;
  zgprs(context, step, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const auto statuses = [](int set) {
    std::string text;
    for (int j = 1; j <= 6; ++j) text += dqinc5::shenv(j, set);
    return text;
  };
  EXPECT_EQ(statuses(1), "nsssss");
  EXPECT_EQ(statuses(2), "nxsxxx");
  EXPECT_EQ(statuses(3), "nxxssx");
  EXPECT_EQ(statuses(4), "nsxxxs");
  EXPECT_THAT(dqinc5::xshock.slice(1, 6), ElementsAre(0, 1, 2, 3, 4, 5));
  // The descriptions are read past without a copy of their 77 characters taken from the heap, so that the
  // marking of the subtotals cannot end with something thrown past the routine's report.
  for (int set = 2; set <= 4; ++set) {
    for (int j = 1; j <= 6; ++j) dqinc5::shenv(j, set) = ' ';
  }
  const allocations::Refusal refusal =
      allocations::refuse_allocation(78, [&] { zgprs(context, step, status); });
  EXPECT_FALSE(refusal.thrown);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(statuses(4), "nsxxxs");
}

}  // namespace
}  // namespace yarv::test
