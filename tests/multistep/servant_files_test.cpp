#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog4.h"
#include "frame/common/mslave.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/internal/one_line_files.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/auxiliary_writer.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServantFiles : public RunTest {};

TEST_F(ServantFiles, NameTheDirectoriesAfterTheSolutionFileAlone) {
  struct Case {
    std::string solution;
    std::string directory;
  };
  const std::vector<Case> cases{
      {"tariff_cut.sl4", "tariff_cut-ms"},
      {"runs/today/tariff_cut.sl4", "tariff_cut-ms"},  // the directory part is dropped
      {"tariff cut.sl4", "tariff@cut-ms"},             // one word, whatever the name
      {"results", "res-ms"},                           // no suffix: the last four characters go all the same
  };
  for (const Case& c : cases) {
    mslave::masterslavefilenames(c.solution, status);
    ASSERT_FALSE(status.failed()) << c.solution;
    for (int k = 1; k <= 3; ++k) {
      const std::string directory = c.directory + std::to_string(k);
      EXPECT_EQ(mslave::slaveworkdir[k], directory) << c.solution;
      EXPECT_EQ(fs::path(mslave::slavefiles[k].running).filename(), "servant-running.ms0");
      EXPECT_EQ(fs::path(mslave::slavefiles[k].output).parent_path().filename(), directory);
      EXPECT_EQ(fs::path(mslave::slavefiles[k].swk).filename().string().rfind("servant-output.", 0), 0u);
    }
  }
}

// The names are texts made on the heap: a refusal of memory for any of them is the allocation failure of the
// routine that forms them (or of the one that it asks for a full name), traced up through the routines that
// called it, and nothing is thrown past them.
TEST_F(ServantFiles, WithoutMemoryForTheNamesTheRoutinesFailWithTheirOwnTrace) {
  struct Case {
    std::string_view routine;
    std::function<void()> call;
  };
  const std::string solution = "a_solution_file_with_a_long_name.sl4";
  const std::vector<Case> cases{
      {"SLAVESHORTNAMES", [&] { mslave::slaveshortnames(status); }},
      {"MASTERSLAVEFILENAMES", [&] { mslave::masterslavefilenames(solution, status); }},
  };
  for (const Case& c : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 200; ++size) {
      SCOPED_TRACE(concat(c.routine, " ", std::to_string(size)));
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || !status.failed()) continue;
      ++own_failures;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::string shown = take_terminal();
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
      EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")"))) << shown;
    }
    EXPECT_GT(own_failures, 0) << c.routine;
  }
}

// The words of the command that starts a servant are texts made on the heap: a refusal of memory for them is
// the launch's own allocation failure, with its trace line, and no servant is started.
TEST_F(ServantFiles, WithoutMemoryForTheServantsCommandTheLaunchFailsWithItsOwnTrace) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  // The first of them is the room for the program's name and the "-servant" word.
  const bool thrown =
      allocations::throws_when_refused(2 * sizeof(std::string), [&] { zgstsl(2, ServantLaunch{}, status); });
  const int started = mslave::slavepid[2];
  multistep::end_servant(2, 0);
  EXPECT_FALSE(thrown);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGSTSL"}) << shown;
}

TEST_F(ServantFiles, AServantDirectoryIsCreatedOnlyWhenItDoesNotExistAndRemovedOnlyWhenCreated) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  fs::create_directory("run-ms2");
  std::ofstream("run-ms2/kept") << "earlier";
  mslave::makeslaveworkdir(3, status);
  ASSERT_FALSE(status.failed());
  mslave::makeslaveworkdir(2, status);
  EXPECT_EQ(status.text(), "E-Unable to create servant directory");
  status.clear();
  std::ofstream("run-ms3/servant-log.ms0") << "log";
  mslave::endslavejobs(status);
  EXPECT_FALSE(status.failed());
  EXPECT_FALSE(fs::exists("run-ms3"));
  EXPECT_EQ(file_text("run-ms2/kept"), "earlier");
}

