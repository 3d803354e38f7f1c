// The closure and the shocks that a master writes into a servant's directory, in the form of its SWK file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "closure/closure_and_shocks.h"
#include "modeldesc/modeldesc.h"
#include "frame/common/mslave.h"
#include "frame/common/zgslc1.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/multistep.h"
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The master's own SWK file, with other values behind "SHCI" than behind "SHOC".
void write_master_work_file(ShockRun& run, const std::vector<float>& shoc, const std::vector<float>& shci) {
  zgun1.swkun = new_unit("SWK", run.status);
  opflpn(zgun1.swkun, "master.swk", "new", "unformatted", run.status);
  for (const auto& [marker, values] : {std::pair{"SHOC", shoc}, std::pair{"SHCI", shci}}) {
    ASSERT_TRUE(OutputRecord().text(marker).write(zgun1.swkun, Routine("TEST", run.status)));
    wr1r1b(zgun1.swkun, values, 1, static_cast<int>(values.size()), run.status);
  }
  ASSERT_EQ(run.status.text(), "") << run.terminal();
}

std::vector<float> values_behind(int unit, std::string_view marker, ShockRun& run) {
  std::vector<float> values(static_cast<std::size_t>(dqinc5::mmshk));
  const int read = read_shock_values(unit, marker, values, Routine("TEST", run.status));
  values.resize(static_cast<std::size_t>(std::max(read, 0)));
  return values;
}

TEST(SlaveTopSolution, CarriesTheClosureAndTheShocksOfTheRunThatTheServantRepeats) {
  struct Case {
    bool accurate_run;
    std::vector<float> shocks;  // behind both markers of the servant's file
  };
  for (const Case& c : {Case{false, {1, 2, 3, 4}}, Case{true, {5, 6, 7, 8}}}) {
    ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::vector<int> exogenous = ClosureRun::list(dqinc5::exlst, dqinc5::texlst);
    const std::vector<int> shocked = ClosureRun::counts(dqinc1::shcomp);
    write_master_work_file(run, {1, 2, 3, 4}, {5, 6, 7, 8});
    zgpf1.harwell_u = 0.25f;
    multistep::write_slave_top_solution_file("servant.swk", c.accurate_run, Routine("ZGWFSL", run.status));
    ASSERT_EQ(run.status.text(), "") << run.terminal();

    const int servant = new_unit("SERVANT", run.status);
    opflpn(servant, "servant.swk", "old", "unformatted", run.status);
    EXPECT_EQ(values_behind(servant, "SHOC", run), c.shocks) << c.accurate_run;
    if (c.accurate_run) {
      EXPECT_EQ(values_behind(servant, "SHCI", run), c.shocks);
    } else {
      EXPECT_EQ(values_behind(servant, "SHCI", run), std::vector<float>{});
      EXPECT_TRUE(run.status.failed());  // there is no such record
      run.status.clear();
    }
    close_and_free(servant, "keep", run.status);

    // The servant reads the file as its own SWK file.
    zgun1.swkun = new_unit("SWK", run.status);
    opflpn(zgun1.swkun, "servant.swk", "old", "unformatted", run.status);
    for (int v = 1; v <= dqinc1::numcvc; ++v) dqinc1::excmp(v) = dqinc1::endcmp(v) = dqinc1::shcomp(v) = 0;
    dqinc5::texlst = 0;
    zgpf1.harwell_u = 0.0f;
    zgresl(run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), exogenous);
    EXPECT_EQ(ClosureRun::counts(dqinc1::shcomp), shocked);
    EXPECT_EQ(ClosureRun::shocks(), c.shocks);
    EXPECT_EQ(zgpf1.harwell_u, 0.25f);
  }
}

