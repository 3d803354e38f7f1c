// The building of a step's equations, and the left-hand-side store and the checks that come before it.
#include "driver/internal/shared_steps.h"
#include "frame/common/mslave.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgstmnz.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

// Counts the calls of the fifteen group drivers of the equations, m00011 to m00025.
class EquationsRun : public FakedRun {
 protected:
  int group_driver_calls() const {
    int calls = 0;
    for (int group = 11; group <= 25; ++group) calls += count(concat("m000", qvaitc(group)));
    return calls;
  }
};

// A run that analyses its closure builds no submatrix: each pass says so, with the Command-file statement
// that asked for it, and no group driver is called. Of the two switches, that of "analyse-closure" is looked
// at first.
struct ClosureAnalysis {
  const char* name;
  bool closure_plus_zeros;
  bool policy_closure;
  const char* statement;
};

class ClosureAnalysisRun : public EquationsRun, public ::testing::WithParamInterface<ClosureAnalysis> {};

TEST_P(ClosureAnalysisRun, SkipsTheSubmatricesOnEveryPass) {
  const ClosureAnalysis given = GetParam();
  steps = {2};
  on["zgclos"] = [&] {
    zgclospluszeros.on = given.closure_plus_zeros;
    zganalpolclosure.on = given.policy_closure;
  };
  EXPECT_EQ(carry_out(), 0);
  const std::string line = concat(R"(  [This is ")", given.statement, R"(" run so skipping submatrices.])");
  EXPECT_EQ(occurrences(terminal(), line + "\n"), 2) << terminal();
  EXPECT_EQ(occurrences(terminal(), "skipping submatrices"), 2);
  EXPECT_EQ(group_driver_calls(), 0);
  EXPECT_EQ(count("posfil:BEQS"), 0);
  // The solves of both passes still follow.
  EXPECT_EQ(count("zgeqb"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ClosureAnalysisRun,
    ::testing::Values(ClosureAnalysis{"AnalyseClosure", true, false, "simulation = analyse-closure ;"},
                      ClosureAnalysis{"PolicyClosure", false, true, "simulation = policy-closure-analyse ;"},
                      ClosureAnalysis{"Both", true, true, "simulation = analyse-closure ;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The times of the equations are reported only with the CPU-report switch: the processor time and the elapsed
// time of the equations, then of the formulas and equations together, after the last group driver and before
// the solve.
class EquationTimes : public EquationsRun, public ::testing::WithParamInterface<bool> {};

TEST_P(EquationTimes, AreReportedOnlyWithTheCpuSwitch) {
  const bool report_cpu = GetParam();
  on["zgondf"] = [&] { zgpf1.report_cpu = report_cpu; };
  std::string at_last_group;
  std::string at_solve;
  on["m00025"] = [&] { at_last_group = terminal(); };
  on["zgeqb"] = [&] {
    if (at_solve.empty()) at_solve = terminal();
  };
  EXPECT_EQ(carry_out(), 0);
  ASSERT_FALSE(at_last_group.empty());
  ASSERT_GE(at_solve.size(), at_last_group.size());
  const std::string between = at_solve.substr(at_last_group.size());
  const std::vector<std::string> lines = {
      " [CPU for equations is ", " Elapsed time for equations is: ", " [CPU for formulas and equations is ",
      " Elapsed time for formulas and equations is: "};
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = between.find(line, from);
    if (!report_cpu) {
      EXPECT_EQ(at, std::string::npos) << line;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << line << " after position " << from << " of\n" << between;
    from = at + line.size();
  }
  EXPECT_EQ(occurrences(terminal(), "for equations is"), report_cpu ? 2 : 0);
  EXPECT_EQ(occurrences(terminal(), "formulas and equations is"), report_cpu ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(CpuSwitch, EquationTimes, ::testing::Bool());

// An Equations file whose counts differ from the model's in any one of its condensed variables, rows or
// columns stops the run before the store is allocated from it, and before any equation is built.
struct EquationsFileCount {
  const char* feature;
  void (*differ)(driver::Run& run);
};

class MismatchedEquationsFile : public EquationsRun,
                                public ::testing::WithParamInterface<EquationsFileCount> {};

TEST_P(MismatchedEquationsFile, StopsTheRunBeforeAnyEquation) {
  on["zgondf"] = [] { zgpf1.useeqf = true; };
  on["zgapr1"] = [] { zgprei.sized = true; };
  // The file's counts are all 0; the model gets one that is not.
  on["zgapr2"] = [this] { GetParam().differ(run); };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_THAT(terminal(), HasSubstr("\n  Is count mismatch between some features of the\n"
                                    "   Equations file being used and the Auxiliary files.\n"));
  EXPECT_THAT(terminal(), HasSubstr("E-Eq file not compatible with Auxiliary files"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPROG)"));
  EXPECT_EQ(count("rdneq"), 1);
  EXPECT_EQ(count("allmnz2") + count("allmnz"), 0);
  EXPECT_EQ(count("ssalvc"), 0);
  EXPECT_EQ(group_driver_calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Features, MismatchedEquationsFile,
    ::testing::Values(EquationsFileCount{"variables", [](driver::Run&) { dqinc1::numcvc = 3; }},
                      EquationsFileCount{"rows", [](driver::Run& run) { run.model.sizes.rows = 5; }},
                      EquationsFileCount{"columns", [](driver::Run& run) { run.model.sizes.columns = 7; }}),
    [](const auto& info) { return std::string(info.param.feature); });

// The first store of the run: 50000 entries in each of its three arrays, 10 with debug switch 71; the sizes
// stored in the Command file instead, unless the store is shared; on a servant at least the master's.
struct FirstStore {
  const char* name;
  bool debug_71;
  std::array<int, 3> stored;
  bool shared;
  std::array<int, 3> masters;  // with all 0 not a servant
  std::array<int, 3> expected;
};

class FirstLhsStore : public RunTest, public ::testing::WithParamInterface<FirstStore> {};

TEST_P(FirstLhsStore, HasTheSizesOfItsCase) {
  const FirstStore given = GetParam();
  driver::Run run;
  zgdebg::debg(71) = given.debug_71;
  zgstmnz.mmnz = given.stored[0];
  zgstmnz.mmnz1 = given.stored[1];
  zgstmnz.mmnz2 = given.stored[2];
  zgmemwf::nzshm = given.shared;
  mslave::isslave = given.masters != std::array<int, 3>{};
  run.servant_job.lhs_sizes = given.masters;
  driver::allocate_lhs_store(run);
  EXPECT_TRUE(driver::errmes.blank()) << driver::errmes.text();
  EXPECT_EQ(zgmnz::mmnz, given.expected[0]);
  EXPECT_EQ(zgmnz::mmnz1, given.expected[1]);
  EXPECT_EQ(zgmnz::mmnz2, given.expected[2]);
  EXPECT_EQ(zgmnz::eqrow.size(), given.expected[0]);
  EXPECT_EQ(zgmnz::eqcoef.size(), given.expected[1]);
  EXPECT_EQ(zgmnz::eqcol.size(), given.expected[2]);
}

constexpr std::array<int, 3> none{-1, -1, -1};
constexpr std::array<int, 3> not_a_servant{};

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLhsStore,
    ::testing::Values(
        FirstStore{"Default", false, none, false, not_a_servant, {50000, 50000, 50000}},
        FirstStore{"Debug71", true, none, false, not_a_servant, {10, 10, 10}},
        FirstStore{"Stored", false, {701, 802, 903}, false, not_a_servant, {701, 802, 903}},
        FirstStore{"StoredDebug71", true, {701, 802, 903}, false, not_a_servant, {701, 802, 903}},
        FirstStore{"StoredButShared", false, {701, 802, 903}, true, not_a_servant, {50000, 50000, 50000}},
        FirstStore{"Servant", true, {701, 802, 903}, false, {650, 60002, 40}, {701, 60002, 903}},
        FirstStore{"SharedServant", true, none, true, {650, 60002, 40}, {10, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarv::test