// What a run that ended at once leaves: an empty directory, or one with files and its free lock. Both serve the
// next run and go at its end; one that another run holds stops it, and is left as it is.
TEST_F(ServantFiles, AnEmptyServantDirectoryOrOneWithAFreeLockIsTakenOver) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  fs::create_directory("run-ms2");
  fs::create_directory("run-ms3");
  std::ofstream("run-ms3/master.lock") << "yarv run files\n";
  std::ofstream("run-ms3/servant-log.ms0") << "left";
  take_terminal();
  mslave::makeslaveworkdir(2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  mslave::makeslaveworkdir(3, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string said = take_terminal();
  EXPECT_THAT(said, ::testing::HasSubstr(R"([Took over the empty servant directory "run-ms2",)"));
  EXPECT_THAT(said, ::testing::HasSubstr(R"([Removed what the servant directory "run-ms3" held,)"));
  EXPECT_TRUE(fs::is_regular_file("run-ms2/master.lock"));
  EXPECT_FALSE(fs::exists("run-ms3/servant-log.ms0"));
  mslave::endslavejobs(status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(fs::exists("run-ms2"));
  EXPECT_FALSE(fs::exists("run-ms3"));
}

// The removal of a servant directory also runs while the run is failing, and its errors are not looked at: a
// refusal of memory for the names it takes leaves the directory, or what is left of it, and throws nothing.
TEST_F(ServantFiles, ARemovalShortOfMemoryLeavesTheDirectoryAndThrowsNothing) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  mslave::makeslaveworkdir(2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  std::ofstream("run-ms2/servant-log.ms0") << "log";
  // The room for the name of the directory's lock file.
  const std::string lock = "run-ms2/master.lock";
  const allocations::Refusal refusal =
      allocations::refuse_allocation(lock.size() + 1, [] { mslave::masterdeleteslaveworkfiles(2); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_TRUE(fs::exists("run-ms2/servant-log.ms0"));
}

// An empty directory whose lock another run holds (it made the directory a moment ago) is that run's.
TEST_F(ServantFiles, AnEmptyServantDirectoryThatAnotherRunHoldsStopsTheRun) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  fs::create_directory("run-ms2");
  std::ofstream("run-ms2/master.lock") << "";
  const int other = open("run-ms2/master.lock", O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  mslave::makeslaveworkdir(2, status);
  EXPECT_EQ(status.text(), "E-Another run holds the lock file");
  status.clear();
  mslave::endslavejobs(status);
  EXPECT_TRUE(fs::exists("run-ms2/master.lock"));
  close(other);
}

TEST_F(ServantFiles, TheFinishedFileKeepsTheErrorOfAFailingServant) {
  mslave::isslave = true;
  mslave::thisslavefinishedfile = "absent/servant-finished.ms0";
  status = "E-Earlier trouble";
  mslave::writeslavefinishedfile(status);
  EXPECT_EQ(status.text(), "E-Earlier trouble");
  status.clear();
  mslave::writeslavefinishedfile(status);
  EXPECT_EQ(status.text(), "E-Could not open Servant Finished file");
  status.clear();
  mslave::thisslavefinishedfile = "servant-finished.ms0";
  mslave::writeslavefinishedfile(status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(file_text("servant-finished.ms0"), "Finished\n");
}

TEST_F(ServantFiles, AMarkerLeftInTheDirectoryIsReplaced) {
  mslave::isslave = true;
  mslave::thisslaverunningfile = "servant-running.ms0";
  mslave::thisslavefinishedfile = "servant-finished.ms0";
  const std::vector<std::tuple<std::string, std::function<void(Status&)>, std::string>> cases{
      {"servant-running.ms0", mslave::writeslaverunningfile, "Running\n"},
      {"servant-finished.ms0", mslave::writeslavefinishedfile, "Finished\n"},
  };
  for (const auto& [name, write, content] : cases) {
    std::ofstream(name) << "left by an earlier servant\n";
    take_terminal();
    write(status);
    EXPECT_FALSE(status.failed()) << name << ": " << status.text();
    EXPECT_EQ(file_text(name), content);
    EXPECT_THAT(take_terminal(), ::testing::HasSubstr("(Existing file '" + name + "' has been deleted.)"));
  }
}

// The name of a marker file, its unit and its line take memory: a refusal of any of them, the room of the line
// in the file's buffer included, is the allocation failure of the routine that makes the file, traced once under
// its name, never a write error that asks whether the disk is full. A servant that is failing already keeps its
// error.
TEST_F(ServantFiles, WithoutMemoryAMarkerFileIsItsWritersOwnAllocationFailure) {
  mslave::isslave = true;
  mslave::thisslaverunningfile = "servant-running.ms0";
  mslave::thisslavefinishedfile = "servant-finished.ms0";
  struct Case {
    std::string_view routine;
    std::function<void(Status&)> write;
    bool also_on_the_way_out;  // whether the file is made also while the run is failing
  };
  const std::vector<Case> cases{{"WRITESLAVERUNNINGFILE", mslave::writeslaverunningfile, false},
                                {"WRITESLAVEFINISHEDFILE", mslave::writeslavefinishedfile, true}};
  for (const Case& c : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 200; ++size) {
      for (const bool failing : {false, true}) {
        if (failing && !c.also_on_the_way_out) continue;
        SCOPED_TRACE(concat(c.routine, " ", std::to_string(size), failing ? " failing" : ""));
        status.clear();
        if (failing) status = "E-Earlier trouble";
        take_terminal();
        const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.write(status); });
        const std::string shown = take_terminal();
        EXPECT_FALSE(refusal.thrown);
        EXPECT_THAT(shown, Not(HasSubstr("Is the disk full?"))) << shown;
        if (failing) {
          EXPECT_EQ(status.text(), "E-Earlier trouble") << shown;
          continue;
        }
        if (!refusal.used || !status.failed()) continue;
        ++own_failures;
        EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
        EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
        EXPECT_EQ(traced_routines(shown), std::vector<std::string>{std::string(c.routine)}) << shown;
      }
    }
    EXPECT_GT(own_failures, 0) << c.routine;
  }
}

TEST_F(ServantFiles, AStopFileIsReadOnlyOnceTheServantHasWrittenItWhole) {
  multistep::publish_one_line_file("master-stop", "MASTSF", "outrange", status);
  EXPECT_EQ(multistep::read_one_line_file("master-stop", "MSTPUN", 70, Routine("TEST", status)), "outrange");
  EXPECT_FALSE(fs::exists("master-stop.part"));
  // A file that is there already is never replaced.
  EXPECT_FALSE(multistep::publish_one_line_file("master-stop", "MASTSF", "E-Other", status));
  EXPECT_EQ(multistep::read_one_line_file("master-stop", "MSTPUN", 70, Routine("TEST", status)), "outrange");
  EXPECT_FALSE(multistep::read_one_line_file("missing", "MSTPUN", 70, Routine("TEST", status)));
  EXPECT_FALSE(status.failed());
}

// A servant that stops for a fatal error writes its whole status, all 70 characters, as the one line of its
// Master Stop file; one that met a coefficient out of range writes the word alone. The run's status stays.
TEST_F(ServantFiles, AMasterStopFileHoldsTheWholeStatusOrTheWordOutrange) {
  struct Case {
    std::string_view reason;
    std::string_view status;
    std::string line;
  };
  const std::vector<Case> cases{
      {"fatal", "E-Could not read the data", padded("E-Could not read the data", 70)},
      {"outrange", "", "outrange"},
  };
  mslave::isslave = true;
  mslave::thisslavemasterstopfile = "master-stop";
  for (const Case& c : cases) {
    fs::remove("master-stop");
    status = c.status;
    zgcmsf(c.reason, status);
    EXPECT_EQ(status.text(), c.status) << c.reason;
    EXPECT_EQ(file_text("master-stop"), c.line + "\n") << c.reason;
  }
}

// A servant told to stop deletes the master's word and says so; a word that it cannot delete (nor could the
// master's emptying of the directory) would stop the next servant there at once, so that is the failure of
// the look, traced under it and the deletion.
TEST_F(ServantFiles, AServantToldToStopDeletesTheStopFileOrFails) {
  mslave::isslave = true;
  mslave::thisslavekmstsl = 2;
  mslave::thisslavestopfile = "servant-stop";
  struct Case {
    bool immutable;
    std::string_view status;
  };
  for (const Case& c : {Case{false, ""}, Case{true, "E-Unable to delete file"}}) {
    status.clear();
    std::ofstream("servant-stop") << "slave-stop\n";
    if (c.immutable && std::system("chattr +i servant-stop 2>/dev/null") != 0) {
      GTEST_SKIP() << "no immutable files here";
    }
    take_terminal();
    const bool told = zgslst(status);
    const std::string said = take_terminal();
    if (c.immutable) {
      ASSERT_EQ(std::system("chattr -i servant-stop"), 0);
    }
    EXPECT_TRUE(told) << c.immutable;
    EXPECT_EQ(status.text(), c.status) << c.immutable;
    EXPECT_EQ(fs::exists("servant-stop"), c.immutable);
    EXPECT_EQ(said.find("has been told to stop by the master program.]") != std::string::npos, !c.immutable)
        << said;
    EXPECT_EQ(said.find("Unable to delete file \"servant-stop\"") != std::string::npos, c.immutable) << said;
    EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: ZGSLST)") != std::string::npos, c.immutable) << said;
  }
  // Without the file the servant goes on.
  fs::remove("servant-stop");
  status.clear();
  EXPECT_FALSE(zgslst(status));
  EXPECT_FALSE(status.failed());
}

// Another reason is an internal error of a run without an error, and leaves the error of a failing run as it
// is; no Master Stop file is made either way.
TEST_F(ServantFiles, AStopForAnotherReasonMakesNoMasterStopFile) {
  mslave::isslave = true;
  mslave::thisslavemasterstopfile = "master-stop";
  for (const std::string_view before : {"", "E-Could not read the data"}) {
    fs::remove("master-stop");
    status = before;
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    zgcmsf("finished", status);
    EXPECT_EQ(status.text(), before.empty() ? "E-Unexpected StopReason: finished" : before);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, before.empty()) << before;
    EXPECT_EQ(terminal().find("(ERROR RETURN FROM ROUTINE: ZGCMSF)") != std::string::npos, before.empty())
        << before;
    EXPECT_FALSE(fs::exists("master-stop")) << before;
  }
}

