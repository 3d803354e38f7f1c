/*
 * Exercises zgrele, which writes a report of Newton error terms to the terminal, on a small system
 * whose second variable carries the Newton name. The set-up puts the terms and step counters into
 * the shared state that zgrele reads, then empties the terminal, so that what a test reads next
 * comes from the report. The earlier tests check numbers, headings and the cases with nothing to
 * list; the later ones make a log write or a heap request fail and look at the status and the
 * traced routines. Tests that provoke several failures clear the status between rounds.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "frame/common/newtr.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "solve/internal/newton_errors.h"
#include "tests/solve/small_system.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Three scalar equations; the second variable is the Newton variable, its name in other letters.
class NewtonErrors : public SmallSystem {
 protected:
  // Needs at least three terms, one for each equation. The status string grows with
  // newton_components, so that each component of both variables has its letter: 1 gives "nn", 2
  // gives "nnn".
  void set_up(const std::vector<float>& terms, int newton_components = 1) {
    describe(3, {1, newton_components}, std::string(1 + newton_components, 'n'));
    dqinc1::cvcnam(2) = "$DEL_newton";
    dqinc5::all_newterr(3, status);
    ASSERT_FALSE(status.failed()) << status.text();
    for (int r = 1; r <= 3; ++r) dqinc5::newterr(r) = terms[static_cast<std::size_t>(r - 1)];
    // Step 2 in subinterval 1 selects the "start of this simulation step" heading for kind 'u'; a
    // test of another heading must set these after set_up.
    zgpf1.kpass = 2;
    zgpf1.ksint = 1;
    take_terminal();
  }
};

// The sum is |-3| + |4| + |0| = 7 and the norm is sqrt(9 + 16 + 0) = 5. The largest term is 4, in
// E2.
TEST_F(NewtonErrors, TermsAboveTheThresholdWithTheirSumNormAndLargest) {
  set_up({-3.0f, 4.0f, 0.0f});
  zgrele('u', status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Newton error terms (as at the start of this simulation step)."));
  EXPECT_THAT(output, HasSubstr(" Newton error = -3.0000000 in equation E1."));
  EXPECT_THAT(output, HasSubstr(" Newton error = 4.0000000 in equation E2."));
  EXPECT_THAT(output, Not(HasSubstr("in equation E3.")));  // 0 is not above the threshold 0
  EXPECT_LT(output.find("equation E1."), output.find("equation E2."));
  EXPECT_THAT(output, HasSubstr(" Sum of absolute values of the del_Newton terms is 7.0000000."));
  EXPECT_THAT(output, HasSubstr("  The norm of this del_Newton terms vector is 5.0000000."));
  EXPECT_THAT(output, HasSubstr(" Largest $del_Newton term is in equation E2."));
  EXPECT_THAT(output, HasSubstr(" The $del_newton term in this is 4.0000000."));
}

// With a threshold of 1, the term 1 in E3 equals it and is left out. The terms -2 and 2 tie in
// absolute value, so E1 is named as the first, and its term keeps its sign.
TEST_F(NewtonErrors, OnlyTermsStrictlyAboveTheThresholdAreListedAndTheFirstLargestIsNamed) {
  set_up({-2.0f, 2.0f, 1.0f});
  newtr.min_error = 1.0f;
  zgrele('u', status);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("equation E1."));
  EXPECT_THAT(output, Not(HasSubstr("equation E3.")));
  EXPECT_THAT(output, HasSubstr(" Largest $del_Newton term is in equation E1."));
  EXPECT_THAT(output, HasSubstr(" The $del_newton term in this is -2.0000000."));
}

// The sum is still written when no term is listed, but the lines about a largest term are left
// out.
TEST_F(NewtonErrors, AllZeroTermsHaveNoLargest) {
  set_up({0.0f, 0.0f, 0.0f});
  zgrele('u', status);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(" Sum of absolute values of the del_Newton terms is 0.0000000."));
  EXPECT_THAT(output, Not(HasSubstr("Newton error =")));
  EXPECT_THAT(output, Not(HasSubstr("Largest")));
}

TEST_F(NewtonErrors, TheHeadingSaysWhenTheTermsWereMeasured) {
  // post-simulation job, step kind, Euler step, subinterval, heading
  const std::vector<std::tuple<bool, char, int, int, std::string>> cases{
      {true, 'n', 1, 1, "  \n  Final Newton error terms (based on updated data).\n"},
      {false, 'n', 1, 1, "  \n  Newton error terms (as at the start of this Newton correction step).\n"},
      {false, 'u', 1, 1, "  \n  Newton error terms (based on initial data).\n"},
      {false, 'c', 1, 2, "  \n  Newton error terms (at the start of this subinterval).\n"},
      {false, 'u', 3, 1, "  \n  Newton error terms (as at the start of this simulation step).\n"},
  };
  // Must come before the loop: set_up writes kpass and ksint itself and would undo the values of a
  // case.
  set_up({1.0f, 0.0f, 0.0f});
  for (const auto& [postsim, kind, step, subinterval, heading] : cases) {
    zgpostsim1.postsim = postsim;
    zgpf1.kpass = step;
    zgpf1.ksint = subinterval;
    zgrele(kind, status);
    // Taking the output empties it for the next case, so a heading left by an earlier one cannot
    // satisfy this check.
    EXPECT_THAT(take_terminal(), HasSubstr(heading)) << heading;
  }
}

// Two components under the Newton name end the report silently, whereas a missing name gives one
// message; neither is a failure.
TEST_F(NewtonErrors, WithoutTheNewtonVariableOrWithMoreComponentsNothingIsReported) {
  set_up({1.0f, 0.0f, 0.0f}, 2);
  zgrele('u', status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(terminal(), "");
  dqinc1::cvcnam(2) = "x2";
  zgrele('u', status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(terminal(), "  Variable $del_newton not found.\n");
}

TEST_F(NewtonErrors, AFailedMessageEndsTheReportWithItsTraceLine) {
  // With and without the Newton variable, a LOG that cannot be written fails the first message.
  set_up({1.0f, 0.0f, 0.0f});
  // The file has to exist before it can be opened as "old"; the unit from that second opening
  // becomes the log.
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  for (const char* name : {"$del_Newton", "x2"}) {
    dqinc1::cvcnam(2) = name;
    zgrele('u', status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW") << name;
    const std::vector<std::string> routines = traced_routines(take_terminal());
    // Stops here on an empty list, because back() below needs at least one element.
    ASSERT_FALSE(routines.empty()) << name;
    EXPECT_EQ(routines.back(), "ZGRELE") << name;
    EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGRELE"), 1) << name;
    // Without this the second name would start with the failure of the first still in the status.
    status.clear();
  }
}

// Each line of the report that cannot be written ends it there, with its trace line once: the names of the
// equations that the lines after it would show are not looked up, so no routine of those names is traced.
TEST_F(NewtonErrors, TheReportEndsAtEachLineThatCannotBeWritten) {
  const std::vector<float> terms{-3.0f, 4.0f, 0.0f};
  for (const std::string_view line : {" Newton error terms (as at the start of this simulation step).",
                                      " Newton error = -3.0000000 in equation E1.",
                                      " Sum of absolute values of the del_Newton terms is"}) {
    SCOPED_TRACE(line);
    set_up(terms);
    // A first run of the report finds how much room the log needs to fill up partway through the
    // chosen line; a negative result means there is nothing to test with.
    const std::int64_t room = room_halfway_into(line, [&] { zgrele('u', status); }, status);
    ASSERT_GE(room, 0);
    reset_all_state();

    // The measuring run has used the state, which was then reset, so the system and its terms are
    // built again for the run that fails.
    set_up(terms);
    {
      // The full log lasts only for this block, so it is gone before the output is examined.
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      zgrele('u', status);
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "ZGRELE", shown);
    // Comparing the first five characters catches any routine whose name starts with QVEQN.
    for (const std::string& routine : routines) EXPECT_NE(routine.substr(0, 5), "QVEQN") << shown;
    reset_all_state();
    status.clear();
  }
}

// The equations' names and the report's lines are made on the heap: each refusal of that memory ends the
// report as its own allocation failure, with its trace line once, rather than as an exception out of it.
TEST_F(NewtonErrors, MemoryRefusedForANameOrALineIsTheReportsAllocationFailure) {
  int refused = 0;
  // Tries one request size per round. A size that the report never asks for leaves refusal.used
  // false, and the round then checks nothing.
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    // Done outside the refused call, so that only memory requested by the report itself can be
    // refused.
    set_up({-3.0f, 4.0f, 0.0f});
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgrele('u', status); });
    const std::string shown = take_terminal();
    if (refusal.used) {
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
      const std::vector<std::string> routines = traced_routines(shown);
      EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGRELE"), 1) << shown;
    }
    reset_all_state();
    status.clear();
  }
  // Guards against an empty pass: if no size had matched a request, none of the checks above would
  // have run.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
