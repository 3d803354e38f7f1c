#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

class AccuracySummaries : public RunTest {
 protected:
  AccuracySummaries() { qvseha("off", status); }

  void keep(bool variables, char type, const std::vector<std::string>& lines) {
    const int count = static_cast<int>(lines.size());
    qvaccsum::zgacsall(variables ? "v" : "d", count, status);
    auto& strings = variables ? qvaccsum::varaccsumstrings : qvaccsum::dataaccsumstrings;
    for (int line = 1; line <= count; ++line) strings(line) = padded(lines[line - 1], 132);
    (variables ? qvaccsum::numvarsumstrings : qvaccsum::numdatasumstrings) = count;
    (variables ? qvaccsum::varaccsumtype : qvaccsum::dataaccsumtype) = type;
  }

  // Writes the summaries to sol.sl4 and returns its headers' texts by name (absent ones empty).
  std::vector<std::string> written(std::string_view header) {
    zgun1.slnun = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(zgun1.slnun, "sol.sl4", "new", "header", status));
    qvwiacs("w", status);
    EXPECT_FALSE(status.failed()) << status.text();
    Status closing;
    close_and_free(zgun1.slnun, "keep", closing);
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, "sol.sl4", "old", "header", status));
    std::vector<std::string> texts;
    Status reading;
    const TextArray read = get_strings(unit, header, reading);
    if (!reading.failed()) {
      for (std::int64_t k = 0; k < read.size(); ++k) texts.emplace_back(read[k]);
    }
    close_and_free(unit, "keep", closing);
    return texts;
  }
};

TEST_F(AccuracySummaries, WritesEachKeptSummaryAtTheLengthOfItsLongestLine) {
  keep(true, 'o', {"Summary of convergence", "  all 6 figures"});
  keep(false, '1', {"Data"});
  EXPECT_THAT(written("ACSV"), ElementsAre("Summary of convergence", "  all 6 figures       "));
  EXPECT_THAT(written("ACSD"), ElementsAre("Data"));
}

// A kept summary replaces the one of its own kind; only the overall summary of the variables also empties that
// of the levels values, which every other kind leaves as it was.
TEST_F(AccuracySummaries, AKeptSummaryReplacesItsKindAndTheOverallOneOfTheVariablesDropsTheLevels) {
  struct Case {
    std::string_view type;
    bool variables;
    char kind;
    bool levels_dropped;
  };
  for (const Case& c : {Case{"v", true, '1', false}, Case{"ov", true, 'o', true}, Case{"d", false, '1', false},
                        Case{"od", false, 'o', false}}) {
    SCOPED_TRACE(c.type);
    keep(true, 'x', {"old variables"});
    keep(false, 'y', {"old data", "more"});
    ConvergenceTallies tallies;
    tallies.reset(6);
    std::array<std::string, kConvergenceCodes + 1> labels;
    zgwexs({.summary = true, .keep = true, .type = c.type}, 6, tallies, labels, status);
    ASSERT_FALSE(status.failed()) << status.text();
    const int kept = c.variables ? qvaccsum::numvarsumstrings : qvaccsum::numdatasumstrings;
    EXPECT_GT(kept, 2);
    EXPECT_EQ(c.variables ? qvaccsum::varaccsumtype : qvaccsum::dataaccsumtype, c.kind);
    EXPECT_EQ((c.variables ? qvaccsum::varaccsumstrings : qvaccsum::dataaccsumstrings).size(), kept);
    if (!c.variables) {
      EXPECT_EQ(std::tuple(qvaccsum::numvarsumstrings, qvaccsum::varaccsumtype), std::tuple(1, 'x'));
    } else if (c.levels_dropped) {
      EXPECT_EQ(std::tuple(qvaccsum::numdatasumstrings, qvaccsum::dataaccsumtype,
                           qvaccsum::dataaccsumstrings.size()),
                std::tuple(0, ' ', std::int64_t{0}));
    } else {
      EXPECT_EQ(std::tuple(qvaccsum::numdatasumstrings, qvaccsum::dataaccsumtype,
                           qvaccsum::dataaccsumstrings.size()),
                std::tuple(2, 'y', std::int64_t{2}));
    }
  }
}

// The lines of a summary that is kept are stored as they are written: without memory for one of them, the
// summary fails as its writer's own lack of memory, traced under its name, and no summary is kept.
TEST_F(AccuracySummaries, NoMemoryForAKeptSummaryLineIsItsWritersAllocationFailure) {
  keep(true, 'x', {"old variables"});
  ConvergenceTallies tallies;
  tallies.reset(6);
  std::array<std::string, kConvergenceCodes + 1> labels;
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      133, [&] { zgwexs({.summary = true, .keep = true, .type = "v"}, 6, tallies, labels, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("ZGWEXS"));
  EXPECT_EQ(std::tuple(qvaccsum::numvarsumstrings, qvaccsum::varaccsumtype), std::tuple(1, 'x'));
}

// The code table is made on the heap too, before it is written, and so is the report of a number of figures
// beyond the counts: whichever of their allocations is refused, the writer fails with its own report (of the
// lack of memory, of the write that had none, or of the figures) and its own trace, not by an exception out
// of it.
TEST_F(AccuracySummaries, NoMemoryForTheCodeTableOrItsRefusalIsItsWritersOwnFailure) {
  ConvergenceTallies tallies;
  tallies.reset(6);
  const struct {
    std::string_view what;
    bool table;
    int machf;
  } cases[] = {{"the code table", true, 6}, {"figures beyond the counts", false, -1}};
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(concat(c.what, ", refused size ", std::to_string(size)));
      status.clear();
      const int unit = open_unit(concat("table", std::to_string(size), ".txt"), "new");
      std::array<std::string, kConvergenceCodes + 1> labels;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        zgwexs({.destination = 'b', .unit = unit, .table = c.table}, c.machf, tallies, labels, status);
      });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(unit, "delete", closing);
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_THAT(traced_routines(shown), ElementsAre("ZGWEXS"));
    }
    EXPECT_GT(refused, 0) << c.what;
  }
}

