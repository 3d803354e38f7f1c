#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/solutions.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The set S ("e1" to "e11"); x(S), a percentage change endogenous in e2 to e11 only (rows 1 to 10), and y(S),
// an ordinary change endogenous in all components (rows 11 to 21).
class RefinementWarnings : public RunTest {
 protected:
  RefinementWarnings() { describe_system(); }

  void describe_system() {
    dqinc5::allst("p", 1, status);
    dqinc3::allel("p", 11, status);
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "S";
    dqinc5::ssz(1) = 11;
    dqinc5::szub(1) = 11;
    dqinc5::stelst(1) = 'k';
    dqinc5::sttp(1) = 'n';
    dqinc5::stpostsim(1) = 'n';
    dqinc5::elad(1) = 1;
    for (int e = 1; e <= 11; ++e) dqinc3::stel(e) = "e" + std::to_string(e);
    using namespace dqinc1;
    allcvc(2, status);
    allcvs(2, status);
    numcvc = 2;
    const char types[] = {'p', 'c'};
    for (int v = 1; v <= 2; ++v) {
      cvcnam(v) = v == 1 ? "x" : "y";
      cvcncp(v) = 11;
      cvctp(v) = types[v - 1];
      cvcnin(v) = 1;
      cvcstn(v) = 1;
    }
    endcmp(1) = 10;
    endcmp(2) = 11;
    dqinc5::allmli(12, status);
    for (int k = 1; k <= 10; ++k) dqinc5::endlst(k) = k + 1;
    dqinc5::tndlst = 10;
    totrow = 21;
    dqinc5::itrefaccwarnvalues.allocate(std::int64_t{21}, status);
    EXPECT_EQ(status.text(), "");
    x.assign(21, 1.0f);
    for (int j = 1; j <= 21; ++j) dqinc5::itrefaccwarnvalues(j) = 1.0f;
  }

  // Row j ends at value after it was `figs` figures larger during the refinement.
  void row(int j, float value, double figs) {
    x[static_cast<std::size_t>(j - 1)] = value;
    dqinc5::itrefaccwarnvalues(j) = static_cast<float>(std::fabs(value) * std::pow(10.0, figs));
  }

  std::string warnings() {
    take_terminal();
    refinement_accuracy_warnings("Cumulative solution", x, status);
    return terminal();
  }

  std::vector<float> x;
};

TEST_F(RefinementWarnings, LargeLossesOfLargeResultsAreWarnedAboutByTheirComponents) {
  row(1, 0.2f, 3.5);    // x("e2")
  row(2, 0.2f, 2.9);    // x("e3"): too few figures lost
  row(3, 0.05f, 6.0);   // x("e4"): a percentage change below 0.1
  row(11, 4.9f, 5.0);   // y("e1"): an ordinary change below 5
  row(12, 5.0f, 11.5);  // y("e2")
  const std::string output = warnings();
  EXPECT_EQ(status.text(), "W-Iterative refinement accuracy warnings");
  EXPECT_THAT(output, HasSubstr("ITERATIVE REFINEMENT ACCURACY WARNINGS"));
  EXPECT_THAT(output, HasSubstr("that the Cumulative solution results for the following variables"));
  EXPECT_THAT(output, HasSubstr(R"(x("e2"). Result:)"));
  EXPECT_THAT(output, HasSubstr("[Lose 3 figs.]"));
  EXPECT_THAT(output, HasSubstr(R"(y("e2"). Result:)"));
  EXPECT_THAT(output, HasSubstr("[Lose at least 10 figs.]"));
  for (const std::string absent : {R"(x("e3"))", R"(x("e4"))", R"(y("e1"))", "x(S)", "suppressed"}) {
    EXPECT_THAT(output, Not(HasSubstr(absent))) << absent;
  }
  EXPECT_THAT(output, HasSubstr(" [End of iterative refinement accuracy warnings for Cumulative solution]"));
  EXPECT_EQ(qvwrn("hm"), 2);
}

TEST_F(RefinementWarnings, WarningsAfterTheTenthAreCountedOnly) {
  for (int j = 1; j <= 11; ++j) row(j, 5.0f, 4.0);
  std::string output = warnings();
  EXPECT_THAT(output, HasSubstr(R"(x("e11"). Result:)"));
  EXPECT_THAT(output, Not(HasSubstr(R"(y("e1"))")));
  EXPECT_THAT(output, HasSubstr(" (%% Another 1 iterative refinement accurace warnings\n"));
  EXPECT_THAT(output, HasSubstr("  for this RHS have been suppressed.)"));

  zgdebg::debg(42) = true;
  output = warnings();
  EXPECT_THAT(output, HasSubstr(R"(y("e1"). Result:)"));
  EXPECT_THAT(output, Not(HasSubstr("suppressed")));
}

TEST_F(RefinementWarnings, NoSuspectRowsNoWarnings) {
  EXPECT_EQ(warnings(), "");
  EXPECT_TRUE(status.blank());
}

// The rows of the condensed variables must be the rows of the system: more rows or fewer are a fault of the
// program, reported once the rows are walked, and no row beyond the system's is read.
TEST_F(RefinementWarnings, RowsOfTheVariablesThatAreNotTheSystemsAreAnInternalError) {
  for (const int rows_of_y : {10, 12}) {
    SCOPED_TRACE(rows_of_y);
    dqinc1::endcmp(2) = rows_of_y;
    row(1, 0.2f, 3.5);  // x("e2")
    x.push_back(1.0f);  // a column longer than the system, as those of the right-hand sides may be
    const std::string output = warnings();
    EXPECT_EQ(status.text(), "E-numTested/N mismatch");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: M4828I)"));
    EXPECT_THAT(output, HasSubstr(R"(x("e2"). Result:)"));
    reset_all_state();
    status.clear();
    describe_system();
  }
}

// Each line of the warnings that cannot be written ends them there, traced once by the routine that gives
// them: the names of the later components are not made, so no routine that makes them is traced.
TEST_F(RefinementWarnings, TheWarningsEndAtEachLineThatCannotBeWritten) {
  const auto suspects = [&] {
    row(1, 0.2f, 3.5);    // x("e2")
    row(12, 5.0f, 11.5);  // y("e2")
  };
  for (const std::string_view line : {" ITERATIVE REFINEMENT ACCURACY WARNINGS", "   may not be very accurate.",
                                      R"(  x("e2"). Result:)", " [End of iterative refinement accuracy warnings"}) {
    SCOPED_TRACE(line);
    suspects();
    const std::int64_t room = room_halfway_into(line, [&] { warnings(); }, status);
    ASSERT_GE(room, 0);
    status.clear();

    suspects();
    std::string shown;
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      shown = warnings();
    }
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "M4828I", shown);
    for (const std::string_view naming : {"EQDVLH", "QVCTA2"})
      EXPECT_EQ(std::count(routines.begin(), routines.end(), naming), 0) << shown;
    reset_all_state();
    status.clear();
    describe_system();
  }
}

// The warnings make the names of the components and their lines on the heap: each allocation of them refused
// in turn is the refinement's own allocation failure, traced once under its name, and none comes out of it as
// std::bad_alloc.
TEST_F(RefinementWarnings, EveryAllocationOfTheWarningsIsTheRefinementsOwnFailure) {
  int failed = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    describe_system();
    row(1, 0.2f, 3.5);    // x("e2")
    row(12, 5.0f, 11.5);  // y("e2")
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { refinement_accuracy_warnings("Cumulative solution", x, status); });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << shown;
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: M4828I)"), 1) << shown;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace yarv::test
