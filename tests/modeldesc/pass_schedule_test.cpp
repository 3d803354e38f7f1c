/*
 * Small models are run through zgrftd, and the tests compare which statements and coefficients it
 * marks to be done in a given pass. A test sets up the model, loads it through define, may then
 * alter the loaded tables, and calls schedule, which puts the pass into the shared globals and
 * returns the marks as a string with one letter for each statement. The marks of the coefficients
 * come from the same call and are read with calculated afterwards. The request and the globals
 * keep their values from one call to the next within a test, so the order of the expectations
 * matters.
 */
#include "frame/common/cplog1.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The order counts: the value goes into kpass as it is, so the first step is 1 and a later one 2,
// and everything from postsim1 on is taken as a post-simulation pass.
enum Pass { preliminary, first_step, later_step, postsim1, postsim2, postsim3 };

class PassSchedule : public ToyRun {
 protected:
  // Nine coefficients let statements use the numbers 1 to 9. The vector counts from 0, so
  // coefficients[3] is number 4.
  PassSchedule() { model.coefficients.assign(9, {"C"}); }

  // Replaces the statements but keeps the coefficients and variables set before. The assertion
  // leaves only this function, so a failed load does not end the calling test.
  void define(std::vector<aux::Statement> list) {
    model.statements = std::move(list);
    ASSERT_TRUE(load()) << terminal();
  }

  // The letter of each statement, or the status after a failure.
  std::string schedule(Pass pass) {
    zgprei.prelim = pass == preliminary;
    // The first member is true for any post-simulation pass; the other three pick out which one.
    zgpostsim1 = {pass >= postsim1, pass == postsim1, pass == postsim2, pass == postsim3};
    // Both stay at 1, so that kpass alone tells the first step from a later one.
    zgpf1.ksint = zgpf1.kmstsl = 1;
    zgpf1.kpass = pass;
    request.axtun = zgun1.axtun;
    // Groups numbered above numig0 stand for extra statements; with extra_groups at 0 there are
    // none.
    request.numig0 = dqinc5::numig - extra_groups;
    // The status is not cleared first, so a test that goes on after a failure must clear it or
    // load again.
    zgrftd(request, status);
    return status.failed() ? std::string(status.text())
                           : std::string(dqinc5::doig.data(), model.statements.size());
  }

  // One letter for each coefficient, as the last call of schedule left them.
  static std::string calculated() { return {dqinc1::cscalc.begin(), dqinc1::cscalc.end()}; }

  int extra_groups = 0;  // the last ones, which then stand for those of extra statements
  // Everything is asked for at the start; a test switches off, or limits, what it wants left out.
  PassRequest request{
      .displays = {true, true}, .writes = {true, true}, .assertions = true, .equations = true, .nucs = 9};
};

TEST_F(PassSchedule, StepsComputeWhatEquationsUpdatesAndLevelsNeed) {
  model.variables = {{"x", {}, {3}, 5}, {"y", {}, {6}}};
  model.coefficients[3].every_step = 'y';
  define({{"rd", {1}}, {"fm", {2, 1}}, {"fm", {3, 2}}, {"fm", {4}}, {"fm", {5}}, {"fm", {6}}, {"zd", {7}}});
  // This brings in coefficient 3 of x, which statement 3 makes from 2 and statement 2 from 1.
  // Number 4 is marked for every step, and 5 is needed on the first step only. Number 6 belongs to
  // y, which is not selected, so its formula stays out.
  dqinc1::smnd(1) = 'y';
  EXPECT_EQ(schedule(first_step), "yyyyynn");
  EXPECT_EQ(calculated(), "yyyyynynn");
  EXPECT_EQ(schedule(later_step), "yyyynnn");
  EXPECT_EQ(schedule(preliminary), "nnnnnnn");
  request.equations = dqinc1::pgdsim = false;
  EXPECT_EQ(schedule(later_step), "nnnnnnn");
  // The equations are still off here, yet a file pass takes in each read and formula, even that of
  // coefficient 6, and leaves out only the "zd".
  request.file_pass = true;
  EXPECT_EQ(schedule(later_step), "yyyyyyn");
}