TEST_F(AccuracySummaries, StartingClearsTheSummariesSoNothingIsWritten) {
  keep(true, '1', {"old summary"});
  qvwiacs("i", status);
  ASSERT_FALSE(status.failed());
  EXPECT_EQ(qvaccsum::numvarsumstrings, 0);
  EXPECT_EQ(qvaccsum::varaccsumtype, ' ');
  EXPECT_TRUE(written("ACSV").empty());
}

TEST_F(AccuracySummaries, RefusesUnknownActionsAndTypesAsInternalErrors) {
  qvwiacs("x", status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Unexpected ACTION:x"));
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  status.clear();
  keep(true, 'z', {"line"});
  zgun1.slnun = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(zgun1.slnun, "sol.sl4", "new", "header", status));
  qvwiacs("w", status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Unexpected VarAccSumType:z"));
  EXPECT_EQ(qveha(), "off");
}

// The summaries go to the Solution file in its own write type: any other than "ha" and "4b" is a fault of the
// program, found before anything is written.
TEST_F(AccuracySummaries, RefusesAnUnknownWriteTypeOfTheSolutionFile) {
  const std::string saved(qvbas1::programslfilewritetype);
  const struct {
    std::string_view write_type;
    std::string_view reason;
  } cases[] = {{"ha", ""}, {"4b", ""}, {"zz", "E-Unexpected WriteType:zz"}, {"", "E-Unexpected WriteType:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write_type);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    keep(true, '1', {"line"});
    zgun1.slnun = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(zgun1.slnun, "sol.sl4", "new", "header", status));
    qvbas1::programslfilewritetype = c.write_type;
    take_terminal();
    qvwiacs("w", status);
    qvbas1::programslfilewritetype = saved;
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.reason.empty());
    if (!c.reason.empty()) {
      EXPECT_THAT(take_terminal(), HasSubstr("QVWIACS"));
    }
    Status closing;
    close_and_free(zgun1.slnun, "keep", closing);
  }
}

// The headers are written without their echo; the echo comes back after the call, and a failure ends the run
// with it still off.
TEST_F(AccuracySummaries, TheEchoOfHeadersComesBackOnlyAfterACallThatSucceeds) {
  const struct {
    std::string action;
    char type;
    std::string reason;
  } cases[] = {{"w", 'o', ""}, {"i", 'o', ""}, {"w", 'z', "E-Unexpected VarAccSumType:z"},
               {"x", 'o', "E-Unexpected ACTION:x"}};
  for (const auto& [action, type, reason] : cases) {
    SCOPED_TRACE(action + type);
    status.clear();
    keep(true, type, {"line"});
    zgun1.slnun = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(zgun1.slnun, "sol.sl4", "new", "header", status));
    qvseha("on", status);
    take_terminal();
    qvwiacs(action, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(qveha(), reason.empty() ? "on" : "off");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("ACSV")));
    Status closing;
    close_and_free(zgun1.slnun, "keep", closing);
  }
}

// The lines of a header are gathered in work memory of the routine: a refusal of it is its own allocation
// failure, with its trace line, not an exception out of it.
TEST_F(AccuracySummaries, WithoutRoomForTheLinesItFailsWithItsOwnTrace) {
  keep(true, 'o', {"Summary of convergence"});
  zgun1.slnun = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(zgun1.slnun, "sol.sl4", "new", "header", status));
  take_terminal();
  // The first of them is the room for the first line.
  const bool thrown = allocations::throws_when_refused(sizeof(std::string), [&] { qvwiacs("w", status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"QVWIACS"}) << shown;
}

// The texts of the internal errors, the action or the write type after their words, and the notice before
// them are made on the heap. Every allocation of 1 to 1024 bytes that each refusal makes is refused in turn:
// a refusal is the routine's own allocation failure, traced once under its name, and no std::bad_alloc leaves
// it.
TEST_F(AccuracySummaries, EveryAllocationOfItsInternalErrorsIsItsOwnFailure) {
  const std::string saved(qvbas1::programslfilewritetype);
  const struct {
    std::string_view action;
    std::string_view write_type;
    std::string_view reason;
  } cases[] = {
      {"an unknown action of some length", "ha", "E-Unexpected ACTION:an unknown action of some length"},
      {"w", "an unknown write type", "E-Unexpected WriteType:an unknown write type"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      take_terminal();
      qvbas1::programslfilewritetype = c.write_type;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { qvwiacs(c.action, status); });
      qvbas1::programslfilewritetype = saved;
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_THAT(std::string(status.text()),
                  ::testing::AnyOf(::testing::Eq("E-Insufficient memory"), ::testing::Eq(c.reason)));
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVWIACS)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
