#include <sstream>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgun1.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/subtotal_files.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The values of one header of a Header Array file, as the project's independent reader gives them.
std::vector<std::string> independent_values(const std::string& file, std::string_view header) {
  const ProgramRun run = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                      "header_array", file, std::string(header)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = lines_of(run.output);
  if (!lines.empty()) lines.erase(lines.begin());  // the header's own line
  return lines;
}

std::vector<double> independent_reals(const std::string& file, std::string_view header) {
  std::vector<double> values;
  for (const std::string& line : independent_values(file, header)) values.push_back(std::stod(line));
  return values;
}

std::vector<std::string> independent_headers(const std::string& file) {
  const ProgramRun run = run_program(
      "/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m", "header_array", file});
  std::vector<std::string> names;
  for (const std::string& line : lines_of(run.output)) names.push_back(line.substr(0, 4));
  return names;
}

// Two subtotals on ENSUN and the SBT file, the cumulative total in ENDSOL, and a Solution file open.
class SolutionFile : public ResultsTest {
 protected:
  SolutionFile() : ResultsTest(2) {
    dqinc1::allcvc(3, status);
    dqinc1::numcvc = 3;
    dqinc1::shcomp(1) = 1;  // pc(2) is shocked in the whole simulation
    dqinc1::shcomp(2) = 0;
    dqinc1::shcomp(3) = 0;
    dqinc5::allmli(4, status);
    dqinc5::shlst(1) = 2;
    dqinc5::tshlst = 1;
    zgpf1.nmstsl = 2;
    dqinc5::mstsl(1) = 4;
    dqinc5::mstsl(2) = 8;
    for (int i = 1; i <= kComponents; ++i) {
      dqinc5::endsol(i) = 10.0f * i;
      dqinc5::mstsol(i, 1, 1) = 100.0f + i;
      dqinc5::mstsol(i, 1, 2) = 200.0f + i;
    }
    zgmemwf::cndwkfil = "run.cdk";
    // pc(1) is not cumulatively retained.
    multistep::write_cnd_file({{1, 1, 0, 1}, {2}}, nullptr, Routine("TEST", status));
    dqinc5::tcnlst = 1;
    dqinc1::tcndr = 3;  // as the top of the Solution file leaves it

    zgun1.ensun = open_unit("ensun", "new", "unformatted");
    zglg1.ens_open = true;
    for (int subtotal = 1; subtotal <= 2; ++subtotal) {
      std::vector<float> values;
      for (int i = 1; i <= kComponents + 1; ++i) values.push_back(static_cast<float>(subtotal * 1000 + i));
      multistep::write_entry(zgun1.ensun, subtotal, std::nullopt, values, Routine("TEST", status));
    }
    zgun1.sbtun = open_unit("sbt", "new", "unformatted");
    zglg1.sbt_open = true;
    for (int subtotal = 1; subtotal <= 2; ++subtotal) {
      const Routine routine("TEST", status);
      EXPECT_TRUE(OutputRecord::tagged().integer(subtotal).write(zgun1.sbtun, routine));
      EXPECT_TRUE(OutputRecord::tagged().text(concat("subtotal ", qvaitc(subtotal)), 77).write(zgun1.sbtun, routine));
      EXPECT_TRUE(OutputRecord::tagged().integer(subtotal - 1).write(zgun1.sbtun, routine));
      const std::vector<int> counts{subtotal - 1, 0, 0};
      wr1i1b(zgun1.sbtun, counts, 1, 3, status);
      const std::vector<int> list{2};
      wr1i1b(zgun1.sbtun, list, 1, subtotal - 1, status);
    }
    zgun1.slnun = new_unit("SLNUN", status);
    EXPECT_TRUE(opflpn(zgun1.slnun, "run.sl4", "new", "header", status));
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void close_solution_file() {
    clnwhf(zgun1.slnun, "keep", status);
    EXPECT_FALSE(status.failed()) << status.text();
  }
};

TEST_F(SolutionFile, HoldsTheRetainedCumulativeResultsAndSubtotals) {
  zgcmst('a', status);
  wrvctp(status);
  ASSERT_FALSE(status.failed()) << status.text();
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"),
              ElementsAre("NS1A", "STLS", "001C", "001L", "001S", "002C", "002L", "002S", "003C", "003L", "003S",
                          "004C", "004L", "004S", "CUMS", "STDS", "STNL", "VCTP"));
  EXPECT_THAT(independent_values("run.sl4", "NS1A"), ElementsAre("1"));
  EXPECT_THAT(independent_values("run.sl4", "STLS"), ElementsAre("4", "3"));
  // Components 2 to 4 are retained.
  EXPECT_THAT(independent_reals("run.sl4", "CUMS"), ElementsAre(20.0, 30.0, 40.0));
  EXPECT_THAT(independent_reals("run.sl4", "001S"), ElementsAre(1002.0, 1003.0, 1004.0));
  EXPECT_THAT(independent_reals("run.sl4", "002S"), ElementsAre(2002.0, 2003.0, 2004.0));
  EXPECT_THAT(independent_reals("run.sl4", "003S"), ElementsAre(102.0, 103.0, 104.0));
  EXPECT_THAT(independent_reals("run.sl4", "004S"), ElementsAre(202.0, 203.0, 204.0));
  // The shocked component of subtotal 2 is pc(2); the backsolved cp counts none.
  EXPECT_THAT(independent_values("run.sl4", "002C"), ElementsAre("1", "0", "0", "0"));
  EXPECT_THAT(independent_values("run.sl4", "002L"), ElementsAre("2"));
  EXPECT_THAT(independent_values("run.sl4", "STDS"),
              ElementsAre("subtotal 1", "subtotal 2", "Results from the 4-step solution",
                          "Results from the 8-step solution"));
  EXPECT_THAT(independent_values("run.sl4", "STNL"), ElementsAre("0", "1", "1", "1"));
  EXPECT_THAT(independent_values("run.sl4", "VCTP"), ElementsAre("p", "c", "c", "n"));
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("Subtotal 4 written to Solution file."));
  EXPECT_THAT(said, HasSubstr("(Final cumulative solution written to Solution file.)"));
}

