// The memory estimates as they are reported: the tables of the model and the total of a run.
#include "datafiles/datafiles.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using MemoryReport = RunTest;

// Three files take 3717 bytes and a statement group 7, so that the groups bring the tables to a given size.
TEST_F(MemoryReport, TablesOfTheModelAreGivenInKilobytesUpToAMillionBytes) {
  zgdebg::debg(96) = true;
  struct Case {
    int groups;
    int writes;
    float bytes;
    const char* amount;
    const char* unit;
  };
  for (const Case& c : {Case{142326, 0, 999999.0f, "approximately 976.56", "KB (kilobytes)."},
                        Case{142325, 1, 1000000.0f, "approximately 0.95", "MB (megabytes)."}}) {
    SCOPED_TRACE(c.amount);
    zgmem2(false, {}, {.nexwr = c.writes, .nexig = c.groups}, status);
    EXPECT_EQ(zgmemwf::tmem2, c.bytes);
    EXPECT_THAT(terminal(), HasSubstr(c.amount));
    EXPECT_THAT(terminal(), HasSubstr(c.unit));
    EXPECT_EQ(status.text(), "");
    take_terminal();
  }
}

// By the end of the preliminary pass the extra statements of the Command file have raised the counts of the
// tables (statement groups, sets, subsets, writes, files): each extra one is counted once beside the model's own.
TEST_F(MemoryReport, ExtraStatementsAreCountedOnceBesideTheModelsOwnTables) {
  AxsStart model;
  model.numig = 10;
  model.numst = 2;
  model.numss = 1;
  model.numwr = 3;
  model.numfl = 1;
  const ExtraStatementCounts extras{.nexfl = 1, .nexst = 1, .nexss = 2, .nexwr = 1, .nexig = 5};
  dqinc5::numig = model.numig + extras.nexig;
  dqinc5::numst = model.numst + extras.nexst;
  dqinc5::numss = model.numss + extras.nexss;
  dqinc5::numwr = model.numwr + extras.nexwr;
  dqinc5::numfl = model.numfl + extras.nexfl;
  zgmem2(false, model, extras, status);
  // 15 groups (3 bytes and an integer each), 3 sets (104 bytes and 8 integers), 3 subsets (4 integers),
  // 4 writes (4 bytes and an integer) and 2 + 3 files (1231 bytes and 2 integers): 6528 bytes and 65 integers.
  EXPECT_EQ(zgmemwf::tmem2, 6528.0f + 65.0f * 4.0f);
  EXPECT_EQ(status.text(), "");
}

TEST_F(MemoryReport, LargeTotalsLoseADecimal) {
  struct Case {
    float megabytes;
    const char* text;
  };
  for (const Case& c : {Case{9999.99f, "9999.99"}, Case{10000.0f, "10000.0"}, Case{123456.7f, "123456.7"},
                        Case{1.0e9f, "**********"}}) {
    EXPECT_EQ(zgr2dnc(c.megabytes, "F", 10, c.megabytes < 10000.0f ? 2 : 1, 0, status), c.text);
  }
  EXPECT_EQ(zgr2dnc(12345.0f, "ES", 12, 3, 0, status), "1.234E+04");
  // Exponent digits give an exponent field of that width; the fixed-point edit has none to widen.
  EXPECT_EQ(zgr2dnc(150000.0f, "ES", 12, 3, 3, status), "1.500E+005");
  EXPECT_EQ(zgr2dnc(1.5f, "F", 10, 2, 2, status), "1.50");
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(zgr2dnc(1.0f, "F", 4, 1, 2, status), "");
  EXPECT_EQ(status.text(), "E-ndecimal+nexponents too big");
  EXPECT_THAT(terminal(), HasSubstr("ZGR2DNC"));
}

// 1 MB of coefficients, simulating in one subinterval; the left-hand side grows to 2^18 entries each.
class MemoryTotal : public RunTest {
 protected:
  MemoryTotal() {
    dqinc1::pgdsim = true;
    zgpf1.nsubint = 1;
    zgmemwf::coeffmem = zgmemwf::formulasmem = 1 << 20;
  }

  void report(const LhsSizes& current) {
    zgtmem({.use_ma48 = false, .current = current, .largest = {1 << 18, 1 << 18, 1 << 18}}, status);
  }
};

TEST_F(MemoryTotal, WordingFollowsTheSharingOfTheLeftHandSide) {
  struct Case {
    bool shared_lhs;
    bool work_files;  // of the coefficients and of the solutions
    LhsSizes current;
    std::vector<const char*> lines;
  };
  const std::vector<Case> cases = {
      {false, false, {1, 1, 1},
       {"Total memory currently used for all arrays is approximately 1.00 megabytes.",
        "[This does NOT include memory related to MMNZ, MMNZ1 and MMNZ2. The\n   associated arrays are not"}},
      {false, false, {4, 5, 6},
       {"Total memory currently used for all arrays",
        "[This includes memory relating to current values:\n    MMNZ=4, MMNZ1=5 and MMNZ2=6.]"}},
      // Sharing is asked for, but the solutions are not on work files: the total without sharing.
      {true, false, {1, 1, 1},
       {"Total memory estimate for all arrays is approximately 4.00 megabytes.", "MMNZ=262144"}},
      {true, true, {1, 1, 1},
       {"Total memory estimate for all arrays is approximately 3.00 megabytes.",
        "[If memory sharing was not being used, this would be approx 4.00 megabytes.]",
        "[Total size of work files used to share memory is about        4.4 MB.]"}},
  };
  for (const Case& c : cases) {
    zgmemwf::nzshm = c.shared_lhs;
    zgmemwf::csshm = zgmemwf::usesol1wk = zgmemwf::usemstsolwk = c.work_files;
    zgdebg::debg(96) = c.work_files;
    report(c.current);
    SCOPED_TRACE(terminal());
    for (const char* line : c.lines) EXPECT_THAT(terminal(), HasSubstr(line));
    EXPECT_EQ(terminal().find("If memory sharing") != std::string::npos, c.work_files);
    EXPECT_EQ(status.text(), "");
    take_terminal();
  }
}

// A failed run shows its estimate on the way out: with the details, and with its error kept.
TEST_F(MemoryTotal, AnErrorOnEntryBringsTheDetailsAndStays) {
  status = "E-Earlier failure";
  report({1, 1, 1});
  EXPECT_THAT(terminal(), HasSubstr("Total memory currently used for all arrays is approximately 1.00 megabytes."));
  EXPECT_THAT(terminal(), HasSubstr(" In megabytes, TmemUseIfShare_RMB = "));
  EXPECT_EQ(status.text(), "E-Earlier failure");
  take_terminal();
  status.clear();
  report({1, 1, 1});
  EXPECT_THAT(terminal(), Not(HasSubstr("TmemUseIfShare_RMB")));
}

}  // namespace
}  // namespace yarv::test