TEST_F(PassSchedule, WithoutStatementsOnlyTheCoefficientsThePassNeedsAreMarked) {
  model.variables = {{"x", {}, {3}, 5}, {"y", {}, {6}}};
  model.coefficients[1].every_step = 'y';
  define({});
  // Selects y and so coefficient 6. Number 2 comes from every_step, and 5, from x, is marked on
  // the first step although x is not selected.
  dqinc1::smnd(2) = 'y';
  EXPECT_EQ(schedule(first_step), "");
  EXPECT_EQ(calculated(), "nynnyynnn");
  EXPECT_EQ(schedule(later_step), "");
  EXPECT_EQ(calculated(), "nynnnynnn");
  EXPECT_EQ(schedule(preliminary), "");
  EXPECT_EQ(calculated(), "nnnnnnnnn");
}

TEST_F(PassSchedule, TheFirstStepReadsTheRangeCheckedCoefficientsOfAnyModel) {
  model.coefficients.clear();
  define({});
  EXPECT_EQ(schedule(first_step), "");
  aux::Headers headers = model.table_headers();
  headers.erase("CSRC");
  restart();
  model.write("toy");
  aux::write_headers("toy.axt", headers);
  ASSERT_TRUE(start()) << terminal();
  // The later step goes first: it succeeds without the CSRC header, whereas the failure of the
  // first step would stay in the status.
  EXPECT_EQ(schedule(later_step), "");
  EXPECT_EQ(schedule(first_step), "E-HEADER NOT FOUND");
}

TEST_F(PassSchedule, RangeChecksNeedTheirCoefficientsOnTheFirstStep) {
  model.statements = {{"rd", {1}}, {"rd", {2}}};
  model.write("toy");
  aux::Headers headers = model.table_headers();
  // Index 1 is coefficient 2, so only the second read is needed, and only on the first step.
  headers["CSRC"].strings[1] = "y";
  aux::write_headers("toy.axt", headers);
  ASSERT_TRUE(start());
  EXPECT_EQ(schedule(first_step), "ny");
  EXPECT_EQ(schedule(later_step), "nn");
}

TEST_F(PassSchedule, DisplaysAndWrites) {
  define({{"fm", {1}},
          {"fm", {2}},
          {"fm", {3}},
          {"ds", {1}},
          {.type = "wr", .list = {2}, .written = 'v'},
          {"wr", {3}}});
  // Formula 2 stays out although statement 5 writes coefficient 2: a write of type 'v' does not
  // call for the coefficient's formula, while the plain write of 3 does.
  EXPECT_EQ(schedule(first_step), "ynyyyy");
  EXPECT_EQ(schedule(later_step), "nnnnnn");
  request.displays.every_step = true;
  EXPECT_EQ(schedule(later_step), "ynnynn");
  cplog1.accurate_run = true;
  request.displays.model = false;
  // In the accurate run the writes fall on a later step, and formula 3 with them; the display is
  // off, so formula 1 is not needed.
  EXPECT_EQ(schedule(later_step), "nnynyy");
}

TEST_F(PassSchedule, ThePreliminaryPassServesTheSetsAndWhatComesFree) {
  define({{"rd", {1}},
          {"rd", {2, -1}},
          {"fm", {3}},
          {"fm", {4}},
          {"st", {3}},
          {"fm", {-1, 1}},
          {"fm", {-100, 1, 3}},
          {"fm", {-100, 4}},
          {"wr", {3}},
          {"wr", {4}}});
  // Statement 7 uses 1 and 3, which are worked out anyway, and statement 9 writes 3, so both come
  // free. Statements 8 and 10 need 4, which this pass does not compute, and wait.
  EXPECT_EQ(schedule(preliminary), "yyynnyynyn");
  zgbas1::doasch = 'n';
  request.writes.run = false;
  EXPECT_EQ(schedule(preliminary), "yyynnynnnn");
  EXPECT_EQ(schedule(later_step), "ynyynnyynn");
}

TEST_F(PassSchedule, ReadsFromOneSequenceGoTogether) {
  define({{"rd", {1, 9}}, {"rd", {2, 9}}, {"rd", {3, 9}}, {"rd", {4, 8}}, {"st", {2}}, {"fm", {-100, 2}}});
  // Read 2 is needed by the last formula, and read 1 comes before it in sequence 9, so it goes
  // too; read 3 comes after and is left out. The preliminary pass takes the whole sequence, but
  // not read 4 from sequence 8.
  EXPECT_EQ(schedule(first_step), "yynnny");
  EXPECT_EQ(schedule(later_step), "nynnny");
  EXPECT_EQ(schedule(preliminary), "yyynny");
}