// The room for a subtotal's results read back from ENSUN is taken with the other work arrays, before anything
// is read: without memory for it, the writing of the results fails as the routine's own lack of memory,
// traced under its name.
TEST_F(SolutionFile, NoMemoryForASubtotalsResultsIsTheRoutinesOwnFailure) {
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation((kComponents + 1) * sizeof(float), [&] { zgcmst('n', status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("ZGCMST"));
  EXPECT_THAT(shown, Not(HasSubstr("Subtotal 1 written")));
}

// Each work array refused in turn, by its size in this fixture (three condensed variables, three retained
// components, four condensed and backsolved variables, lists of up to four entries, four slots in groups of
// one, five values of the results vector, four components of which at most two are one variable's) and,
// where sizes are shared, by how many of that size come before it: the failure names the array before the
// lack of memory is reported, and nothing is read or written. The room for the retained list of the CND Work
// file (its counts, then its list) and for the flags marked from it is taken with the others, before that
// file is opened.
TEST_F(SolutionFile, ALackOfMemoryForAWorkArrayNamesTheArray) {
  const struct {
    std::string_view array;
    std::size_t size;
    std::size_t passed;
  } cases[] = {
      {"sbcomp", 3 * sizeof(int), 0},
      {"SolValArray", 3 * sizeof(float), 1},
      {"CompArray", 4 * sizeof(int), 0},
      {"ListArray", 4 * sizeof(int), 1},
      {"SubtotalDescArray", 4 * sizeof(std::string), 0},
      {"NumberInListArray", 4 * sizeof(int), 2},
      {"cndcmp", 4 * sizeof(int), 3},
      {"cndcmp", kComponents * sizeof(int), 4},
      {"cmpwk3", 2 * sizeof(int), 0},
      {"cmpwk1", kComponents * sizeof(int), 5},
      {"ThisSubtotalSol", (kComponents + 1) * sizeof(float), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    status.clear();
    qvrew(zgun1.slnun, status);
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.size, [&] { zgcmst('a', status); }, c.passed);
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    const std::size_t named = shown.find(concat("[Allocate failed at ", c.array, "]"));
    EXPECT_NE(named, std::string::npos) << shown;
    EXPECT_EQ(occurrences(shown, "[Allocate failed at "), 1) << shown;
    EXPECT_GT(shown.find("Unable to allocate sufficient memory."), named) << shown;
    EXPECT_THAT(traced_routines(shown), ElementsAre("ZGCMST"));
    EXPECT_THAT(shown, Not(HasSubstr("written to Solution file")));
  }
}

TEST_F(SolutionFile, WithoutSubtotalsHoldsTheTotalOnly) {
  dqinc5::nsubto = 0;
  zgcmst('n', status);
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"), ElementsAre("NS1A", "STLS", "CUMS"));
  EXPECT_THAT(independent_values("run.sl4", "STLS"), ElementsAre("0", "3"));
}

// One slot has no STNL; the extra solutions alone are slots as subtotals are.
TEST_F(SolutionFile, TheHeadersFollowTheNumberOfSlots) {
  struct Case {
    int subtotals;
    char ssl;
    std::vector<std::string> headers;
    std::vector<std::string> descriptions;
  };
  const std::vector<std::string> one{"NS1A", "STLS", "001C", "001L", "001S", "CUMS", "STDS"};
  const Case cases[] = {
      {1, 'n', one, {"subtotal 1"}},
      {0, 'l', one, {"Results from the 8-step solution"}},
      {0, 'a', {"NS1A", "STLS", "001C", "001L", "001S", "002C", "002L", "002S", "CUMS", "STDS", "STNL"},
       {"Results from the 4-step solution", "Results from the 8-step solution"}},
  };
  close_solution_file();
  int run = 0;
  for (const Case& c : cases) {
    const std::string file = concat("slots", qvaitc(++run), ".sl4");
    SCOPED_TRACE(file);
    dqinc5::nsubto = c.subtotals;
    ASSERT_TRUE(opflpn(zgun1.slnun, file, "new", "header", status));
    zgcmst(c.ssl, status);
    ASSERT_EQ(status.text(), "");
    close_solution_file();
    EXPECT_EQ(independent_headers(file), c.headers);
    EXPECT_THAT(independent_values(file, "NS1A"), ElementsAre("1"));
    EXPECT_EQ(independent_values(file, "STLS"),
              (std::vector<std::string>{qvaitc(static_cast<int>(c.descriptions.size())), "3"}));
    EXPECT_EQ(independent_values(file, "STDS"), c.descriptions);
  }
}

TEST_F(SolutionFile, SubtotalsPackTwoToAGroupBeyond999) {
  zgdebg::debg(172) = true;  // the grouping of more than 999 subtotals, with a few
  zgcmst('l', status);
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"),
              ElementsAre("NS1A", "STLS", "001C", "001L", "001S", "002C", "002L", "002S", "CUMS", "STDS", "STNL"));
  EXPECT_THAT(independent_reals("run.sl4", "001S"), ElementsAre(1002.0, 1003.0, 1004.0, 2002.0, 2003.0, 2004.0));
  EXPECT_THAT(independent_reals("run.sl4", "002S"), ElementsAre(202.0, 203.0, 204.0));
}

// Written after the subinterval loop, the results of the calculations may be out on their work file.
TEST_F(SolutionFile, TakesTheCalculationsFromTheirWorkFile) {
  zgmemwf::usemstsolwk = true;
  zgmemwf::mstsolwkun = open_unit("mstsol.msk", "new", "unformatted");
  dqinc5::zgwdmstsol(dqinc5::tbcol, false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_LT(dqinc5::mstsol.extent(1), dqinc5::tbcol);
  zgcmst('a', status);
  ASSERT_FALSE(status.failed()) << status.text();
  close_solution_file();
  EXPECT_THAT(independent_reals("run.sl4", "003S"), ElementsAre(102.0, 103.0, 104.0));
  EXPECT_THAT(independent_reals("run.sl4", "004S"), ElementsAre(202.0, 203.0, 204.0));
}

// The work file, while it is in use, is where the calculations' results are kept: they are taken from there also
// when MSTSOL stands in memory at full length, here with other values than those kept.
TEST_F(SolutionFile, TakesTheCalculationsFromTheirWorkFileWhileItIsInUse) {
  zgmemwf::usemstsolwk = true;
  zgmemwf::mstsolwkun = open_unit("mstsol.msk", "new", "unformatted");
  dqinc5::zgwdmstsol(dqinc5::tbcol, false, status);
  dqinc5::zgarmstsol(false, dqinc5::tbcol, false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_GE(dqinc5::mstsol.extent(1), dqinc5::tbcol);
  for (int i = 1; i <= kComponents; ++i) dqinc5::mstsol(i, 1, 1) = dqinc5::mstsol(i, 1, 2) = -1.0f;
  zgcmst('a', status);
  ASSERT_FALSE(status.failed()) << status.text();
  close_solution_file();
  EXPECT_THAT(independent_reals("run.sl4", "003S"), ElementsAre(102.0, 103.0, 104.0));
  EXPECT_THAT(independent_reals("run.sl4", "004S"), ElementsAre(202.0, 203.0, 204.0));
}

TEST_F(SolutionFile, HoldsTheLevelsResults) {
  const std::string_view available = "ynny";
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = available[b - 1];
  dqinc5::alllva(3, 1, status);
  dqinc5::tlval = 3;
  for (int k = 1; k <= 3; ++k) {
    dqinc5::prelev(k) = 10.0f * k;
    dqinc5::pstlev(k) = 11.0f * k;
  }
  wrlsl4(status);
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"), ElementsAre("LV61", "LVOK", "LEVB", "LEVA"));
  // LV61 only marks that levels results follow: a header of no values.
  EXPECT_THAT(independent_values("run.sl4", "LV61"), ::testing::IsEmpty());
  EXPECT_THAT(independent_values("run.sl4", "LVOK"), ElementsAre("y", "n", "n", "y"));
  EXPECT_THAT(independent_reals("run.sl4", "LEVB"), ElementsAre(10.0, 20.0, 30.0));
  EXPECT_THAT(independent_reals("run.sl4", "LEVA"), ElementsAre(11.0, 22.0, 33.0));
}

// The one-letter marks of the variables are taken as a work vector: without memory for them the levels results
// fail as the writer's own lack of memory, traced under its name, before anything is written.
TEST_F(SolutionFile, NoMemoryForTheLevelsMarksIsTheWritersAllocationFailure) {
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = 'n';
  dqinc5::alllva(1, 1, status);
  dqinc5::tlval = 0;
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(4 * sizeof(std::string), [&] { wrlsl4(status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("WRLSL4"));
  status.clear();
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"), ::testing::IsEmpty());
}

// The writers of the headers and records take memory of their own, here four bytes for the first record of
// the marker header: without it the levels results fail as the levels writer's own lack of memory, traced
// under its name, under either write type.
TEST_F(SolutionFile, NoMemoryInTheWritersOfTheLevelsHeadersIsTheLevelsWritersAllocationFailure) {
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = 'n';
  dqinc5::alllva(1, 1, status);
  dqinc5::tlval = 0;
  for (const char* write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    qvbas1::programslfilewritetype = write_type;
    status.clear();
    const std::string name = concat("levels-", write_type, ".sl4");
    zgun1.slnun = open_unit(name, "new", "unformatted");
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(4, [&] { wrlsl4(status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    // The writer that asked for the memory reports it, with the trace of each routine up to the levels writer.
    const auto traced = traced_routines(shown);
    ASSERT_FALSE(traced.empty()) << shown;
    EXPECT_EQ(traced.back(), "WRLSL4");
    EXPECT_EQ(std::ranges::count(traced, std::string("WRLSL4")), 1);
  }
}

// A Solution file that cannot be written: the first failed header ends the levels results, reported once.
TEST_F(SolutionFile, AFailedWriteOfTheLevelsResultsIsReportedOnce) {
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = 'n';
  dqinc5::alllva(1, 1, status);
  dqinc5::tlval = 0;
  for (const char* write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    qvbas1::programslfilewritetype = write_type;
    status.clear();
    const std::string name = concat("read-only-", write_type, ".sl4");
    open_unit(name, "new", "unformatted");
    zgun1.slnun = open_unit(name, "old", "unformatted");
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    wrlsl4(status);
    EXPECT_TRUE(status.failed());
    const std::string shown = take_terminal();
    const auto count = [&](std::string_view text) { return occurrences(shown, text); };
    EXPECT_EQ(count("ERROR during write to unit"), 1) << shown;
    EXPECT_EQ(count("ROUTINE: WRLSL4)"), 1) << shown;
  }
}

// A Solution file that cannot be written: the first failed record ends the cumulative solution, reported once,
// with or without subtotals and in either write type.
TEST_F(SolutionFile, AFailedWriteOfTheCumulativeSolutionIsReportedOnce) {
  for (const char* write_type : {"ha", "4b"}) {
    for (const int subtotals : {2, 0}) {
      SCOPED_TRACE(testing::Message() << write_type << " " << subtotals);
      qvbas1::programslfilewritetype = write_type;
      dqinc5::nsubto = subtotals;
      status.clear();
      const std::string name = concat("read-only-", write_type, qvaitc(subtotals), ".sl4");
      open_unit(name, "new", "unformatted");
      zgun1.slnun = open_unit(name, "old", "unformatted");
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      zgcmst('n', status);
      EXPECT_TRUE(status.failed());
      const std::string shown = take_terminal();
      const auto count = [&](std::string_view text) { return occurrences(shown, text); };
      EXPECT_EQ(count("ERROR during write to unit"), 1) << shown;
      EXPECT_EQ(count("ROUTINE: ZGCMST)"), 1) << shown;
      EXPECT_EQ(count("written to Solution file"), 0) << shown;
    }
  }
}

TEST_F(SolutionFile, LevelsValuesMustCoverTheirVariables) {
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = 'y';
  dqinc5::alllva(3, 1, status);
  dqinc5::tlval = 3;
  wrlsl4(status);
  EXPECT_EQ(status.text(), "E-LvalSkip problem");
}

// Write type "4b": plain records under STLS and CUMS, without groups, NS1A, STDS or STNL.
TEST_F(SolutionFile, HoldsTheSameResultsInWriteType4b) {
  qvbas1::programslfilewritetype = "4b";
  zgcmst('a', status);
  wrvctp(status);
  ASSERT_FALSE(status.failed()) << status.text();
  close_and_free(zgun1.slnun, "keep", status);
  // The independent reader gives each subtotal the names it has on an "ha" file with one subtotal a group.
  EXPECT_THAT(independent_headers("run.sl4"),
              ElementsAre("STLS", "001C", "001L", "001S", "002C", "002L", "002S", "003C", "003L", "003S", "004C",
                          "004L", "004S", "STDS", "CUMS", "VCTP"));
  EXPECT_THAT(independent_values("run.sl4", "STLS"), ElementsAre("4", "3"));
  EXPECT_THAT(independent_reals("run.sl4", "CUMS"), ElementsAre(20.0, 30.0, 40.0));
  EXPECT_THAT(independent_reals("run.sl4", "002S"), ElementsAre(2002.0, 2003.0, 2004.0));
  EXPECT_THAT(independent_reals("run.sl4", "004S"), ElementsAre(202.0, 203.0, 204.0));
  EXPECT_THAT(independent_values("run.sl4", "002C"), ElementsAre("1", "0", "0", "0"));
  EXPECT_THAT(independent_values("run.sl4", "002L"), ElementsAre("2"));
  EXPECT_THAT(independent_values("run.sl4", "STDS"),
              ElementsAre("subtotal 1", "subtotal 2", "Results from the 4-step solution",
                          "Results from the 8-step solution"));
  EXPECT_THAT(independent_values("run.sl4", "VCTP"), ElementsAre("p", "c", "c", "n"));
  EXPECT_THAT(take_terminal(), HasSubstr("(Final cumulative solution written to Solution file.)"));

  // The program's own readers: the record after CUMS holds the number of values that follow.
  const int unit = new_unit("SL4", status);
  ASSERT_TRUE(opflpn(unit, "run.sl4", "old", "unformatted", status));
  posfil(unit, "CUMS", status);
  const Routine routine("TEST", status);
  InputRecord count(unit);
  count.text(4);
  const int announced = count.integer();
  ASSERT_FALSE(count.failed(routine));
  std::vector<float> values(4);
  EXPECT_EQ(r1r1bd(unit, "TCNDR", values, 1, status), announced);
  EXPECT_EQ(announced, 3);
  EXPECT_THAT(std::span(values).first(3), ElementsAre(20.0f, 30.0f, 40.0f));
  EXPECT_EQ(status.text(), "");
}

TEST_F(SolutionFile, WithoutSubtotalsHoldsTheTotalOnlyInWriteType4b) {
  qvbas1::programslfilewritetype = "4b";
  dqinc5::nsubto = 0;
  zgcmst('n', status);
  close_and_free(zgun1.slnun, "keep", status);
  EXPECT_THAT(independent_headers("run.sl4"), ElementsAre("STLS", "CUMS"));
  EXPECT_THAT(independent_values("run.sl4", "STLS"), ElementsAre("0", "3"));
  EXPECT_THAT(independent_reals("run.sl4", "CUMS"), ElementsAre(20.0, 30.0, 40.0));
}

// Under "4b" the levels results add the linear solution and the STLV block of the retained components:
// pre-simulation, post-simulation and changes, 1.0E10 for a variable without levels results.
TEST_F(SolutionFile, HoldsTheLevelsResultsInWriteType4b) {
  qvbas1::programslfilewritetype = "4b";
  const std::string_view available = "ynny";  // pc (2 components) and cp (1) have levels results
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = available[b - 1];
  dqinc5::alllva(3, 1, status);
  dqinc5::tlval = 3;
  for (int k = 1; k <= 3; ++k) {
    dqinc5::prelev(k) = 10.0f * k;
    dqinc5::pstlev(k) = 11.0f * k;
  }
  struct Case {
    multistep::PointerList retained;
    std::vector<double> block;  // the three columns, one after the other
  };
  const double none = 1.0E10;
  close_solution_file();
  // All but pc(1) retained; then pc not at all, whose levels values must still be stepped over.
  int run = 0;
  for (const Case& c : {Case{{{1, 1, 0, 1}, {2}}, {20, none, 30, 22, none, 33, 2, none, 3}},
                        Case{{{0, 1, 0, 1}, {}}, {none, 30, none, 33, none, 3}}}) {
    const std::string file = concat("levels", qvaitc(++run), ".sl4");
    SCOPED_TRACE(file);
    multistep::write_cnd_file(c.retained, nullptr, Routine("TEST", status));
    dqinc5::tcnlst = static_cast<int>(c.retained.list.size());
    ASSERT_TRUE(opflpn(zgun1.slnun, file, "new", "unformatted", status));
    qvsefo(true);
    take_terminal();
    wrlsl4(status);
    // The retained components are read from the CND Work file, opened as any other file.
    EXPECT_EQ(occurrences(take_terminal(), "(Opened, as binary, existing file 'run.cdk'.)"), 1);
    clseq(zgun1.slnun, "keep", status);
    ASSERT_EQ(status.text(), "");
    EXPECT_THAT(independent_headers(file), ElementsAre("LVOK", "LINS", "LEVB", "LEVA", "STLV"));
    EXPECT_THAT(independent_values(file, "LVOK"), ElementsAre("y", "n", "n", "y"));
    EXPECT_THAT(independent_reals(file, "LINS"), ElementsAre(10.0, 20.0, 30.0, 40.0));
    EXPECT_THAT(independent_reals(file, "LEVB"), ElementsAre(10.0, 20.0, 30.0));
    EXPECT_THAT(independent_reals(file, "LEVA"), ElementsAre(11.0, 22.0, 33.0));
    const std::vector<double> block = independent_reals(file, "STLV");
    ASSERT_EQ(block.size(), c.block.size());
    for (std::size_t k = 0; k < block.size(); ++k) EXPECT_NEAR(block[k], c.block[k], 1e-5 * std::abs(c.block[k]));
  }

  // The program's own readers: the block's size, then the first column's number and description.
  const int unit = new_unit("SL4", status);
  ASSERT_TRUE(opflpn(unit, "levels1.sl4", "old", "unformatted", status));
  posfil(unit, "STLV", status);
  const Routine routine("TEST", status);
  std::vector<int> fields;
  for (int k = 0; k < 3; ++k) {
    InputRecord record(unit);
    record.text(4);
    while (record.remaining() > 0) fields.push_back(record.integer());
  }
  InputRecord description(unit);
  description.text(4);
  EXPECT_EQ(trimmed(description.text(77)), "Original (that is, pre-simulation) levels values");
  ASSERT_FALSE(description.failed(routine));
  EXPECT_THAT(fields, ElementsAre(3, 3, 0, 1));  // three columns of three values; column 1

  dqinc5::tcnlst = 2;
  ASSERT_TRUE(opflpn(zgun1.slnun, "levels3.sl4", "new", "unformatted", status));
  wrlsl4(status);
  EXPECT_EQ(status.text(), "E-TCNLST problem");
}

// Each allocation of the levels results refused in turn, under either write type and with the STLV block of
// the retained components: a lack of memory anywhere (a name, a header, a record, a file's buffer, the work
// vectors) is the levels writer's own allocation failure, traced once under its name and last, never a write
// error or an exception that passes it.
TEST_F(SolutionFile, EachRefusedAllocationOfTheLevelsResultsIsTheWritersOwnFailure) {
  const std::string_view available = "ynny";
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = available[b - 1];
  dqinc5::alllva(3, 1, status);
  dqinc5::tlval = 3;
  close_solution_file();
  const multistep::PointerList retained{{1, 1, 0, 1}, {2}};
  multistep::write_cnd_file(retained, nullptr, Routine("TEST", status));
  dqinc5::tcnlst = 1;
  ASSERT_FALSE(status.failed()) << status.text();
  for (const char* write_type : {"ha", "4b"}) {
    qvbas1::programslfilewritetype = write_type;
    int own_failures = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      SCOPED_TRACE(concat(write_type, " ", std::to_string(size)));
      status.clear();
      zgun1.slnun = open_unit(concat("refused-", write_type, ".sl4"), "new", "unformatted");
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { wrlsl4(status); });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(zgun1.slnun, "keep", closing);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) {
        EXPECT_EQ(status.text(), "") << shown;
        continue;
      }
      if (!status.failed()) continue;
      ++own_failures;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, Not(HasSubstr("Is the disk full?"))) << shown;
      const auto traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), "WRLSL4") << shown;
      EXPECT_EQ(std::ranges::count(traced, std::string("WRLSL4")), 1) << shown;
    }
    EXPECT_GT(own_failures, 0) << write_type;
  }
}

TEST_F(SolutionFile, AMissingCndWorkFileStopsTheCumulativeSolution) {
  zgmemwf::cndwkfil = "gone.cdk";
  zgcmst('n', status);
  EXPECT_EQ(status.text(), "E-Unable to open CND Work file");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCMST)"));
}

// The cumulatively-retained components are read from the CND Work file by its name, whatever the run has noted
// about the file: one that is not there stops the run as the run's fault, not as a program error.
TEST_F(SolutionFile, TheRetainedComponentsAreReadFromTheCndWorkFileByItsName) {
  qvbas1::programslfilewritetype = "4b";
  dqinc5::nsubto = 0;
  for (int b = 1; b <= 4; ++b) dqinc1::vclvc1(b) = 'n';
  dqinc5::alllva(1, 1, status);
  dqinc5::tlval = 0;
  zgmemwf::iscndwkfil = false;
  close_and_free(zgun1.slnun, "keep", status);
  struct Case {
    std::string cnd_file;
    std::string reason;
  };
  const std::pair<std::string_view, std::function<void(Status&)>> writers[] = {
      {"ZGCMST", [](Status& own) { zgcmst('n', own); }}, {"WRLSL4", [](Status& own) { wrlsl4(own); }}};
  int run = 0;
  for (const Case& c : {Case{"run.cdk", ""}, Case{"gone.cdk", "E-Unable to open CND Work file"}}) {
    for (const auto& [routine, write] : writers) {
      SCOPED_TRACE(concat(routine, " ", c.cnd_file));
      zgmemwf::cndwkfil = c.cnd_file;
      zgun1.slnun = open_unit(concat("by-name", qvaitc(++run), ".sl4"), "new", "unformatted");
      take_terminal();
      Status own;
      write(own);
      EXPECT_EQ(own.text(), c.reason);
      const std::string shown = take_terminal();
      EXPECT_THAT(shown, Not(HasSubstr("internal program error")));
      if (!c.reason.empty()) {
        EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")));
      }
      close_and_free(zgun1.slnun, "keep", status);
      ASSERT_EQ(status.text(), "");
    }
  }
}

TEST_F(SolutionFile, AnotherWriteTypeIsAnInternalError) {
  qvbas1::programslfilewritetype = "zz";
  for (const auto& write : {std::function<void(Status&)>([](Status& own) { zgcmst('n', own); }),
                            std::function<void(Status&)>([](Status& own) { wrlsl4(own); })}) {
    Status own;
    write(own);
    EXPECT_EQ(own.text(), "E-Unexpected WriteType:zz");
  }
  EXPECT_THAT(take_terminal(), HasSubstr("This is probably the result of an internal program error."));
}

TEST_F(SolutionFile, AnEnsunEntryOfAnotherSubtotalIsRefused) {
  dqinc5::nsubto = 1;
  qvrew(zgun1.ensun, status);
  std::vector<float> values(kComponents + 1);
  multistep::write_entry(zgun1.ensun, 2, std::nullopt, values, Routine("TEST", status));
  zgcmst('n', status);
  EXPECT_EQ(status.text(), "E-Unexepcted SubtNoRead (ENSUN)");
  // The file's fault, not the program's.
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, Not(HasSubstr("internal program error")));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCMST)"));
}

