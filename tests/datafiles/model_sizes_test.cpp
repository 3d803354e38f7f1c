// Sizing the model: its tables, the model report and the memory estimates.
#include <functional>
#include <limits>

#include "datafiles/megabytes.h"
#include "datafiles/datafiles.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// Set 1 has 3 elements and set 2 has 5.
class ModelSizesTest : public RunTest {
 protected:
  ModelSizesTest() {
    dqinc5::allst("p", 2, status);
    dqinc5::numst = 2;
    dqinc5::ssz(1) = 3;
    dqinc5::ssz(2) = 5;
    for (const auto allocate : {allvc, allvcs, alleq, alleqs, allcvc, allbvc}) allocate(10, status);
    add_variable("a", 'c', {1, 2});
    add_variable("b", 'b', {2});
    add_variable("c", 'c', {});
    add_variable("d", 'B', {1});
    add_variable("e", 'o', {2, 2});
    add_equation('s', {2});
    add_equation('c', {1, 1});
    numcvc = 2;
    numbvc = 3;
    pgdsim = true;
  }

  void add_variable(std::string_view name, char state, std::initializer_list<int> sets) {
    vcnam(++numvc) = name;
    vcstat(numvc) = state;
    vcpgch(numvc) = state == 'o' ? 'n' : 'y';
    vcnind(numvc) = static_cast<int>(sets.size());
    vcstnp(numvc) = nvcstn + 1;
    for (const int set : sets) vcstn(++nvcstn) = set;
  }

  void add_equation(char state, std::initializer_list<int> sets) {
    eqstat(++numeq) = state;
    eqpgch(numeq) = 'y';
    eqnind(numeq) = static_cast<int>(sets.size());
    eqstnp(numeq) = neqstn + 1;
    for (const int set : sets) eqstn(++neqstn) = set;
  }
};

TEST_F(ModelSizesTest, CondensedSystemIsLaidOutAndListed) {
  dqinc5::mmnrow = 9;
  dqinc5::mmncol = 16;
  vclev(2) = 7;
  zgpreq(status);
  zgcvc('c', status);
  zgcvc('b', status);
  zglevc(status);
  ASSERT_TRUE(status.blank());
  EXPECT_THAT(ncp.slice(1, 5), ElementsAre(15, 5, 1, 3, 0));
  EXPECT_THAT(colbf.slice(1, 5), ElementsAre(0, 15, 15, 16, 16));
  EXPECT_THAT(cvcncp.slice(1, 2), ElementsAre(15, 1));
  EXPECT_EQ(bvcnam(2).trimmed(), "b");
  EXPECT_THAT(vclvc1.slice(1, 3), ElementsAre('n', 'y', 'n'));
  EXPECT_EQ(dqinc5::tlval, 5);
}

TEST_F(ModelSizesTest, BothCapacitiesAreReportedWhenTooSmall) {
  zgpreq(status);
  EXPECT_EQ(status.text(), "E-At least one of MMNROW,MMNCOL is too small");
  EXPECT_THAT(terminal(), HasSubstr("'MMNROW'"));
  EXPECT_THAT(terminal(), HasSubstr("'MMNCOL'"));
}

// The capacities' messages take memory: whichever allocation is refused, zgpreq fails with its trace, and nothing
// is thrown past it.
TEST_F(ModelSizesTest, ARefusedAllocationWhileReportingTheCapacitiesIsTheFailureOfZgpreq) {
  for (std::size_t refused = 1; refused <= 256; ++refused) {
    SCOPED_TRACE(refused);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] { zgpreq(status); });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPREQ)"));
  }
}

// A joint report of the capacities that cannot be written ends with the write error, traced through zgpreq once,
// and not with the status of the capacities.
TEST_F(ModelSizesTest, AReportOfTheCapacitiesThatCannotBeWrittenPassesUpTheWriteError) {
  constexpr std::string_view line = "At least one of the parameters MMNROW,MMNCOL";
  const std::int64_t room =
      room_halfway_into(line, [&] { zgpreq(status); }, status, "E-At least one of MMNROW,MMNCOL is too small");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    const NearlyFullLog log(room, status);
    zgpreq(status);
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "ZGPREQ", shown);
}

