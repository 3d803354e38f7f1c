#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/common/fqwens.h"
#include "frame/common/mslave.h"
#include "frame/common/zgrcw1.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::FloatEq;
using ::testing::FloatNear;

class ConvergenceOverSubintervals : public ResultsTest {
 protected:
  ConvergenceOverSubintervals() {
    dqinc5::allmv(kComponents + 1, status);
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // The steps of one calculation of subinterval ksint, each moving every component by `change`.
  void steps(int ksint, int kmstsl, int nsteps, const SubintervalFractions& fractions, const std::vector<float>& change) {
    zgpf1.ksint = ksint;
    zgpf1.kmstsl = kmstsl;
    zgpf1.nsteps = nsteps;
    for (int step = 1; step <= nsteps; ++step) {
      zgpf1.kpass = step;
      for (int i = 1; i <= kComponents; ++i) dqinc5::fulsol(i) = change[static_cast<std::size_t>(i - 1)];
      zgsmv(context, fractions, status);
    }
  }
};

TEST_F(ConvergenceOverSubintervals, KeepsTheLargestAndTheAverageRateOfTheSubinterval) {
  const SubintervalFractions first{.done = 0.0, .length = 0.25, .end = 0.25};
  zgpf1.ksint = 1;
  zgpf1.kmstsl = 1;
  zgpf1.nsteps = 2;
  // Steps of 0.125: rates 8 and 24, so the average over the calculation is 16.
  zgpf1.kpass = 1;
  dqinc5::fulsol(1) = 1.0f;
  zgsmv(context, first, status);
  zgpf1.kpass = 2;
  dqinc5::fulsol(1) = -3.0f;
  zgsmv(context, first, status);
  EXPECT_THAT(dqinc5::mvmaxc(1), FloatEq(24.0f));
  EXPECT_THAT(dqinc5::mvmeac(1), FloatEq(16.0f));
  EXPECT_EQ(dqinc5::mvsint(1), 0);
}

// Steps of no length move nothing per unit of length: neither their rates nor the average of them are made
// of a division by zero.
TEST_F(ConvergenceOverSubintervals, StepsOfNoLengthLeaveFiniteRates) {
  steps(1, 1, 3, {.done = 0.0, .length = 0.0, .end = 0.0}, {1.0f, -2.0f, 0.0f, 3.0f});
  for (int i = 1; i <= kComponents; ++i) {
    SCOPED_TRACE(i);
    EXPECT_THAT(dqinc5::mvmaxc(i), FloatEq(0.0f));
    EXPECT_THAT(dqinc5::mvmeac(i), FloatEq(0.0f));
  }
}

TEST_F(ConvergenceOverSubintervals, ReportsAnOscillatingComponentThatMovesFarFasterThanBefore) {
  const SubintervalFractions first{.done = 0.0, .length = 0.25, .end = 0.25};
  steps(1, 1, 1, first, {1.0f, 1.0f, 0.0f, 1.0f});  // rates 4, 4, 0, 4
  zgcrmv({}, {.done = 0.25, .length = 0.25}, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::mvmeap(1), FloatEq(4.0f));

  const SubintervalFractions second{.done = 0.25, .length = 0.25, .end = 0.5};
  steps(2, 1, 1, second, {100.0f, 100.0f, 0.001f, 1.0f});  // rates 400, 400, 0.004, 4
  dqinc5::mvxtpc(1) = 'b';  // pc(1) and ch oscillate; pc(2) moves as fast but does not
  dqinc5::mvxtpc(3) = 'b';
  // The main program holds done already at the end of the second subinterval.
  zgcrmv({}, {.done = 0.5, .length = 0.25}, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr("%%Convergence problem with pc(1)."));
  // Each problem line is followed by the rates that made it one.
  EXPECT_THAT(out, HasSubstr("  %%Convergence problem with pc(1).\n"
                             "   [This subinterval moved by 400.00000. Previous average is 4.0000000.]\n"));
  EXPECT_THAT(out, HasSubstr("%%Convergence problem with ch."));        // a previous average of 0
  EXPECT_THAT(out, Not(HasSubstr("pc(2)")));
  EXPECT_EQ(dqinc5::mvsint(1), 2);
  EXPECT_EQ(dqinc5::mvsint(2), 0);
  EXPECT_EQ(dqinc5::mvsint(3), 2);
  EXPECT_EQ(dqinc5::mvsint(4), 0);
  EXPECT_THAT(dqinc5::mvmeap(1), FloatEq((4.0f * 0.5f + 400.0f * 0.25f) / 0.75f));

  zgwmve(status);
  EXPECT_EQ(status.text(), "W-Convergence problems");
  const std::string warnings = take_terminal();
  EXPECT_THAT(warnings, HasSubstr("One or more convergence problems have been reported;"));
  EXPECT_THAT(warnings, ::testing::StartsWith(
                            " %%WARNING. One or more convergence problems have been reported;\n"
                            "  search for '%%Convergence problem' in your log file to see them.\n"
                            "  %% pc(1) in subinterval number 2.\n"));
  EXPECT_THAT(warnings, HasSubstr("%% ch in subinterval number 2."));
}

// Where the warning line cannot be written, the warning ends there, traced once: the components with problems
// are not named, so no routine that names them is traced.
TEST_F(ConvergenceOverSubintervals, AWarningThatCannotBeWrittenNamesNoComponent) {
  constexpr std::string_view line = " %%WARNING. One or more convergence problems have been reported;";
  dqinc5::mvsint(1) = 2;
  dqinc5::mvsint(3) = 2;
  const std::int64_t room = room_halfway_into(line, [&] { zgwmve(status); }, status, "W-Convergence problems");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgwmve(status);
  }
  const std::string shown = take_terminal();
  const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
  expect_traced_last_and_once(routines, "ZGWMVE", shown);
  EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGCVAC"), 0) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("in subinterval number"))) << shown;
}