// A subtotal definition of another number ends the reading of the SBT file at once.
TEST_F(SolutionFile, ASubtotalDefinitionOfAnotherNumberIsRefused) {
  dqinc5::nsubto = 1;
  qvrew(zgun1.sbtun, status);
  const Routine routine("TEST", status);
  EXPECT_TRUE(OutputRecord::tagged().integer(2).write(zgun1.sbtun, routine));
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zgcmst('n', status);
  EXPECT_EQ(status.text(), "E--TYPE: 2  POSITION: 450");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Two unequal integers should have been equal."));
  EXPECT_THAT(shown, Not(HasSubstr("end of file")));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCMST)"));
}

// The list of a subtotal's shocked components is read into room for MMLIST entries (4 here); it must hold as
// many as its definition announces.
TEST_F(SolutionFile, ASubtotalListOfAnotherLengthIsRefused) {
  dqinc5::nsubto = 1;
  struct Case {
    int announced;
    std::vector<int> list;
    std::string reason;
  };
  for (const Case& c : {Case{1, {1, 2}, "E--TYPE: 2  POSITION: 470"}, Case{-1, {}, "E--TYPE: 2  POSITION: 470"},
                        Case{3, {}, "E--TYPE: 2  POSITION: 470"}, Case{5, {1, 2, 1, 2, 1}, "E--TYPE: 3  POSITION: 240"}}) {
    SCOPED_TRACE(c.announced);
    status.clear();
    const Routine routine("TEST", status);
    qvrew(zgun1.sbtun, status);
    EXPECT_TRUE(OutputRecord::tagged().integer(1).write(zgun1.sbtun, routine));
    EXPECT_TRUE(OutputRecord::tagged().text("subtotal 1", 77).write(zgun1.sbtun, routine));
    EXPECT_TRUE(OutputRecord::tagged().integer(c.announced).write(zgun1.sbtun, routine));
    const std::vector<int> counts{1, 0, 0};
    wr1i1b(zgun1.sbtun, counts, 1, 3, status);
    const std::vector<int> list = c.list.empty() ? std::vector<int>{0} : c.list;
    wr1i1b(zgun1.sbtun, list, 1, static_cast<int>(c.list.size()), status);
    ASSERT_FALSE(status.failed()) << status.text();
    qvrew(zgun1.slnun, status);
    take_terminal();
    zgcmst('n', status);
    EXPECT_EQ(status.text(), c.reason);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCMST)"));
    EXPECT_THAT(shown, Not(HasSubstr("Subtotal 1 written")));
  }
}