// A count of the Statement file that disagrees with the states of the Table file is refused as damaged files;
// the lines of that refusal take memory, and whichever allocation is refused, the routine that found the
// damage fails with its trace, and nothing is thrown past it.
TEST_F(ModelSizesTest, ARefusedAllocationWhileRefusingDamagedListsIsTheFailureOfTheListingRoutine) {
  const struct {
    const char* trace;
    std::function<void()> call;
  } routines[] = {
      {"ZGCVC", [&] { zgcvc('c', status); }},
      {"ZGCVC", [&] { zgcvc('b', status); }},
      {"ZGLEVC", [&] { zglevc(status); }},
  };
  numcvc = numbvc = 1;
  for (const auto& routine : routines) {
    status.clear();
    take_terminal();
    routine.call();
    ASSERT_EQ(status.text().substr(0, 2), "E-") << routine.trace;
    ASSERT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine.trace, ")")));
    bool refused_once = false;
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(routine.trace, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] { routine.call(); });
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      if (!refusal.used) continue;
      refused_once = true;
      EXPECT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine.trace, ")")));
    }
    EXPECT_TRUE(refused_once) << routine.trace;
  }
}

// A text file's record length is worked out from the longest of its reads: 16 characters a value and one more.
// A condensed variable of more components than an integer holds is held at the largest integer, not wrapped
// round, and its columns are refused before the model report is made.
TEST_F(ModelSizesTest, AVariableOfTheCondensedSystemBeyondTheIntegerRangeIsRefusedAsTooManyColumns) {
  dqinc5::mmnrow = dqinc5::mmncol = 1000;
  dqinc5::ssz(2) = 1000000000;
  zgpreq(status);
  EXPECT_EQ(ncp(1), std::numeric_limits<int>::max());
  EXPECT_EQ(status.text(), "E-Too many columns");
}