TEST_F(PassSchedule, ARandomFormulaNeedsEveryEarlierOne) {
  const auto random = [](int result) {
    return aux::Statement{.type = "fm", .list = {result}, .random = 'y'};
  };
  define({random(1), {"fm", {2}}, random(3), random(4), {"fm", {-100, 3}}});
  // Formula 3 is needed, so random formula 1 is done before it although nothing uses its result.
  // Plain formula 2 and the later random formula 4 are not.
  EXPECT_EQ(schedule(first_step), "ynyny");
  EXPECT_EQ(schedule(later_step), "nnyny");
}

TEST_F(PassSchedule, ARasFormulaIsDoneForAnyOfItsResults) {
  // The flag decides which places in the list are results: with 'y' the seventh is one and the
  // fourth is not, with 'Y' the other way round.
  for (const auto& [flag, needed, expected] :
       {std::tuple{'y', 7, "yy"}, {'y', 4, "ny"}, {'Y', 4, "yy"}, {'Y', 7, "ny"}}) {
    define({{.type = "fm", .list = {1, 2, 3, 4, 5, 6, 7}, .ras = flag}, {"fm", {-100, needed}}});
    EXPECT_EQ(schedule(later_step), expected) << flag << needed;
  }
}

TEST_F(PassSchedule, MappingsAreWorkedOutOnce) {
  define({{"rd", {1}}, {"fm", {2}}, {"fm", {-100, 1, 2}}});
  // Filling both tables makes every coefficient count as a mapping; it follows define because it
  // changes the loaded tables.
  for (Array<int>* sets : {&dqinc1::csmpdm, &dqinc1::csmpcd}) sets->fill(1);
  EXPECT_EQ(schedule(preliminary), "yyy");
  EXPECT_EQ(schedule(first_step), "yyy");
  EXPECT_EQ(schedule(later_step), "nny");
}

TEST_F(PassSchedule, PostSimulationPasses) {
  request.nucs = 2;
  define({{"rd", {1}},
          {"fm", {2}},
          {"fm", {3}},
          {"fm", {4, -1}, 'y'},
          {"st", {4}, 'y'},
          {"rd", {5}, 'y'},
          {"ds", {5}, 'y'}});
  EXPECT_EQ(schedule(first_step), "nnnnnnn");
  // With nucs at 2, the first of these passes takes coefficients 1 and 2 but not 3. The second
  // does formula 4 for the set statement, and the third adds the read of 5 and its display.
  EXPECT_EQ(schedule(postsim1), "yynnnnn");
  EXPECT_EQ(schedule(postsim2), "nnnynnn");
  EXPECT_EQ(schedule(postsim3), "nnnynyy");
}

TEST_F(PassSchedule, InconsistentStatementsAreRefused) {
  // The reading of the Auxiliary files refuses such statements as damage, so each is made from a sound
  // one in the tables, where a fault of the program could leave it.
  const struct {
    aux::Statement sound;
    // Works on the global tables, so it must run after define has loaded the sound statement.
    void (*make_inconsistent)();
    std::string_view expected;
  } cases[] = {
      {{"fm", {1}}, [] { dqinc5::csrig(1) = 0; }, "E-Unexpected CSNO here"},
      {{"fm", {-100, 1}}, [] { dqinc5::csrig(2) = 0; }, "E-Expect CSRIG positive except on PostSimPass3 or 2"},
      {{"fm", {-100, 1}}, [] { dqinc5::csrig(2) = dqinc1::numcs + 1; },
       "E-Expect CSRIG positive except on PostSimPass3 or 2"},
      {{"fm", {1, 2}}, [] { dqinc5::igtp(1) = "zd"; }, "E-NCSIV/zd problem"},
      {{"fm", {1, 2}}, [] { dqinc5::fmhasras(1) = 'y'; }, "E-Unexpected NCSIV for RAS formula"},
      {{"wr", {1}}, [] { dqinc5::wrvltp(1) = '?'; }, "E-Expect WRVLTP to be c or v"},
  };
  for (const auto& each : cases) {
    define({each.sound});
    each.make_inconsistent();
    EXPECT_EQ(schedule(first_step), each.expected);
  }

  // A write of the model's own comes from the Auxiliary Table file; one of the extra statements does not.
  for (const bool model_write : {true, false}) {
    define({{"wr", {1}}});
    dqinc5::wrvltp(1) = '?';
    // With one extra group the single statement falls above numig0 and is blamed on the program
    // instead of the files.
    extra_groups = model_write ? 0 : 1;
    take_terminal();
    EXPECT_EQ(schedule(first_step), "E-Expect WRVLTP to be c or v");
    const std::string shown = terminal();
    EXPECT_EQ(shown.find("The Auxiliary files are damaged.") != std::string::npos, model_write) << shown;
    EXPECT_EQ(shown.find("internal program error") != std::string::npos, !model_write) << shown;
  }
  extra_groups = 0;

  define({{"fm", {1}}});
  // The flag has a formula done that nothing needs, but the preliminary pass refuses it.
  zgdebg::debg(14) = true;
  EXPECT_EQ(schedule(later_step), "y");
  EXPECT_EQ(schedule(preliminary), "E-PRELIM/DOALLI problem");
}