// TCNDR is the number of retained components that the top of the Solution file announced: every column must
// pack to it, and the routine leaves it as it is.
TEST_F(SolutionFile, TheRetainedResultsMustHaveTheAnnouncedNumber) {
  dqinc5::nsubto = 0;
  dqinc1::tcndr = 2;
  zgcmst('n', status);
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 110");
  EXPECT_EQ(dqinc1::tcndr, 2);
  EXPECT_THAT(take_terminal(), Not(HasSubstr("Final cumulative solution written")));
  status.clear();
  close_solution_file();
  EXPECT_THAT(independent_headers("run.sl4"), Not(testing::Contains("CUMS")));
}

TEST_F(SolutionFile, VariableTypesCarryTheLongNameOfTheirKind) {
  const std::string_view letters = "pc";
  wrvctp(zgun1.slnun, "ha", 'c', letters, status);
  close_solution_file();
  EXPECT_THAT(independent_values("run.sl4", "VCTP"), ElementsAre("p", "c"));
  const ProgramRun run = run_program(
      "/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m", "header_array", "run.sl4"});
  EXPECT_THAT(run.output, HasSubstr("CVCTP(NUMCVC) p=%-change, c=change [condensed var only]"));
  for (const auto& [which, type, reason] : {std::tuple{'x', "ha", "E-Unexpected WhichVar:x"},
                                            std::tuple{'b', "zz", "E-Unexpected WriteType:zz"}}) {
    Status own;
    wrvctp(zgun1.slnun, type, which, letters, own);
    EXPECT_EQ(own.text(), reason);
  }
}