TEST_F(ModelSizesTest, TextRecordLengthsComeFromTheLongestReadOfEachFile) {
  allrd(5, status);
  dqinc5::allfl(4, status);
  dqinc5::numfl = 3;
  dqinc5::flrls(2) = 2;  // kept: its only read is not of the kind that counts
  const struct {
    char kind;
    int file, values;
  } reads[] = {{'s', 1, 5}, {'s', 1, 3}, {' ', 2, 9}, {'s', 3, 0}};
  for (const auto& read : reads) {
    rdtxor(++numrd) = read.kind;
    rdfln(numrd) = read.file;
    rddrls(numrd) = read.values;
  }
  zgrlut(status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(dqinc5::flrls.slice(1, 3), ElementsAre(81, 33, 0));

  rdtxor(++numrd) = 's';
  rdfln(numrd) = 4;
  zgrlut(status);
  EXPECT_EQ(status.text(), "E-FLNO out of range");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST_F(ModelSizesTest, ReportComparesTheModelBeforeAndAfterCondensation) {
  const ModelSizes sizes = zgapr2(true, status);
  EXPECT_THAT((std::vector{sizes.rows, sizes.columns, sizes.largest_variable, sizes.results, sizes.variables}),
              ElementsAre(9, 16, 15, 21, 24));
  EXPECT_EQ(vcdim(1, 2), 5);
  EXPECT_THAT(terminal(), HasSubstr("5 variables comprising 49 components"));
  EXPECT_THAT(terminal(), HasSubstr("2 equation blocks comprising 17 separate equations."));
  EXPECT_THAT(terminal(), HasSubstr("1 variables (comprising 25 components) were omitted."));
}

// Without the report switch nothing is sized, counted or printed.
TEST_F(ModelSizesTest, WithoutTheReportSwitchNothingIsCountedOrPrinted) {
  vcdim(1, 2) = 0;
  take_terminal();
  const ModelSizes sizes = zgapr2(false, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT((std::vector{sizes.rows, sizes.columns, sizes.largest_variable, sizes.results, sizes.variables}),
              ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(vcdim(1, 2), 0);
  EXPECT_EQ(terminal(), "");
}

// A run that does not simulate has no simulation totals but the whole report; without a condensed or
// backsolved variable the largest variable has one component.
TEST_F(ModelSizesTest, TheSimulationTotalsAndTheLargestVariableFollowTheRun) {
  pgdsim = false;
  ModelSizes sizes = zgapr2(true, status);
  EXPECT_THAT((std::vector{sizes.rows, sizes.columns, sizes.largest_variable, sizes.results, sizes.variables}),
              ElementsAre(9, 16, 15, 0, 0));
  EXPECT_THAT(take_terminal(), HasSubstr(" ------- END OF MODEL REPORT ------"));

  pgdsim = true;
  for (const int vcno : {1, 2, 3}) vcstat(vcno) = 'o';
  sizes = zgapr2(true, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(sizes.largest_variable, 1);
  EXPECT_EQ(sizes.columns, 0);
  EXPECT_THAT(terminal(), HasSubstr("4 variables (comprising 46 components) were omitted."));
}

// Omitted variables are not limited by the largest integer, so their count can be too large for its text:
// the report stops at that count, with one internal error, and the routine's trace follows it.
TEST_F(ModelSizesTest, ACountTooLargeForItsTextStopsTheReport) {
  for (const int vcno : {1, 2, 4}) vcstat(vcno) = 'o';
  dqinc5::ssz(2) = 2000000000;
  const ModelSizes sizes = zgapr2(true, status);
  EXPECT_EQ(status.text(), "E-OutputString too short");
  const std::string shown = terminal();
  const auto count = [&](std::string_view text) {
    int found = 0;
    for (auto at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("ROUTINE: QVRPSIZE"), 1) << shown;
  EXPECT_EQ(count("A fatal error has occurred"), 1) << shown;
  EXPECT_EQ(count("ROUTINE: ZGAPR2"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("END OF MODEL REPORT")));
  EXPECT_EQ(sizes.rows, 0);
}

// A variable too large for an integer stops the sizing at its own dimensions: those of its arguments are set,
// and the places beyond them are left as they were.
TEST_F(ModelSizesTest, AVariableTooLargeLeavesItsDimensionsBeyondItsArgumentsAsTheyWere) {
  dqinc5::ssz(2) = 1000000000;
  vcdim(1, 3) = 0;
  vcdim(1, 7) = 0;
  zgapr2(true, status);
  EXPECT_TRUE(status.failed());
  EXPECT_EQ(vcdim(1, 1), 3);
  EXPECT_EQ(vcdim(1, 2), 1000000000);
  EXPECT_EQ(vcdim(1, 3), 0);
  EXPECT_EQ(vcdim(1, 7), 0);
}

TEST_F(ModelSizesTest, MoreRowsThanAnIntegerHoldsAreRefused) {
  dqinc5::ssz(1) = 46341;
  zgapr2(true, status);
  EXPECT_EQ(status.text(), "E-Too many rows");
}

// Each total is tested against the largest integer in its turn, and the first that is larger stops the run with
// its own lines; a total of the largest integer itself passes, and a run that does not simulate has none of the
// three totals of a simulation. Set 2 has half the largest integer and one element more.
TEST_F(ModelSizesTest, EachTotalLargerThanAnIntegerStopsTheRunWithItsOwnLines) {
  struct Object {
    char state;
    std::vector<int> sets;
  };
  const struct Case {
    std::vector<Object> variables, equations;
    bool simulating;
    std::string reason, lines;  // none: the totals fit; the lines after the largest integer
  } cases[] = {
      {{}, {{'c', {1, 1}}}, true, "E-Too many rows", "rows\n      in the Equations Matrix."},
      {{{'c', {2}}, {'c', {2}}}, {}, true, "E-Too many columns",
       "columns\n      in the Equations Matrix."},
      {{{'c', {2}}, {'b', {2}}}, {}, true, "E-Too many condensed+backsolved components",
       "total\n      components in all condensed+backsolved variables."},
      {{{'c', {2}}, {'B', {2}}}, {}, true, "E-Too many components of simulation variables",
       "total\n      components in all variables in the simulation."},
      {{{'b', {2}}}, {{'c', {2}}}, true, "E-Too many endog+backsolved components",
       "components\n      of endogenous (including backsolved) variables."},
      {{{'b', {2}}, {'B', {2}}, {'s', {2}}}, {{'c', {2}}, {'s', {2, 2}}}, false, "", ""},
      {{{'c', {2}}, {'c', {1}}}, {}, true, "", ""},
  };
  for (const Case& c : cases) {
    status.clear();
    take_terminal();
    dqinc5::ssz(1) = 46341;  // its square is larger than the largest integer, by less than a hundredth
    dqinc5::ssz(2) = 1073741824;
    numvc = numeq = nvcstn = neqstn = 0;
    for (const Object& variable : c.variables) {
      add_variable("v", variable.state, {});
      vcnind(numvc) = static_cast<int>(variable.sets.size());
      for (const int set : variable.sets) vcstn(++nvcstn) = set;
    }
    for (const Object& equation : c.equations) {
      add_equation(equation.state, {});
      eqnind(numeq) = static_cast<int>(equation.sets.size());
      for (const int set : equation.sets) eqstn(++neqstn) = set;
    }
    if (c.reason.empty() && c.simulating) dqinc5::ssz(2) = std::numeric_limits<int>::max() - 46341;
    pgdsim = c.simulating;
    const ModelSizes sizes = zgapr2(true, status);
    const std::string shown = terminal();
    EXPECT_EQ(status.text(), c.reason) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    if (c.reason.empty()) {
      EXPECT_THAT(shown, HasSubstr(" ------- END OF MODEL REPORT ------")) << shown;
      continue;
    }
    // Lines are written without their trailing blanks, each after one blank of its own.
    EXPECT_THAT(shown, HasSubstr(concat("  %% It seems that there are more than 2147483647 ", c.lines,
                                        "\n     At present Morvane does not allow this.\n")))
        << shown;
    EXPECT_THAT(shown, HasSubstr("[TopicID:qvd9.4.1.1]"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGAPR2)"));
    EXPECT_THAT(shown, Not(HasSubstr("MODEL REPORT")));
    EXPECT_EQ(sizes.rows, 0);
  }
}

// The lines of the model report and of a total too large for an integer are made on the heap. Every
// allocation of 1 to 1024 bytes that the report and each refusal make is refused in turn: each refusal is the
// report's own allocation failure, traced under its name once, and no std::bad_alloc leaves it.
TEST_F(ModelSizesTest, EveryAllocationOfTheReportIsItsOwnFailure) {
  for (const int rows_set_size : {3, 46341}) {
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      dqinc5::ssz(1) = rows_set_size;
      take_terminal();
      ModelSizes sizes{.rows = -1};
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { sizes = zgapr2(true, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(testing::Message() << rows_set_size << " " << size);
      EXPECT_FALSE(refusal.thrown);
      // A refusal after a total too large has set its status leaves that status.
      EXPECT_THAT(std::string(status.text()),
                  testing::AnyOf(testing::Eq("E-Insufficient memory"), testing::Eq(rows_set_size == 3 ? "" : "E-Too many rows")));
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGAPR2)"), 1) << shown;
      EXPECT_EQ(sizes.rows, 0);
    }
    EXPECT_GT(refused, 0) << rows_set_size;
  }
}

TEST_F(ModelSizesTest, MemoryFiguresAddUp) {
  zgdebg::debg(96) = true;
  zgmem1({.equations = true, .model_report = true, .sizes = zgapr2(true, status), .real_values = 1 << 20}, status);
  // Beside the coefficients: 385 reals, 280 integers and 103 single bytes.
  EXPECT_EQ(zgmemwf::tmem1, 4 * ((1 << 20) + 385 + 280) + 103);
  status = "E-Out of memory";
  zgtmem({.current = {1 << 20, 1 << 20, 1 << 20}}, status);
  EXPECT_EQ(status.text(), "E-Out of memory");
  EXPECT_THAT(terminal(), HasSubstr("currently used for all arrays is approximately 16.00 megabytes."));
}

using SizeTexts = RunTest;

TEST_F(SizeTexts, AreShortAndTruncated) {
  EXPECT_EQ(qvrpsize(9999.0f, status), "9999");
  EXPECT_EQ(qvrpsize(12999.0f, status), "12 thousand");
  EXPECT_EQ(qvrpsize(1.0e7f, status), "10 million");
  EXPECT_EQ(qvrpsize(10000.0f, status), "10 thousand");
  EXPECT_EQ(qvrpsize(9999999.0f, status), "9999 thousand");
  EXPECT_EQ(qvrpsize(9.9e16f, status), "99000001195 million");
  EXPECT_EQ(status.text(), "");
  // A text that does not fit its field of 20 characters.
  for (const float count : {1.1e17f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(qvrpsize(count, status), "");
    EXPECT_EQ(status.text(), "E-OutputString too short");
    EXPECT_THAT(terminal(), HasSubstr("ROUTINE: QVRPSIZE"));
    status.clear();
  }
  EXPECT_EQ(zgr2dnc(12.345f, "F", 10, 1, 2, status), "12.3");
  EXPECT_EQ(zgr2dnc(12345.0f, "ES", 14, 2, 3, status), "1.23E+004");
  EXPECT_EQ(zgr2dnc(12345.0f, "EN", 14, 1, 0, status), "12.3E+03");
  EXPECT_EQ(zgr2dnc(1.0e12f, "F", 10, 1, 0, status), "**********");
  zgr2dnc(1.0f, "X", 10, 1, 0, status);
  EXPECT_EQ(status.text(), "E-illegal formattype");
}

// The text of a count of many millions is longer than a short text kept in place, so it is made on the heap:
// memory refused for it is the routine's own allocation failure, with its trace, and nothing is thrown.
TEST_F(SizeTexts, ALongTextWithoutMemoryIsTheRoutinesAllocationFailure) {
  bool refused_once = false;
  for (std::size_t refused = 1; refused <= 64; ++refused) {
    status.clear();
    take_terminal();
    std::string text = "not called";
    const allocations::Refusal refusal =
        allocations::refuse_allocation(refused, [&] { text = qvrpsize(9.9e16f, status); });
    EXPECT_FALSE(refusal.thrown) << refused;
    if (!refusal.used) {
      EXPECT_EQ(text, "99000001195 million") << refused;
      continue;
    }
    refused_once = true;
    EXPECT_EQ(text, "") << refused;
    EXPECT_TRUE(status.failed()) << refused;
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVRPSIZE)")) << refused;
  }
  EXPECT_TRUE(refused_once);
}

// An edit wider than a short text kept in place is made on the heap: memory refused for it is the failure of
// the routine that writes the real as text, with its trace, and nothing is thrown.
TEST_F(SizeTexts, ARealWrittenAsTextWithoutMemoryIsTheRoutinesAllocationFailure) {
  const struct {
    const char* type;
    int width;
    const char* text;
  } cases[] = {{"EN", 14, "12.3E+03"}, {"F", 30, "12345.0"}, {"ES", 30, "1.2E+04"}};
  for (const auto& c : cases) {
    bool refused_once = false;
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(c.type, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      status.clear();
      take_terminal();
      std::string text = "not called";
      const allocations::Refusal refusal = allocations::refuse_allocation(
          refused, [&] { text = zgr2dnc(12345.0f, c.type, c.width, 1, 0, status); });
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) {
        EXPECT_EQ(text, c.text);
        continue;
      }
      refused_once = true;
      EXPECT_EQ(text, "");
      EXPECT_TRUE(status.failed());
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGR2DNC)"));
    }
    EXPECT_TRUE(refused_once) << c.type;
  }
}

TEST_F(SizeTexts, MegabytesHaveTwoDecimalsBelowTenThousandAndOneFrom) {
  EXPECT_EQ(amount_text(9999.99f, status), "9999.99");
  EXPECT_EQ(amount_text(10000.0f, status), "10000.0");
  EXPECT_EQ(amount_text(9876543.0f, status), "9876543.0");
  EXPECT_EQ(amount_text(98765432.0f, status), "98765432.0");
  EXPECT_EQ(amount_text(987654321.0f, status), "**********");
  EXPECT_EQ(status.text(), "");
}

using StatementTables = RunTest;

// Room for the statements and writes, and two files: file 1 new, file 2 old.
void new_and_old_file(int statements, int writes, Status& status) {
  dqinc5::allig(statements, status);
  dqinc5::allwr(writes, status);
  dqinc5::allfl(2, status);
  dqinc5::fltyp(1) = "new";
  dqinc5::fltyp(2) = "old";
}

// Where the last write to a new file is, and whether none was added after it.
std::string text(const LastWrite& last) {
  return concat(last.position.code, qvaitc(last.position.number), last.none_added ? "" : " added");
}

TEST_F(StatementTables, LastWriteToANewFileIsFound) {
  using namespace dqinc5;
  new_and_old_file(4, 4, status);
  for (const auto& [file, postsim] : {std::pair(1, 'n'), {2, 'n'}, {-1, 'n'}, {1, 'y'}}) {
    igtp(++numig) = "wr";
    igpostsim(numig) = postsim;
    wrfln(numig) = file;
  }
  EXPECT_EQ(text(zglssw(1, false)), "wr1");
  EXPECT_EQ(text(zglssw(1, true)), "eu5");
  EXPECT_EQ(text(zglssw(0, true)), "wr1 added");
}

// A write's file is found by the write's own number, which other statements in between do not count.
TEST_F(StatementTables, LastWriteIsFoundAmongOtherStatements) {
  using namespace dqinc5;
  new_and_old_file(5, 2, status);
  for (const char* type : {"fm", "rd", "fm", "fm", "rd"}) {
    igtp(++numig) = type;
    igpostsim(numig) = 'n';
  }
  EXPECT_EQ(text(zglssw(3, false)), "1 0");
  EXPECT_EQ(text(zglssw(3, true)), "eu6");
  igtp(2) = igtp(4) = "wr";
  wrfln(1) = 1;
  wrfln(2) = 2;
  EXPECT_EQ(text(zglssw(3, false)), "wr2");
  EXPECT_EQ(text(zglssw(3, true)), "eu6");
  std::swap(wrfln(1), wrfln(2));
  EXPECT_EQ(text(zglssw(3, true)), "wr4 added");
}

TEST_F(StatementTables, TextRecordLengthFollowsTheLongestRead) {
  allrd(2, status);
  dqinc5::allfl(2, status);
  numrd = dqinc5::numfl = 2;
  rdtxor.fill('s');
  rdfln.fill(1);
  rddrls(1) = 5;
  rddrls(2) = 2;
  zgrlut(status);
  EXPECT_THAT(dqinc5::flrls.slice(1, 2), ElementsAre(81, 0));
}

// The size bounds of an old SLC file are all checked before any set takes its size as its bound: a file refused
// for its second set leaves the bounds of the first as they were.
class SizeBoundsTest : public RunTest {
 protected:
  SizeBoundsTest() { dqinc5::allst("p", 3, status); }
};

TEST_F(SizeBoundsTest, TheBoundsChangeOnlyWhenEverySetFitsItsBound) {
  const struct {
    int first_bound;
    int second_bound;
    std::string_view reason;
  } cases[] = {{3, 5, ""}, {9, 5, ""}, {3, 4, "E-SZUBF/SSZ problem"}, {2, 5, "E-SZUBF/SSZ problem"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_bound << " " << c.second_bound);
    status.clear();
    dqinc5::numst = 1;
    for (int set = 1; set <= 2; ++set) dqinc5::szub(set) = 7;
    dqinc5::ssz(1) = 3;
    dqinc5::ssz(2) = 5;
    dqinc5::elad(1) = c.first_bound;
    dqinc5::elad(2) = c.second_bound;
    take_terminal();
    zgszub('e', 2, status);
    EXPECT_EQ(status.text(), c.reason);
    const bool refused = !c.reason.empty();
    EXPECT_EQ(dqinc5::szub(1), refused ? 7 : 3);
    EXPECT_EQ(dqinc5::szub(2), refused ? 7 : 5);
    EXPECT_EQ(dqinc5::numst, refused ? 1 : 2);
    EXPECT_EQ(terminal().find("(ERROR RETURN FROM ROUTINE: ZGSZUB)") != std::string::npos, refused);
  }
}

}  // namespace
}  // namespace yarv::test