TEST_F(ServantFiles, AServantTakesTheMastersSetsAndEnlargesItsStoresForThem) {
  // The master's sets: two sets of 3 and 2 elements, one subset, one read statement.
  dqinc5::numst = 2;
  dqinc5::ssz.allocate(2, status);
  dqinc5::elad.allocate(2, status);
  dqinc5::ssz(1) = 3;
  dqinc5::ssz(2) = 2;
  dqinc5::elad(1) = 1;
  dqinc5::elad(2) = 4;
  const std::vector<std::string> names{"food", "mnfcs", "svces", "usa", "row"};
  dqinc3::allel("p", 5, status);
  for (int k = 1; k <= 5; ++k) dqinc3::stel(k) = names[static_cast<std::size_t>(k - 1)];
  zgtpei.tpstel = 5;
  dqinc5::numss = 1;
  dqinc5::ssios.allocate(1, status);
  dqinc5::ssmpst.allocate(2, status);
  dqinc5::ssmpst(1) = 1;
  dqinc5::ssmpst(2) = 3;
  dqinc1::numrd = 1;
  dqinc1::rdtxor.allocate(1, status);
  dqinc1::rdlnm.allocate(1, status);
  dqinc1::rdtxor(1) = 'r';
  dqinc6::allssm("p", 2, status);
  ASSERT_FALSE(status.failed()) << status.text();
  struct Case {
    std::string_view what;
    int mappings;
    int servant_names;  // the capacity of the servant's element-name store before it reads
    int capacity;       // ... and after
  };
  const std::vector<Case> cases{
      {"a store too small for the names grows by half at least", 2, 4, 6},
      {"a store much too small grows to the names", 2, 1, 5},
      {"a store large enough stays", 2, 8, 8},
      {"no mappings still leave one place for them", 0, 8, 8},
  };
  for (const Case& c : cases) {
    dqinc3::allel("d", 5, status);
    for (int k = 1; k <= 5; ++k) dqinc3::stel(k) = names[static_cast<std::size_t>(k - 1)];
    zgtpei.tpstel = 5;
    dqinc6::allssm("d", 2, status);
    dqinc6::ssmp(1) = 2;
    dqinc6::ssmp(2) = 3;
    zgtpsi.nssmp = c.mappings;
    std::filesystem::remove("servant-set.ms0");
    multistep::write_slave_set_file("servant-set.ms0", Routine("ZGWFSL", status));
    ASSERT_FALSE(status.failed()) << status.text();

    dqinc3::allel("d", c.servant_names, status);
    zgtpei.tpstel = 0;
    dqinc6::allssm("d", 7, status);
    zgtpsi.nssmp = 9;
    mslave::isslave = true;
    mslave::thisslavesetinfofile = "servant-set.ms0";
    zgrssl(status);
    ASSERT_FALSE(status.failed()) << c.what << ": " << status.text();
    EXPECT_EQ(dqinc3::mmel, c.capacity) << c.what;
    EXPECT_EQ(zgtpei.tpstel, 5) << c.what;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(dqinc3::stel(k).str(), names[static_cast<std::size_t>(k - 1)]) << c.what;
    EXPECT_EQ(zgtpsi.nssmp, c.mappings) << c.what;
    EXPECT_EQ(dqinc6::dssmp, std::max(c.mappings, 1)) << c.what;
    if (c.mappings == 2) {
      EXPECT_EQ(dqinc6::ssmp(2), 3) << c.what;
    }
    EXPECT_EQ(dqinc1::rdtxor(1), 'r') << c.what;
  }
}

// Every header of the file is read, and echoed, even when the master has nothing in it; names of another type or
// length are refused by the reader of strings.
TEST_F(ServantFiles, AServantReadsEveryHeaderOfTheSetFileAndItsReaderRefusesNamesOfAnotherLength) {
  dqinc5::numst = 1;
  dqinc5::ssz.allocate(1, status);
  dqinc5::elad.allocate(1, status);
  dqinc3::allel("p", 1, status);
  dqinc6::allssm("p", 1, status);
  dqinc5::numss = 0;
  dqinc5::ssmpst.allocate(1, status);
  dqinc1::numrd = 0;
  ASSERT_FALSE(status.failed()) << status.text();
  const std::tuple<aux::Header, std::string_view, std::vector<std::string_view>> cases[] = {
      {aux::strings({}), "",
       {"(0 character strings, each of length 12 read. Header 'STEL')",
        "(Integer matrix with 0 rows and 1 columns read. Header 'SSMP')",
        "(Integer matrix with 0 rows and 1 columns read. Header 'SSIO')",
        "(Integer matrix with 1 rows and 1 columns read. Header 'SSMS')",
        "(0 character strings, each of length 1 read. Header 'RDTX')"}},
      {aux::strings({"usa"}, 8), "E-UNEXPECTED LENGTH OF STRINGS",
       {"The strings on the file have length 8 but\n    the length of the strings was specified as 12.",
        "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-UNEXPECTED LENGTH OF STRINGS)\n"
        "   (ERROR RETURN FROM ROUTINE: ZGRSSL)"}},
      {aux::integers({1, 2}), "E-Expected character data, found integer data",
       {"Expected character data, found integer data\n   at header 'STEL'.",
        "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-Expected character data, found integer data)\n"
        "   (ERROR RETURN FROM ROUTINE: ZGRSSL)"}},
  };
  for (const auto& [names, expected, shown] : cases) {
    SCOPED_TRACE(expected);
    std::filesystem::remove("servant-set.ms0");
    aux::write_headers("servant-set.ms0", {{"SSZ", aux::integers({0})},
                                           {"ELAD", aux::integers({0})},
                                           {"STEL", names},
                                           {"SSMP", aux::integers({})},
                                           {"SSIO", aux::integers({})},
                                           {"SSMS", aux::integers({1})},
                                           {"RDTX", aux::strings({}, 1)}});
    mslave::isslave = true;
    mslave::thisslavesetinfofile = "servant-set.ms0";
    qvseha("on", status);
    status.clear();
    take_terminal();
    zgrssl(status);
    EXPECT_EQ(status.text(), expected);
    const std::string terminal_text = terminal();
    for (const std::string_view line : shown) EXPECT_THAT(terminal_text, HasSubstr(std::string(line)));
    EXPECT_THAT(terminal_text, Not(HasSubstr("STEL names")));
    EXPECT_THAT(terminal_text, Not(HasSubstr("QVCDT")));
  }
}

// The length of the subset mappings is asked of the file as a Header Array file: a Set file without them is
// damaged, and the message names it, before anything is allocated for the mappings.
TEST_F(ServantFiles, AServantRefusesASetFileWithoutTheSubsetMappingsAsDamaged) {
  dqinc5::numst = 1;
  dqinc5::ssz.allocate(1, status);
  dqinc5::elad.allocate(1, status);
  dqinc3::allel("p", 1, status);
  dqinc6::allssm("p", 3, status);
  ASSERT_FALSE(status.failed()) << status.text();
  aux::write_headers("servant-set.ms0", {{"SSZ", aux::integers({0})},
                                         {"ELAD", aux::integers({0})},
                                         {"STEL", aux::strings({})},
                                         {"SSIO", aux::integers({})},
                                         {"SSMS", aux::integers({1})},
                                         {"RDTX", aux::strings({}, 1)}});
  mslave::isslave = true;
  mslave::thisslavesetinfofile = "servant-set.ms0";
  take_terminal();
  zgrssl(status);
  EXPECT_EQ(status.text(), "E-Header not found");
  EXPECT_THAT(terminal(), HasSubstr("%% The file 'servant-set.ms0' is damaged.\n    Header \"SSMP\" not found."));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RHMDV2)\n   (E-Header not found)\n"
                                    "   (ERROR RETURN FROM ROUTINE: ZGRSSL)"));
  EXPECT_EQ(dqinc6::dssmp, 3);
}


// A file of a servant's job that cannot be opened ends the routine that wanted it, under that routine's name, with
// the message of that file.
TEST_F(ServantFiles, AJobFileThatCannotBeOpenedIsNamedByTheRoutineThatWantedIt) {
  struct Case {
    std::string_view file;
    std::function<void(Status&)> open;
    std::string_view reason, routine;
  };
  const std::vector<Case> cases{
      {"the master's Set file",
       [](Status& s) { multistep::write_slave_set_file("no-such-folder/servant-set.ms0", Routine("ZGWFSL", s)); },
       "E-Unable to open Slave Set file", "ZGWFSL"},
      {"the servant's Set file",
       [](Status& s) {
         mslave::isslave = true;
         mslave::thisslavesetinfofile = "no-such-folder/servant-set.ms0";
         zgrssl(s);
       },
       "E-Unable to open Slave Set file", "ZGRSSL"},
      {"the Top-Solution file",
       [](Status& s) {
         multistep::write_slave_top_solution_file("no-such-folder/servant.swk", false, Routine("ZGWFSL", s));
       },
       "E-Unable to open Slave Top-Solution file", "ZGWFSL"},
  };
  for (const Case& c : cases) {
    Status own;
    (void)take_terminal();
    c.open(own);
    EXPECT_EQ(own.text(), c.reason) << c.file;
    EXPECT_THAT(take_terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")"))) << c.file;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << c.file;
  }
}