TEST_F(SolutionFile, VariableTypesLeaveTheHeaderEchoAsTheyFoundIt) {
  qvseha("local", status);
  wrvctp(zgun1.slnun, "ha", 'b', std::string_view("pc"), status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(trimmed(qveha()), "local");
}

// The echo is off while VCTP is written; a header that cannot be written ends the run with it still off.
TEST_F(SolutionFile, VariableTypesThatFailLeaveTheHeaderEchoOff) {
  const std::string_view letters = "pc";
  for (const auto& [which, unit, reason] :
       {std::tuple{'x', zgun1.slnun, "E-Unexpected WhichVar:x"}, std::tuple{'b', 0, "E-WRITE ERROR"}}) {
    SCOPED_TRACE(which);
    Status own;
    qvseha("on", own);
    wrvctp(unit, "ha", which, letters, own);
    EXPECT_EQ(own.text(), reason);
    EXPECT_EQ(qveha(), "off");
  }
}

// The retained components are read from the CND Work file as from any other file, echoed when the run echoes;
// the results are then written without the echo of their headers.
TEST_F(SolutionFile, TheRetainedComponentsAreReadWithTheEchoesOfTheRun) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    qvsefo(echo);
    qvseha(echo ? "on" : "off", status);
    take_terminal();
    zgcmst('n', status);
    ASSERT_EQ(status.text(), "") << terminal();
    const std::string shown = take_terminal();
    EXPECT_EQ(occurrences(shown, "(Opened, as binary, existing file 'run.cdk'.)"), echo ? 1 : 0) << shown;
    EXPECT_EQ(occurrences(shown, "Header 'CMND'"), echo ? 1 : 0) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("CUMS")));
    EXPECT_EQ(qveha(), echo ? "on" : "off");
    qvrew(zgun1.slnun, status);
  }
}