// The names of the components with problems and the lines about them are made on the heap: memory refused for
// any of them ends the check or the warnings as the routine's own allocation failure, with its trace, and
// nothing escapes from the call.
TEST_F(ConvergenceOverSubintervals, MemoryRefusedToTheReportsIsTheirAllocationFailure) {
  for (const std::string_view routine : {"ZGCRMV", "ZGWMVE"}) {
    SCOPED_TRACE(routine);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      zgpf1.ksint = 2;
      for (int i = 1; i <= kComponents; ++i) {
        dqinc5::mvmeap(i) = 1.0f;
        dqinc5::mvmaxc(i) = 100.0f;
        dqinc5::mvxtpc(i) = 'b';
        dqinc5::mvsint(i) = 2;
      }
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (routine == "ZGCRMV") {
          zgcrmv({}, {.done = 0.5, .length = 0.25}, status);
        } else {
          zgwmve(status);
        }
      });
      const std::string told = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed()) << told;
      const std::vector<std::string> traced = traced_routines(told);
      EXPECT_FALSE(traced.empty()) << told;
      EXPECT_THAT(traced, ::testing::Each(::testing::Eq(routine))) << told;
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(ConvergenceOverSubintervals, ARejectedSubintervalLeavesNothingAndAStopEndsTheRun) {
  zgrcw1.automatic_accuracy = true;
  steps(1, 1, 1, {.done = 0.0, .length = 0.25}, {1.0f, 1.0f, 1.0f, 1.0f});
  zgcrmv({.accepted = true}, {.done = 0.25, .length = 0.25}, status);
  steps(2, 1, 1, {.done = 0.25, .length = 0.25}, {100.0f, 100.0f, 100.0f, 100.0f});
  for (int i = 1; i <= kComponents; ++i) dqinc5::mvxtpc(i) = 'b';
  zgcrmv({.accepted = false}, {.done = 0.25, .length = 0.125}, status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(take_terminal(), "");
  EXPECT_THAT(dqinc5::mvmeap(1), FloatEq(4.0f));
  EXPECT_EQ(dqinc5::mvsint(1), 0);
  zgwmve(status);
  EXPECT_TRUE(status.blank());
  zgcrmv({.accepted = false, .must_stop = true}, {.done = 0.25, .length = 0.125}, status);
  EXPECT_EQ(status.text(), "E-Insufficient accuracy");
  EXPECT_EQ(dqinc5::mvsint(1), 2);
}

// The summary of the warnings about equations not satisfied very accurately.
class EquationWarnings : public RunTest {};

TEST_F(EquationWarnings, SeparatesTheWarningsOfRedoneSubintervalsAndEndsTheRunBeyondOneHundred) {
  struct Case {
    bool automatic;
    int total;
    int kept;
    std::string message;
    std::string final_status;
  };
  const std::vector<Case> cases{
      {true, 150, 0, "all\n   such warnings were in subintervals which were redone.", ""},
      {true, 150, 101, "There were also 49 such warnings", "E-Too many equations not well satisfied"},
      {true, 40, 40, "There have been 40 warnings about", ""},
      {false, 100, 0, "There have been 100 warnings about", ""},
      {false, 101, 0, "There have been 101 warnings about", "E-Too many equations not well satisfied"},
      {false, 0, 0, "", ""},
      {true, 0, 0, "", ""},
      {false, 5, 3, "", "E-Expect NWENSAllOKSubint=0"},
  };
  for (const Case& c : cases) {
    Status result;
    zgrcw1.automatic_accuracy = c.automatic;
    fqwens.count = c.total;
    fqrens(c.kept, result);
    EXPECT_EQ(result.text(), c.final_status) << c.total << " " << c.kept;
    const std::string out = take_terminal();
    if (c.message.empty()) {
      EXPECT_THAT(out, Not(HasSubstr("warnings about"))) << c.total;
    } else {
      EXPECT_THAT(out, HasSubstr(c.message)) << c.total << " " << c.kept;
      EXPECT_THAT(out, HasSubstr("12.6.1")) << c.total;
    }
  }
}

// Too many warnings end the run only after all its output files are written, and the message says that they
// stand: a result keeps its name, where the results of other failures, and a servant's, are given up.
TEST_F(EquationWarnings, OutputFilesStayWhenTooManyWarningsEndTheRun) {
  struct Case {
    int total;
    int kept;
    bool servant;
    std::string final_status;
    std::string on_disk;  // the result's name holds this after the run has stopped
  };
  const std::vector<Case> cases{
      {101, 0, false, "E-Too many equations not well satisfied", "this run's results"},
      {100, 0, false, "", "this run's results"},
      {5, 3, false, "E-Expect NWENSAllOKSubint=0", "an earlier run's results"},
      {101, 0, true, "E-Too many equations not well satisfied", "an earlier run's results"},
  };
  for (const Case& c : cases) {
    reset_all_state();
    mslave::isslave = c.servant;
    results_held_until_the_end = true;
    write_file("results.sl4", "an earlier run's results\n");
    const int unit = open_unit("results.sl4", "res");
    ASSERT_EQ(write_line(unit, "this run's results"), iostat::ok);
    Status result;
    close_and_free(unit, "keep", result);
    ASSERT_TRUE(result.blank()) << result.text();
    zgrcw1.automatic_accuracy = false;
    fqwens.count = c.total;
    fqrens(c.kept, result);
    EXPECT_EQ(result.text(), c.final_status) << c.total;
    try {
      qvstop(result);
      ADD_FAILURE() << "the run did not stop";
    } catch (const OrderlyStop& stop) {
      EXPECT_EQ(stop.exit_code, c.final_status.empty() ? 0 : 1) << c.total;
    }
    EXPECT_EQ(read_file("results.sl4"), c.on_disk + "\n") << c.total << (c.servant ? " servant" : "");
  }
}

// The summary is written through qvto1 and qvto2 with a status of their own: a LOG that cannot take it shows
// the writers in the trace, and the run's status stays as it was.
TEST_F(EquationWarnings, ASummaryThatCannotBeWrittenIsTracedThroughItsWritersAlone) {
  open_unit("run.log", "new");
  Status result;
  qvslog(true, open_unit("run.log", "old"), 'b', result);  // opened for reading only
  ASSERT_FALSE(result.failed()) << result.text();
  take_terminal();
  zgrcw1.automatic_accuracy = true;
  fqwens.count = 150;
  fqrens(0, result);
  EXPECT_TRUE(result.blank()) << result.text();
  const std::vector<std::string> traced = traced_routines(take_terminal());
  ASSERT_GE(traced.size(), 6u);
  EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 6),
            (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO2", "QVTOW", "QVTOG", "QVTO1"}));
}

// Memory refused for a line of the summary is a failure to print: the summary is cut short there, nothing
// leaves the call, and the status is what it would have been, the limit test included.
TEST_F(EquationWarnings, MemoryRefusedToTheSummaryIsAFailureToPrintIt) {
  struct Case {
    bool automatic;
    int total;
    int kept;
    std::string final_status;
  };
  const Case cases[] = {
      {true, 150, 0, ""},
      {true, 150, 101, "E-Too many equations not well satisfied"},
      {false, 101, 0, "E-Too many equations not well satisfied"},
      {false, 5, 3, "E-Expect NWENSAllOKSubint=0"},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " " << c.kept);
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      Status result;
      zgrcw1.automatic_accuracy = c.automatic;
      fqwens.count = c.total;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { fqrens(c.kept, result); });
      const std::string told = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(result.text(), c.final_status) << told;
      // The manual reference fails on its own status, traced under its own name; the summary is traced only
      // when it ends with its own error.
      const std::vector<std::string> traced = traced_routines(told);
      EXPECT_EQ(std::count(traced.begin(), traced.end(), "FQRENS"), c.final_status.empty() ? 0 : 1) << told;
    }
  }
  // A summary that ends with its internal check before any line writes nothing but its trace, which asks for
  // no memory: that case has no request to refuse.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