// A master with one servant, for calculation 3, that is at work.
class MasterWithServant : public ResultsTest {
 protected:
  MasterWithServant() {
    mslave::ismaster = true;
    mslave::masterslavefilenames("run.sl4", status);
    mslave::makeslaveworkdir(3, status);
    mslave::dokmstslbyslave[3] = mslave::doingkmstslbyslave[3] = true;
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void servant_stops_with(std::string_view line) {
    std::ofstream(mslave::slavefiles[3].masterstop) << line << "\n";
  }
};

TEST_F(MasterWithServant, AStoppedServantEndsTheRunOrHasTheSubintervalRedone) {
  struct Case {
    std::string_view line;
    bool automatic_accuracy;
    std::string_view status;
  };
  const std::vector<Case> cases{
      {"outrange", true, ""},
      {"outrange", false, "E-Expect AUTAC0 true here"},
      {"E-Could not read the data", true, "E-Stopping because a servant has stopped with fatal error"},
      {"finished", true, "E-Unexpected word in stop file: finished"},
  };
  for (const Case& c : cases) {
    servant_stops_with(c.line);
    mslave::doingkmstslbyslave[3] = true;
    cplog4.automatic_accuracy = c.automatic_accuracy;
    MasterJump jump;
    RangeFlags range;
    status.clear();
    zgmsse(jump, range, status);
    EXPECT_EQ(status.text(), c.status) << c.line;
    // What a stop file holds comes from outside the master: never an internal error.
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.status == "E-Expect AUTAC0 true here") << c.line;
    qvbas1::qvinternalerroroccurred = false;
    EXPECT_TRUE(jump.wanted) << c.line;
    if (c.status.empty()) {
      EXPECT_EQ(jump.masterjumpsto, jump_to_end_of_step);
      EXPECT_FALSE(range.contsi);
      EXPECT_FALSE(mslave::doingkmstslbyslave[3]);  // seen once, and no more
    }
    std::filesystem::remove(mslave::slavefiles[3].masterstop);
  }
}

// The master's word to stop is made afresh whatever lies in the servant's directory, also while the master's
// run is failing, whose error it leaves alone.
TEST_F(MasterWithServant, TellsAServantToStopInAStopFileOfItsOwn) {
  struct Case {
    std::string_view left;  // what the directory holds under the stop file's name; empty for nothing
    std::string_view status;
  };
  const std::vector<Case> cases{{"", ""}, {"left by hand\n", ""}, {"slave-stop\n", ""}, {"old\n", "E-Earlier"}};
  const std::string name(trimmed(mslave::slavefiles[3].slavestop));
  for (const Case& c : cases) {
    std::filesystem::remove(name);
    if (!c.left.empty()) std::ofstream(name) << c.left;
    status = c.status;
    take_terminal();
    zgcssf(3, status);
    EXPECT_EQ(status.text(), c.status) << c.left;
    EXPECT_EQ(file_text(name), "slave-stop\n") << c.left;
    const std::string said = take_terminal();
    EXPECT_EQ(said.find("(Existing file '" + name + "' has been deleted.)") != std::string::npos, !c.left.empty())
        << c.left << said;
    EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("ERROR RETURN"))) << c.left;
  }
}