TEST_F(SolutionFile, TheRetainedListMustHaveItsCount) {
  dqinc5::tcnlst = 2;
  zgcmst('n', status);
  EXPECT_EQ(status.text(), "E-TCNLST problem");
}


// Each refusal ends the cumulative solution under its own trace name before any subtotal is written; a file the
// run should have kept open, or a check of two counts that must agree, is reported as the program's fault.
TEST_F(SolutionFile, RefusalsOfTheSettingTheFilesAndTheirRecords) {
  struct Case {
    std::string name;
    char ssl;
    std::function<void(Status&)> prepare;
    std::string reason;
    bool internal;
  };
  const auto rewrite_first_entry = [](int values, Status& own) {
    qvrew(zgun1.ensun, own);
    const std::vector<float> written(static_cast<std::size_t>(values), 1.0f);
    EXPECT_TRUE(OutputRecord::tagged().integer(1).write(zgun1.ensun, Routine("TEST", own)));
    wr1r1b(zgun1.ensun, written, 1, values, own);
  };
  const std::vector<Case> cases{
      {"another SSL setting", 'x', [](Status&) {}, "E-Unexpected SSL: x", false},
      {"ENSUN not open", 'n', [](Status&) { zglg1.ens_open = false; }, "E-Expect ENSOP to be true", true},
      {"SBT file not open", 'n', [](Status&) { zglg1.sbt_open = false; }, "E - Subtotal unit not open", false},
      {"a short ENSUN entry", 'n', [=](Status& own) { rewrite_first_entry(kComponents - 1, own); },
       "E-TBCOL problem after R1R1BD", false},
      {"counts of another number of condensed variables", 'n',
       [](Status& own) {
         const Routine routine("TEST", own);
         qvrew(zgun1.sbtun, own);
         EXPECT_TRUE(OutputRecord::tagged().integer(1).write(zgun1.sbtun, routine));
         EXPECT_TRUE(OutputRecord::tagged().text("subtotal 1", 77).write(zgun1.sbtun, routine));
         EXPECT_TRUE(OutputRecord::tagged().integer(0).write(zgun1.sbtun, routine));
         const std::vector<int> counts{0, 0};
         wr1i1b(zgun1.sbtun, counts, 1, 2, own);
       },
       "E--TYPE: 2  POSITION: 460", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    zglg1.ens_open = true;
    zglg1.sbt_open = true;
    qvrew(zgun1.ensun, status);
    const std::vector<float> entry(kComponents + 1, 1.0f);
    multistep::write_entry(zgun1.ensun, 1, std::nullopt, entry, Routine("TEST", status));
    c.prepare(status);
    ASSERT_FALSE(status.failed()) << status.text();
    qvrew(zgun1.slnun, status);
    take_terminal();
    zgcmst(c.ssl, status);
    EXPECT_EQ(status.text(), c.reason);
    const std::string shown = take_terminal();
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGCMST)"), 1) << shown;
    EXPECT_EQ(occurrences(shown, "internal program error"), c.internal ? 1 : 0) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("written to Solution file")));
  }
}