// The file is opened and its lists written before the shocks are taken from the master's file, so a master
// whose own file does not hold its shocks leaves the file as far as it got.
TEST(SlaveTopSolution, AMasterFileWithAnotherNumberOfShocksIsAnInternalErrorAfterTheLists) {
  ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  write_master_work_file(run, {1, 2, 3}, {1, 2, 3});
  multistep::write_slave_top_solution_file("servant.swk", false, Routine("ZGWFSL", run.status));
  EXPECT_EQ(run.status.text(), "E-N1/TSHOCK problem");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWFSL)"));
  run.status.clear();
  const int servant = new_unit("SERVANT", run.status);
  opflpn(servant, "servant.swk", "old", "unformatted", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::vector<int> counts(static_cast<std::size_t>(dqinc1::numcvc));
  std::vector<int> list(10);
  int entries = -1;
  rptrd(servant, "SHCK", "ha", dqinc1::numcvc, dqinc1::cvcncp.slice(1, dqinc1::numcvc), counts, entries, list,
        "MMLIST", run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts, ClosureRun::counts(dqinc1::shcomp));
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

using ServantJobs = RunTest;

// The echo of file openings is off while the jobs are prepared; it comes back after the last job, and a
// failure, which ends the run, leaves it off.
TEST_F(ServantJobs, TurnTheEchoOfOpeningsBackOnOnlyWhenAllJobsAreWritten) {
  struct Case {
    bool servant_job;
    std::string reason;
    bool echo_after;
  };
  for (const Case& c : {Case{false, "", true}, Case{true, "E-Expect SLCOP to be true", false}}) {
    Status result;
    qvsefo(true);
    mslave::dokmstslbyslave[2] = c.servant_job;
    zgslc1.open = false;
    zgwfsl(PassContext{}, StepState{}, RunOptions{}, SimulationSetup{}, result);
    EXPECT_EQ(result.text(), c.reason) << c.servant_job;
    EXPECT_EQ(qvefo(), c.echo_after) << c.servant_job;
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A master whose calculation 3 is left to a servant, with every file of the servant's job at hand: its sets,
// closure and shocks, its SLC, Command, Auxiliary and PWK files open, and the first-step results of its three
// calculations. The IWK, ENS, PNS and SBT work files are not in use.
void prepare_master(ShockRun& run) {
  run.read_shocks();
  write_master_work_file(run, {1, 2, 3, 4}, {5, 6, 7, 8});
  dqinc1::numrd = 0;
  dqinc1::rdtxor.allocate(1, run.status);
  dqinc1::rdlnm.allocate(1, run.status);
  dqinc5::nsubto = dqinc5::mmsbt = 0;
  dqinc5::dmstsl = 3;
  dqinc5::all_mstsol(dqinc1::totrow + 1, run.status);
  dqinc5::allmnr(dqinc1::totrow + 1, run.status);
  const auto open_file = [&](std::string_view name, std::string_view contents) {
    std::ofstream(std::string(name)) << contents;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, name, "old", "unformatted", run.status);
    return unit;
  };
  zgslc1.unit = open_file("master.slc", "coefficient values");
  zgslc1.open = true;
  zgun1.axsun = open_file("yarv.axs", "statements");
  zgun1.axtun = open_file("yarv.axt", "tables");
  zgun1.pwkun = open_file("master.pwk", "pivots");
  std::ofstream("sim.cmf") << "method = euler ;\n";
  qvbas1::cmdfil = "sim.cmf";
  mslave::ismaster = true;
  mslave::masterslavefilenames("a_master_solution_file.sl4", run.status);
  mslave::makeslaveworkdir(3, run.status);
  mslave::dokmstslbyslave[3] = true;
  ASSERT_EQ(run.status.text(), "") << run.terminal();
}

std::vector<std::string> files_in(const fs::path& directory) {
  std::vector<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Only the directory of the calculation left to the servant gets the files of a job; of the work files only the
// PWK file, the others not being in use. The echo of openings comes back once the job is written.
TEST(ServantJobPreparation, FillsOnlyTheDirectoryOfTheServantsCalculation) {
  ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
  prepare_master(run);
  qvsefo(true);
  zgwfsl(PassContext{}, StepState{}, RunOptions{}, SimulationSetup{}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(qvefo());
  const fs::path directory = mslave::slaveworkdir[3];
  const std::string pwk = fs::path(mslave::slavefiles[3].pwk).filename().string();
  std::vector<std::string> expected{"servant-set.ms0", "servant-slc.ms0", "servant-job.ms0", "servant-cmf.cmf",
                                    concat("servant-xs", qvsuf("axs", run.status)),
                                    concat("servant-xt", qvsuf("axt", run.status)),
                                    fs::path(mslave::slavefiles[3].swk).filename().string(), pwk};
  const std::vector<std::string> found = files_in(directory);
  for (const std::string& name : expected) EXPECT_THAT(found, Contains(name)) << name;
  EXPECT_EQ(file_text(directory / "servant-slc.ms0"), "coefficient values");
  EXPECT_EQ(file_text(directory / pwk), "pivots");
  for (const std::string& unused : {mslave::slavefiles[3].iwk, mslave::slavefiles[3].en0, mslave::slavefiles[3].pns,
                                    mslave::slavefiles[3].sbt}) {
    EXPECT_FALSE(fs::exists(unused)) << unused;
  }
  for (const int k : {1, 2}) EXPECT_FALSE(fs::exists(mslave::slaveworkdir[k])) << k;
}

// The names of the copies and the job's token are texts made on the heap: a refusal of memory for any of them,
// or for anything else the preparation makes, is the allocation failure of the routine that prepares the jobs,
// with its report and its one trace line, and nothing is thrown past it.
TEST(ServantJobPreparation, WithoutMemoryFailsWithItsOwnTrace) {
  ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
  prepare_master(run);
  const fs::path directory = mslave::slaveworkdir[3];
  int failures = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    SCOPED_TRACE(size);
    for (const std::string& name : files_in(directory)) {
      if (name.find("lock") == std::string::npos) fs::remove(directory / name);
    }
    run.status.clear();
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { zgwfsl(PassContext{}, StepState{}, RunOptions{}, SimulationSetup{}, run.status); });
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !run.status.failed()) continue;
    ++failures;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGWFSL)"), 1) << shown;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// A file that cannot be created (its folder is not there) is refused with the file's own message.
TEST(SlaveTopSolution, AFileThatCannotBeCreatedIsRefusedWithItsOwnMessage) {
  ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  write_master_work_file(run, {1, 2, 3, 4}, {1, 2, 3, 4});
  multistep::write_slave_top_solution_file("no-such-folder/servant.swk", false,
                                           Routine("ZGWFSL", run.status));
  EXPECT_EQ(run.status.text(), "E-Unable to open Slave Top-Solution file") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWFSL)"));
}

}  // namespace
}  // namespace yarv::test