// The master's check is the routine that reads the stop file: it alone gives the trace line of a failed read.
TEST_F(MasterWithServant, AStopFileThatCannotBeReadIsTracedByTheMastersCheck) {
  std::ofstream(mslave::slavefiles[3].masterstop).close();  // empty: the read meets its end
  MasterJump jump;
  RangeFlags range;
  zgmsse(jump, range, status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  const std::string said = terminal();
  EXPECT_THAT(said, ::testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZGMSSE)"));
  EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: "), said.find("(ERROR RETURN FROM ROUTINE: ZGMSSE)")) << said;
  EXPECT_TRUE(mslave::doingkmstslbyslave[3]);
}

// A servant that stops while the master waits for it is still waited for until it has finished.
TEST_F(MasterWithServant, WaitsForAServantThatStopsUntilItHasFinished) {
  zgpf1.nmstsl = 3;
  cplog4.automatic_accuracy = true;
  std::ofstream(mslave::slavefiles[3].running) << "Running\n";
  servant_stops_with("outrange");
  const std::string finished(trimmed(mslave::slavefiles[3].finished));
  mslave::slavepid[3] = multistep::start_process(
      std::vector<std::string>{"/bin/sh", "-c", "sleep 2 && echo Finished > '" + finished + "'"});
  ASSERT_GT(mslave::slavepid[3], 0);
  MasterJump jump;
  RangeFlags range;
  zgmwsf(false, jump, range, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(jump.wanted);
  EXPECT_EQ(jump.masterjumpsto, jump_to_end_of_step);
  EXPECT_FALSE(mslave::doingkmstslbyslave[3]);
  EXPECT_TRUE(std::filesystem::exists(finished));
  EXPECT_THAT(terminal(), ::testing::HasSubstr("[Waiting for multi-step calculation 3 to finish.]"));
  EXPECT_THAT(terminal(), ::testing::Not(::testing::HasSubstr("has already finished")));
  multistep::end_servant(3, 10);
}

TEST_F(MasterWithServant, AJobWhoseFilesAreNotAsTheMasterWroteThemIsRefused) {
  const mslave::ServantFiles& files = mslave::slavefiles[3];
  const std::string statements = files.xs + qvsuf("axs", status);
  const std::string tables = files.xt + qvsuf("axt", status);
  const auto write_job = [&](std::string_view token) {
    for (const std::string& name : {files.set, files.job, files.cmf, files.swk, statements, tables, files.slc,
                                    files.pwk}) {
      std::ofstream(name) << "the contents of " << fs::path(name).filename().string() << "\n";
    }
    fs::remove(files.inputs);
    mslave::slavejobtoken[3] = token;
    mslave::writeslaveinputchecksums(3, status);
    ASSERT_FALSE(status.failed()) << status.text();
    mslave::slavejobtoken[3] = "0123456789abcdef0123456789abcdef";
  };
  const auto changed = [](const std::string& name) { return [name] { std::ofstream(name, std::ios::app) << "x"; }; };
  const auto removed = [](const std::string& name) { return [name] { fs::remove(name); }; };
  constexpr std::string_view damaged = "E-Damaged servant input file";
  constexpr std::string_view missing = "E-Servant input file missing";
  struct Case {
    std::string_view what;
    std::function<void()> damage;
    std::string_view named;                           // in the servant's message
    std::string_view at_start, at_end, by_master;     // the statuses; empty when accepted
  };
  const std::vector<Case> cases{
      {"nothing", [] {}, "", "", "", ""},
      {"the Job file changed", changed(files.job), "Slave Job file", damaged, damaged, damaged},
      {"the Command file changed", changed(files.cmf), "Command file", damaged, damaged, damaged},
      {"the Table file removed", removed(tables), "Auxiliary Table file", missing, missing, missing},
      // The servant writes to its SLC file and its work files, which are checked only before it begins.
      {"the SLC file changed", changed(files.slc), "SLC file", damaged, "", ""},
      {"the PWK file removed", removed(files.pwk), "PWK work file", missing, "", ""},
      {"the Inputs file changed", changed(files.inputs), "Inputs file", damaged, damaged, damaged},
      {"the Inputs file removed", removed(files.inputs), "Inputs file", missing, missing, ""},
  };
  for (const Case& c : cases) {
    write_job("0123456789abcdef0123456789abcdef");
    c.damage();
    mslave::slavefilenames(3);
    (void)take_terminal();
    const std::array<std::pair<std::string_view, std::function<void(Status&)>>, 3> checks{{
        {c.at_start, [](Status& s) { mslave::checkslaveinputs(true, s); }},
        {c.at_end, [](Status& s) { mslave::checkslaveinputs(false, s); }},
        {c.by_master, [](Status& s) { mslave::checkslaveinputs(3, s); }},
    }};
    for (const auto& [expected, check] : checks) {
      Status own;
      check(own);
      EXPECT_EQ(own.text(), expected) << c.what;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << c.what;
    }
    if (!c.at_start.empty()) {
      EXPECT_THAT(take_terminal(), ::testing::HasSubstr(concat("The ", c.named, " of "))) << c.what;
    }
  }
  // An Inputs file of another job is the master's to refuse; the servant knows its token only from its job.
  write_job("fedcba9876543210fedcba9876543210");
  Status own;
  mslave::checkslaveinputs(3, own);
  EXPECT_EQ(own.text(), damaged);
}

TEST_F(MasterWithServant, TakesOnlyTheOutputOfItsOwnJobFromAServantThatEndedWell) {
  constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
  constexpr std::string_view other = "fedcba9876543210fedcba9876543210";
  constexpr int exited_well = 0;
  constexpr int exit_code_1 = 1 << 8;  // the wait status of exit(1)
  constexpr int killed = SIGKILL;      // ... and of a death by SIGKILL
  const auto write_output = [&](int components, std::string_view carried) {
    std::filesystem::remove(mslave::slavefiles[3].output);
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, mslave::slavefiles[3].output, "new", "header", status));
    if (!carried.empty()) multistep::put_job_token(unit, carried, status);
    const std::vector<float> results(static_cast<std::size_t>(components * 2), 2.5f);
    putrm(unit, "MSTS", results, {components, 2}, {components, 2}, "MSTSOL results from servant", status);
    const std::vector<float> ratios{0.5f, 0.01f, 0.0f};
    putrv(unit, "MXRR", ratios, 1, {3, 1}, "MaxResidRatxWholeSim results (x=1,2,3) from servant", status);
    close_and_free(unit, "keep", status);
    ASSERT_FALSE(status.failed()) << status.text();
  };
  // The servant's end: its Solution file, then the checksums of its results, for the job it was given.
  const auto sign_off = [&](std::string_view job_token) {
    const mslave::ServantFiles& files = mslave::slavefiles[3];
    std::ofstream(files.solution) << "the servant's Solution file";
    fs::remove(files.checksums);
    mslave::slavefilenames(3);
    mslave::thisslavejobtoken = job_token;
    mslave::writeslavechecksums(files.solution, status);
    ASSERT_FALSE(status.failed()) << status.text();
  };
  struct Case {
    std::string_view what;
    int components;
    std::string_view carried;
    int end;
    std::string_view status;
  };
  const std::vector<Case> refused{
      {"results of another size", kComponents + 1, token, exited_well, "E-SIZES DO NOT MATCH"},
      {"no token", kComponents, "", exited_well, "E-Slave Output file is not from this job"},
      {"the token of another job", kComponents, other, exited_well, "E-Slave Output file is not from this job"},
      {"a servant that failed", kComponents, token, exit_code_1, "E-Servant job has not ended well"},
      {"a servant that was killed", kComponents, token, killed, "E-Servant job has not ended well"},
      {"a servant never seen to end", kComponents, token, multistep::unknown_end, "E-Servant job has not ended well"},
  };
  mslave::slavejobtoken[3] = token;
  for (const Case& c : refused) {
    status.clear();
    write_output(c.components, c.carried);
    sign_off(token);
    mslave::slaveend[3] = c.end;
    zgrslo(3, status);
    EXPECT_TRUE(status.text().starts_with(c.status)) << c.what << ": " << status.text();
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << c.what;
    EXPECT_EQ(dqinc5::mstsol(1, 1, 3), 0.0f) << c.what;
  }

  // Checksums that do not fit: the Slave Output file is not read.
  const std::vector<std::pair<std::string_view, std::function<void()>>> unchecked{
      {"E-Servant Checksums file missing", [&] { fs::remove(mslave::slavefiles[3].checksums); }},
      {"E-Servant Checksums file is not from this job", [&] { sign_off(other); }},
      {"E-Damaged Slave Output file", [&] { write_output(kComponents + 1, token); }},
      {"E-Damaged servant Solution file",
       [&] { std::ofstream(mslave::slavefiles[3].solution) << "another"; }},
      {"E-Unable to open Slave Output file", [&] { fs::remove(mslave::slavefiles[3].output); }},
  };
  mslave::slaveend[3] = exited_well;
  for (const auto& [refusal, change] : unchecked) {
    status.clear();
    write_output(kComponents, token);
    sign_off(token);
    change();
    zgrslo(3, status);
    EXPECT_TRUE(status.text().starts_with(refusal)) << status.text();
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << refusal;
    EXPECT_EQ(dqinc5::mstsol(1, 1, 3), 0.0f) << refusal;
  }

  zgbas1::maxresidrat1wholesim = 0.1f;
  zgbas1::maxresidrat2wholesim = 0.2f;
  status.clear();
  write_output(kComponents, token);
  sign_off(token);
  mslave::slaveend[3] = exited_well;
  zgrslo(3, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(dqinc5::mstsol(kComponents, 2, 3), 2.5f);
  EXPECT_EQ(dqinc5::mstsol(1, 1, 2), 0.0f);  // calculation 2 is the master's own
  // The largest residual ratios of master and servant are kept.
  EXPECT_EQ(zgbas1::maxresidrat1wholesim, 0.5f);
  EXPECT_EQ(zgbas1::maxresidrat2wholesim, 0.2f);
}

// With complementarities the servant's copy of the updated coefficients of its calculation comes back into the
// master's copy of that calculation, which is made when the master has none. No room for it is the reader's
// own allocation failure: its trace line carries the status.
TEST_F(MasterWithServant, TakesTheServantsUpdatedCoefficientsIntoACopyItMakesForThem) {
  constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
  const std::vector<float> updated{1.5f, -2.0f, 7.25f};
  dqcomp::numcp = 1;
  dqinc7::ducmemudx = static_cast<int>(updated.size());
  mslave::slavejobtoken[3] = token;
  mslave::slaveend[3] = 0;  // the servant exited with code 0
  // The servant's side: its Output file, then the checksums of its results.
  mslave::thisslavekmstsl = 3;
  mslave::thisslaveoutputfile = mslave::slavefiles[3].output;
  mslave::thisslavejobtoken = token;
  dqinc7::ucmemud7.allocate(std::int64_t{dqinc7::ducmemudx}, status);
  std::copy(updated.begin(), updated.end(), dqinc7::ucmemud7.begin());
  zgwslo(status);
  std::ofstream(mslave::slavefiles[3].solution) << "the servant's Solution file";
  mslave::slavefilenames(3);
  mslave::writeslavechecksums(mslave::slavefiles[3].solution, status);
  ASSERT_FALSE(status.failed()) << status.text();

  struct Case {
    std::string_view what;
    std::int64_t entries;  // of the copy the master makes
    bool read;
  };
  for (const Case& c : {Case{"room for the copy", dqinc7::ducmemudx, true},
                        Case{"no room for the copy", std::int64_t{1} << 28, false}}) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
    if (!c.read) continue;  // the sanitizer's allocator stops the process on a refused allocation
#endif
    status.clear();
    (void)take_terminal();
    dqinc7::ucmemud7.release();
    dqinc7::ducmemudx = static_cast<int>(c.entries);
    if (c.read) {
      zgrslo(3, status);
    } else {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      zgrslo(3, status);
    }
    if (c.read) {
      ASSERT_FALSE(status.failed()) << status.text();
      ASSERT_TRUE(dqinc7::ucmemud7.allocated());
      EXPECT_EQ(std::vector<float>(dqinc7::ucmemud7.begin(), dqinc7::ucmemud7.end()), updated);
    } else {
      ASSERT_TRUE(status.failed());
      const std::string said = take_terminal();
      EXPECT_THAT(said, HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)")) << said;
      EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ZGRSLO)\n   (", status.text(), ")"))) << said;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
  }
}