// Each allocation refused in turn, in the layouts of both write types and on the refusals of the setting, the
// files and the retained list: the refusal is the routine's own failure, with its trace line once.
TEST_F(SolutionFile, EveryAllocationIsTheRoutinesOwnFailure) {
  const struct {
    std::string_view name;
    char ssl;
    std::function<void()> prepare;
    bool asks_memory = true;  // false: the refusal of the setting is made in the status and asks for none
  } cases[] = {
      {"subtotals and calculations", 'a', [] {}},
      {"in write type 4b", 'a', [] { qvbas1::programslfilewritetype = "4b"; }},
      {"another write type", 'n', [] { qvbas1::programslfilewritetype = "zz"; }},
      {"another SSL setting", 'x', [] {}, false},
      {"ENSUN not open", 'n', [] { zglg1.ens_open = false; }},
      {"SBT file not open", 'n', [] { zglg1.sbt_open = false; }},
      {"retained list of another count", 'n', [] { dqinc5::tcnlst = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 1500; ++size) {
      status.clear();
      zglg1.ens_open = zglg1.sbt_open = true;
      dqinc5::tcnlst = 1;
      qvbas1::programslfilewritetype = "ha";
      qvrew(zgun1.slnun, status);
      c.prepare();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgcmst(c.ssl, status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCMST)"), 1) << said;
    }
    if (c.asks_memory) {
      EXPECT_GT(refused, 0);
    } else {
      EXPECT_EQ(refused, 0);
    }
  }
}

}  // namespace
}  // namespace yarv::test