TEST_F(PassSchedule, TheEchoOfHeadersComesBackOnlyAfterASoundPass) {
  define({{"fm", {1}}});
  for (const bool fails : {false, true}) {
    // Set again for each round, because a failed pass leaves the echo off.
    qvseha("on", status);
    zgdebg::debg(14) = fails;
    EXPECT_EQ(schedule(preliminary), fails ? "E-PRELIM/DOALLI problem" : "n");
    EXPECT_EQ(qveha(), fails ? "off" : "on") << fails;
    status.clear();
  }
}

// Every allocation that deciding a pass makes is refused in turn: for a pass that shows its schedule under
// debug flag 176, and for passes that stop on an internal error (with and without a line of their own before
// it) or on a damaged write of the model. Each refusal is the routine's own allocation failure, told with its
// trace line once, and not an exception out of the pass.
TEST_F(PassSchedule, EveryAllocationOfAPassIsItsOwnFailure) {
  const struct {
    aux::Statement sound;
    void (*make_inconsistent)();
    Pass pass;
    bool do_all;
    std::string_view expected;
  } cases[] = {
      {{"fm", {1}}, [] {}, first_step, false, ""},
      {{"fm", {1}}, [] {}, later_step, false, ""},
      {{"fm", {1}}, [] {}, preliminary, true, "E-PRELIM/DOALLI problem"},
      {{"fm", {1, 2}},
       [] { dqinc5::fmhasras(1) = 'y'; },
       first_step,
       false,
       "E-Unexpected NCSIV for RAS formula"},
      {{"wr", {1}}, [] { dqinc5::wrvltp(1) = '?'; }, first_step, false, "E-Expect WRVLTP to be c or v"},
  };
  int refused = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    for (std::size_t size = 1; size <= 1024; ++size) {
      // Loaded afresh for each size, so that every refusal meets the same tables and no earlier
      // failure.
      define({each.sound});
      each.make_inconsistent();
      zgdebg::debg(176) = true;
      zgdebg::debg(14) = each.do_all;
      // The settings of schedule are repeated here so that only zgrftd runs under the refusal, not
      // the building of the result string.
      zgprei.prelim = each.pass == preliminary;
      zgpostsim1 = {};
      zgpf1.ksint = zgpf1.kmstsl = 1;
      zgpf1.kpass = each.pass;
      request.axtun = zgun1.axtun;
      request.numig0 = dqinc5::numig;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgrftd(request, status); });
      zgdebg::debg(14) = false;
      // Nothing of this size was requested, so there is no refusal to judge.
      if (!refusal.used) continue;
      SCOPED_TRACE(testing::Message() << "size " << size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      const std::string said = terminal();
      // The pass ended as it would have without the refusal, so there is no allocation failure to
      // check.
      if (status.text() == each.expected) continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGRFTD)"), 1) << said;
    }
  }
  // Without this the test would pass even if no refusal had ever reached the status.
  EXPECT_GT(refused, 0);
  zgdebg::debg(176) = false;
}

}  // namespace
}  // namespace yarv::test