// The Slave Output file's writer and reader, short of memory: each refused allocation (of a name, a record, a
// message) is the failure of the routine that needed it, with its report and its trace line, nothing is thrown
// past it, and the file is closed.
// The unit that a servant takes for its Checksums file goes back to the pool whatever allocation of the writing
// is refused, one that goes up from the opening of the file among them.
TEST_F(MasterWithServant, ARefusalWhileTheChecksumsAreWrittenGivesTheirUnitBack) {
  mslave::thisslavekmstsl = 3;
  mslave::thisslaveoutputfile = mslave::slavefiles[3].output;
  mslave::thisslavejobtoken = "0123456789abcdef0123456789abcdef";
  std::ofstream(mslave::slavefiles[3].solution) << "the servant's Solution file";
  Status probe;
  const int next = new_unit("PROBE", probe);
  free_unit(next, probe);
  int refused = 0;
  for (std::size_t size = 1; size <= 600; ++size) {
    SCOPED_TRACE(size);
    fs::remove(mslave::slavefiles[3].checksums);
    mslave::slavefilenames(3);
    status.clear();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { mslave::writeslavechecksums(mslave::slavefiles[3].solution, status); });
    const int unit = new_unit("PROBE", probe);
    free_unit(unit, probe);
    if (!refusal.used) continue;
    ++refused;
    EXPECT_EQ(unit, next) << status.text();
  }
  EXPECT_GT(refused, 0);
}

// The checksum files of a job, short of memory: every allocation of the master's writing of the Inputs file, of
// the checks of the job's files by the servant and by its master, and of the servant's writing of its Checksums
// file is refused in turn, on a sound job and on one whose Job file was changed. Each refusal is the routine's own
// allocation failure, with its trace line once; nothing is thrown past it and the units it took go back to the
// pool.
TEST_F(MasterWithServant, EveryAllocationOfTheChecksumFilesIsTheirWritersOrCheckersOwnFailure) {
  constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
  const mslave::ServantFiles& files = mslave::slavefiles[3];
  const std::string statements = files.xs + qvsuf("axs", status);
  const std::string tables = files.xt + qvsuf("axt", status);
  const auto write_job = [&] {
    for (const std::string& name : {files.set, files.job, files.cmf, files.swk, statements, tables, files.slc,
                                    files.pwk}) {
      std::ofstream(name) << "the contents of " << fs::path(name).filename().string() << "\n";
    }
    std::ofstream(files.solution) << "the servant's Solution file";
    fs::remove(files.inputs);
    fs::remove(files.checksums);
    mslave::slavejobtoken[3] = token;
    mslave::thisslavejobtoken = token;
    mslave::thisslaveoutputfile = files.output;
    mslave::slavefilenames(3);
    Status own;
    mslave::writeslaveinputchecksums(3, own);
    ASSERT_FALSE(own.failed()) << own.text();
  };
  const auto change_job = [&] { std::ofstream(files.job, std::ios::app) << "x"; };
  struct Case {
    std::string_view routine;
    bool changed;  // the Job file, after the Inputs file was written
    std::function<void()> call;
    std::string_view outcome;  // when nothing is refused
    std::string_view written = "";  // the file that the call writes, removed before it
  };
  const std::vector<Case> cases{
      {"WRITESLAVEINPUTCHECKSUMS", false, [&] { mslave::writeslaveinputchecksums(3, status); }, "",
       files.inputs},
      {"CHECKSLAVEINPUTS", false, [&] { mslave::checkslaveinputs(true, status); }, ""},
      {"CHECKSLAVEINPUTS", false, [&] { mslave::checkslaveinputs(false, status); }, ""},
      {"CHECKSLAVEINPUTS", false, [&] { mslave::checkslaveinputs(3, status); }, ""},
      {"CHECKSLAVEINPUTS", true, [&] { mslave::checkslaveinputs(true, status); }, "E-Damaged servant input file"},
      {"CHECKSLAVEINPUTS", true, [&] { mslave::checkslaveinputs(3, status); }, "E-Damaged servant input file"},
      {"WRITESLAVECHECKSUMS", false, [&] { mslave::writeslavechecksums(files.solution, status); }, "",
       files.checksums},
  };
  Status probe;
  const int next = new_unit("PROBE", probe);
  free_unit(next, probe);
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, c.changed ? " of a changed job " : " ", c.outcome));
    write_job();
    if (c.changed) change_job();
    status.clear();
    if (!c.written.empty()) fs::remove(c.written);
    c.call();
    ASSERT_EQ(status.text(), c.outcome) << take_terminal();
    int refused = 0;
    // The sizes of the small requests, and the read buffer of a file's checksum.
    std::vector<std::size_t> sizes(600);
    std::iota(sizes.begin(), sizes.end(), 1);
    sizes.push_back(std::size_t{1} << 16);
    for (const std::size_t size : sizes) {
      status.clear();
      if (!c.written.empty()) fs::remove(c.written);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      const int unit = new_unit("PROBE", probe);
      free_unit(unit, probe);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(unit, next) << status.text();
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
      if (status.text() == c.outcome) continue;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
      if (size == sizes.back()) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FLCSUM)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(MasterWithServant, WithoutMemoryTheSlaveOutputFileRoutinesFailWithTheirOwnTrace) {
  constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
  mslave::slavejobtoken[3] = token;
  mslave::slaveend[3] = 0;
  mslave::thisslavekmstsl = 3;
  mslave::thisslaveoutputfile = mslave::slavefiles[3].output;
  mslave::thisslavejobtoken = token;
  const auto write_output = [&] {
    Status own;
    std::filesystem::remove(mslave::slavefiles[3].output);
    zgwslo(own);
    std::ofstream(mslave::slavefiles[3].solution) << "the servant's Solution file";
    fs::remove(mslave::slavefiles[3].checksums);
    mslave::slavefilenames(3);
    mslave::writeslavechecksums(mslave::slavefiles[3].solution, own);
    ASSERT_FALSE(own.failed()) << own.text();
  };
  struct Case {
    std::string_view routine;
    std::function<void()> prepare;
    std::function<void()> call;
  };
  // Calculation 4 is no servant's: the report of that internal error takes memory too.
  const std::vector<Case> cases{
      {"ZGWSLO", [&] { std::filesystem::remove(mslave::slavefiles[3].output); }, [&] { zgwslo(status); }},
      {"ZGRSLO", write_output, [&] { zgrslo(3, status); }},
      {"ZGWSLO", [] { mslave::thisslavekmstsl = 4; },
       [&] {
         zgwslo(status);
         mslave::thisslavekmstsl = 3;
       }},
      {"ZGRSLO", [] {}, [&] { zgrslo(4, status); }},
  };
  for (const Case& c : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      SCOPED_TRACE(concat(c.routine, " ", std::to_string(size)));
      c.prepare();
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      EXPECT_FALSE(refusal.thrown);
      // However far it got, the file is no longer held by a unit.
      EXPECT_EQ(unit_of_file(trimmed(mslave::slavefiles[3].output)), 0);
      if (!refusal.used || status.text() != "E-Insufficient memory") continue;
      ++own_failures;
      const std::string shown = take_terminal();
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
      EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")"))) << shown;
    }
    EXPECT_GT(own_failures, 0) << c.routine;
  }
}


class SlaveJob : public ResultsTest {
 protected:
  SlaveJob() {
    dqinc1::totrow = 3;
    dqinc5::allmnr(4, status);
    for (int i = 1; i <= 3; ++i) {
      dqinc5::cumcol(i, 1) = static_cast<float>(i);
      dqinc5::cumcol(i, 2) = static_cast<float>(10 * i);
      dqinc5::mstsol(i, 1, 3) = static_cast<float>(100 * i);
    }
    mslave::thisslavejobfile = "servant-job.ms0";
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void write(int kmstsl) {
    const multistep::JobSettings settings{.ksint = 2, .attempt = 3, .fractions = {0.25, 0.5, 0.75}, .lhsnz1 = 77,
                                          .use48 = true, .lhs_sizes = {10, 20, 30}};
    std::filesystem::remove(mslave::thisslavejobfile);
    mslave::slavejobtoken[kmstsl] = random_token();
    multistep::write_slave_job_file(mslave::thisslavejobfile, kmstsl, settings, Routine("ZGWFSL", status));
    ASSERT_FALSE(status.failed()) << status.text();
  }
};

TEST_F(SlaveJob, GivesTheServantItsSubintervalSettingsAndFirstStep) {
  qvbas1::cmdfil = "master.cmf";
  psimmod1::dopostsimpass1 = true;
  write(3);
  for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, 1) = 0.0f;
  ServantJob job;
  job.fractions = {.done = -1.0, .length = -2.0, .end = -3.0};
  zgrjsl("psp1", job, status);
  EXPECT_TRUE(job.dopostsimpass1);
  EXPECT_EQ(mslave::thisslaveksint, 0);  // not read by this part
  zgrjsl("cmffile", job, status);
  EXPECT_EQ(mslave::mastercmffile, "master.cmf");
  // Neither part reads the subinterval or its place in the simulation.
  EXPECT_EQ(mslave::thisslaveksint, 0);
  EXPECT_EQ(mslave::thisslaveksinta, 0);
  EXPECT_EQ(job.fractions.done, -1.0);
  EXPECT_EQ(job.fractions.length, -2.0);
  EXPECT_EQ(job.fractions.end, -3.0);
  zgrjsl("rest", job, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(mslave::thisslaveksint, 2);
  EXPECT_EQ(mslave::thisslaveksinta, 3);
  // The token that the servant's output must carry back.
  EXPECT_EQ(mslave::thisslavejobtoken, mslave::slavejobtoken[3]);
  EXPECT_EQ(mslave::thisslavejobtoken.size(), 32u);
  EXPECT_EQ(job.fractions.done, 0.25);
  EXPECT_EQ(job.fractions.length, 0.5);
  EXPECT_EQ(job.fractions.end, 0.75);
  EXPECT_EQ(job.lhs_sizes, (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(first_step_pivot_entries(), 77);
  // Calculation 3's first step arrives where the servant's step solver looks for its own.
  EXPECT_EQ(dqinc5::cumcol(2, 1), 200.0f);
  zgrjsl("later", job, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION: later");
}

// The memory of the records read from the job file is the reader's: a refusal of it is the reader's own
// allocation failure, with its report and its trace line, not an exception out of it; the file is closed.
TEST_F(SlaveJob, WithoutRoomForARecordTheReaderFailsWithItsOwnTrace) {
  write(3);
  take_terminal();
  ServantJob job;
  const allocations::Refusal refusal = allocations::refuse_allocation(
      multistep::kFractionsBytes + 1, [&] { zgrjsl("ksint", job, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRJSL)"));
  status.clear();
  zgrjsl("ksint", job, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(job.fractions.length, 0.5);
}

// The same for the status that names an unknown action: without room for it the refusal is the reader's own
// allocation failure, with its report and its trace line, not an exception out of it.
TEST_F(SlaveJob, WithoutRoomToNameAnUnknownActionTheReaderFailsWithItsOwnTrace) {
  take_terminal();
  ServantJob job;
  // "E-Unexpected ACTION: " is too long for a text without memory of its own: its room, 30 characters and the
  // end, is asked for at once.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(31, [&] { zgrjsl("later", job, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRJSL)"));
}

// The same for the writer, a step of the routine that prepares the jobs: the failure is that routine's, with
// its report and its trace line.
TEST_F(SlaveJob, WithoutRoomForARecordTheWriterFailsWithTheTraceOfItsCaller) {
  const multistep::JobSettings settings{.ksint = 2, .attempt = 3, .fractions = {0.25, 0.5, 0.75}};
  std::filesystem::remove(mslave::thisslavejobfile);
  mslave::slavejobtoken[1] = random_token();
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(multistep::kFractionsBytes + 1, [&] {
    multistep::write_slave_job_file(mslave::thisslavejobfile, 1, settings, Routine("ZGWFSL", status));
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWFSL)"));
}

// The job file is opened and read without either echo; both come back after the reading, and a failure ends the
// run with both still off.
TEST_F(SlaveJob, BothEchoesComeBackOnlyAfterTheJobIsRead) {
  write(3);
  const struct {
    std::string part;
    std::string file;
    std::string reason;
  } cases[] = {{"cmffile", "servant-job.ms0", ""},
               {"later", "servant-job.ms0", "E-Unexpected ACTION: later"},
               {"rest", "none.ms0", "E-Unable to open Slave Job file"}};
  for (const auto& [part, file, reason] : cases) {
    SCOPED_TRACE(part);
    status.clear();
    mslave::thisslavejobfile = file;
    qvsefo(true);
    qvseha("on", status);
    take_terminal();
    ServantJob job;
    zgrjsl(part, job, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(qvefo(), reason.empty());
    EXPECT_EQ(qveha(), reason.empty() ? "on" : "off");
    EXPECT_THAT(take_terminal(), AllOf(Not(HasSubstr("(Opened")), Not(HasSubstr("MCMF"))));
  }
}

// The files of a job are written by the routine that prepares the jobs, so a failure is traced from the opening
// to that routine, with no line of a routine of their own.
TEST_F(SlaveJob, AJobFileThatCannotBeWrittenIsTracedByTheRoutineThatPreparesTheJobs) {
  const multistep::JobSettings settings{.ksint = 1, .attempt = 1, .fractions = {0.0, 1.0, 1.0}};
  mslave::slavejobtoken[1] = random_token();
  const std::vector<std::function<void(const Routine&)>> writers{
      [](const Routine& routine) { multistep::write_slave_set_file("nowhere/servant-set.ms0", routine); },
      [&](const Routine& routine) {
        multistep::write_slave_job_file("nowhere/servant-job.ms0", 1, settings, routine);
      }};
  for (const auto& write_file : writers) {
    take_terminal();
    status.clear();
    const Routine routine("ZGWFSL", status);
    write_file(routine);
    routine.trace();
    ASSERT_TRUE(status.failed());
    const std::string said = take_terminal();
    const std::size_t last = said.rfind("(ERROR RETURN FROM ROUTINE: ");
    ASSERT_NE(last, std::string::npos) << said;
    EXPECT_EQ(said.substr(last, said.find(')', last) + 1 - last), "(ERROR RETURN FROM ROUTINE: ZGWFSL)") << said;
    EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: ZGWFSL)"), last) << said;
    EXPECT_THAT(said, Not(HasSubstr("WRSL"))) << said;
  }
}

// The master's switches arrive as it had them, each way round; MA28 or no reuse of pivots sends no LHSNZ1.
TEST_F(SlaveJob, CarriesTheMastersSwitchesEachWayRound) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    status.clear();
    cplog1.accurate_run = on;
    zgpiv2lh2.piv2lh2valid = on;
    const multistep::JobSettings settings{.ksint = 1, .attempt = 1, .fractions = {0.0, 1.0, 1.0},
                                          .lhsnz1 = on ? 5 : 0, .use48 = on, .lhs_sizes = {1, 2, 3}};
    std::filesystem::remove(mslave::thisslavejobfile);
    mslave::slavejobtoken[1] = random_token();
    multistep::write_slave_job_file(mslave::thisslavejobfile, 1, settings, Routine("ZGWFSL", status));
    ASSERT_FALSE(status.failed()) << status.text();
    cplog1.accurate_run = !on;
    zgpiv2lh2.piv2lh2valid = !on;
    take_first_step_pivot_entries(-1);
    ServantJob job;
    job.use48 = !on;
    zgrjsl("rest", job, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(cplog1.accurate_run, on);
    EXPECT_EQ(zgpiv2lh2.piv2lh2valid, on);
    EXPECT_EQ(job.use48, on);
    EXPECT_EQ(job.lhsnz1, on ? 5 : 0);
    EXPECT_EQ(first_step_pivot_entries(), on ? 5 : 0);
  }
}

TEST_F(SlaveJob, RefusesAFlagThatIsNeitherOneNorZero) {
  write(1);
  // P2L2 is the file's last header: its value is the last word of the last record, before the record's length.
  {
    std::fstream file(mslave::thisslavejobfile, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-8, std::ios::end);
    std::int32_t value = -1;
    file.read(reinterpret_cast<char*>(&value), 4);
    ASSERT_EQ(value, 0);
    const std::int32_t two = 2;
    file.seekp(-8, std::ios::end);
    file.write(reinterpret_cast<const char*>(&two), 4);
  }
  ServantJob job;
  zgrjsl("rest", job, status);
  EXPECT_EQ(status.text(), "E-Unexpected value for PIV2LH2Valid");
}


// Whatever request for memory is refused while a servant reads a part of its job or a master writes one, it is
// the reader's own allocation failure, or that of the routine that prepares the jobs, with its report and trace
// line; nothing is thrown past them, and the file is no longer held by a unit.
TEST_F(SlaveJob, EachRefusedAllocationIsTheFailureOfTheReaderOrOfTheJobsWriter) {
  const multistep::JobSettings settings{.ksint = 2, .attempt = 3, .fractions = {0.25, 0.5, 0.75}, .lhsnz1 = 77,
                                        .use48 = true, .lhs_sizes = {10, 20, 30}};
  const struct {
    std::string part;  // empty: the writer
    std::string routine;
  } cases[] = {{"psp1", "ZGRJSL"}, {"cmffile", "ZGRJSL"}, {"ksint", "ZGRJSL"},
               {"rest", "ZGRJSL"}, {"later", "ZGRJSL"},   {"", "ZGWFSL"}};
  for (const auto& one_case : cases) {
    // Named, not bound: the refusing lambda below takes the part, which a structured binding cannot be.
    const std::string& part = one_case.part;
    const std::string& routine = one_case.routine;
    int own_failures = 0;
    for (std::size_t size = 1; size <= 700; ++size) {
      SCOPED_TRACE(concat(part, " ", std::to_string(size)));
      status.clear();
      if (!part.empty()) write(3);
      if (part.empty()) std::filesystem::remove(mslave::thisslavejobfile);
      take_terminal();
      ServantJob job;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (part.empty()) {
          const Routine writer("ZGWFSL", status);
          multistep::write_slave_job_file(mslave::thisslavejobfile, 3, settings, writer);
          writer.trace();
        } else {
          zgrjsl(part, job, status);
        }
      });
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(unit_of_file(trimmed(mslave::thisslavejobfile)), 0);
      if (!refusal.used || status.text() != "E-Insufficient memory") continue;
      ++own_failures;
      const std::string shown = take_terminal();
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
      EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine, ")"))) << shown;
    }
    EXPECT_GT(own_failures, 0) << part;
  }
}


TEST(ServantProcesses, TellTheProcessorTimeThatAProcessHasUsed) {
  const long long before = multistep::process_cpu_ticks(static_cast<int>(getpid()));
  ASSERT_GE(before, 0);
  // Busy until the process has used a fifth of a second of processor time, however long a busy machine takes
  // to give it that.
  volatile double sink = 0.0;
  const std::clock_t start = std::clock();
  while (std::clock() - start < CLOCKS_PER_SEC / 5) sink = sink + 1.0;
  EXPECT_GT(multistep::process_cpu_ticks(static_cast<int>(getpid())), before);
  EXPECT_EQ(multistep::process_cpu_ticks(0), -1);
}


// The master takes a servant's results only after an exit with code 0; every other end is told apart.
TEST(ServantProcesses, TellHowAProcessEnded) {
  struct Case {
    std::vector<std::string> arguments;
    bool well;
    std::string ending;
  };
  const std::vector<Case> cases{
      {{"/bin/sh", "-c", "exit 0"}, true, "with exit code 0"},
      {{"/bin/sh", "-c", "exit 3"}, false, "with exit code 3"},
      {{"/bin/sh", "-c", "kill -9 $$"}, false, "by the signal 9 (SIGKILL)"},
      {{"/bin/sh", "-c", "kill -ABRT $$"}, false, "by the signal 6 (SIGABRT)"},
  };
  for (const Case& c : cases) {
    int pid = multistep::start_process(c.arguments);
    ASSERT_GT(pid, 0);
    const int end = multistep::end_process(pid, 60);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(multistep::ended_well(end), c.well) << c.arguments.back();
    EXPECT_EQ(multistep::ending_of(end), c.ending) << c.arguments.back();
  }
  EXPECT_FALSE(multistep::ended_well(multistep::unknown_end));
}

// A process that cannot be started gives the system's reason.
TEST(ServantProcesses, TellWhyAProcessCouldNotBeStarted) {
  const fs::path directory = fs::temp_directory_path() / ("yarv-start-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const std::string not_executable = (directory / "plain-file").string();
  std::ofstream(not_executable) << "not a program\n";
  const std::string absent = (directory / "absent").string();
  struct Case {
    std::vector<std::string> arguments;
    int error;
  };
  const std::vector<Case> cases{{{absent}, ENOENT}, {{not_executable}, EACCES}, {{}, 0}};
  for (const Case& c : cases) {
    int error = -1;
    EXPECT_EQ(multistep::start_process(c.arguments, &error), 0);
    EXPECT_EQ(error, c.error) << (c.arguments.empty() ? "no arguments" : c.arguments.front());
  }
  fs::remove_all(directory);
}

// The servant's LOG is appended to the master's between two lines; each line that cannot be written ends the
// appending there, traced once by the routine that appends.
TEST_F(ServantFiles, EachLineAroundAnAppendedServantLogThatCannotBeWrittenIsTraced) {
  for (const std::string_view line :
       {" &&& SERVANT LOG && Begin servant log file", " &&& SERVANT LOG && End of servant log file"}) {
    SCOPED_TRACE(line);
    const auto append = [&] {
      mslave::ismaster = true;
      mslave::slavefiles[2].log = "servant2.log";
      std::ofstream("servant2.log") << " The servant's own line.\n";
      zgaslf(2, status);
    };
    const std::int64_t room = room_halfway_into(line, [&] { append(); }, status);
    ASSERT_GE(room, 0);
    reset_all_state();
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      append();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "ZGASLF", shown);
    reset_all_state();
    status.clear();
  }
}

}  // namespace
}  // namespace yarv::test
