// The routines by which a master and its servants watch each other, short of memory: each refused allocation is
// the routine's own allocation failure, traced under its name, and nothing is thrown past it. The two that make
// the stop files, and the one that makes the Finished file, run also while the run is failing, and then leave its
// error as it is.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/mslave.h"
#include "frame/common/zgpf1.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/multistep.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A master with a LOG and the directory of the servant of calculation 3, whose LOG has a line.
class ServantStopsMemory : public RunTest {
 protected:
  ServantStopsMemory() {
    mslave::ismaster = true;
    mslave::masterslavefilenames("run.sl4", status);
    mslave::makeslaveworkdir(3, status);
    const int unit = new_unit("TEST", status);
    opseq2(unit, "run.log", "new", "formatted", 0, status);
    qvslog(true, unit, 'b', status);
    std::ofstream(name(mslave::slavefiles[3].log)) << " The servant's own line.\n";
    EXPECT_FALSE(status.failed()) << status.text();
  }

  static std::string name(std::string_view file) { return std::string(trimmed(file)); }
};

TEST_F(ServantStopsMemory, EachRefusedAllocationIsTheFailureOfTheRoutineThatNeededIt) {
  struct Case {
    std::string_view routine;
    std::string_view before;  // the status it is called with
    std::function<void()> prepare;
    std::function<void()> call;
  };
  const std::string stop = name(mslave::slavefiles[3].masterstop);
  const std::string running = name(mslave::slavefiles[3].running);
  const std::string finished = name(mslave::slavefiles[3].finished);
  const auto as_servant = [] {
    mslave::ismaster = false;
    mslave::isslave = true;
    mslave::thisslavemasterstopfile = "master-stop";
    mslave::thisslavestopfile = "servant-stop";
    mslave::thisslavekmstsl = 3;
    std::filesystem::remove("master-stop");
    std::ofstream("servant-stop") << "slave-stop\n";
  };
  const auto servant_stopped_with = [&](std::string_view word) {
    return [&, word] {
      mslave::doingkmstslbyslave[3] = true;
      cplog4.automatic_accuracy = true;
      std::ofstream(stop) << word << "\n";
    };
  };
  const auto servant_finished = [&] {
    mslave::doingkmstslbyslave[3] = true;
    zgpf1.nmstsl = 3;
    std::filesystem::remove(stop);
    std::ofstream(running) << "Running\n";
    std::ofstream(finished) << "Finished\n";
    mslave::slavepid[3] = multistep::start_process(std::vector<std::string>{"/bin/sh", "-c", "exit 0"});
  };
  const auto as_servant_marking = [] {
    mslave::ismaster = false;
    mslave::isslave = true;
    mslave::thisslaverunningfile = "servant-running.ms0";
    mslave::thisslavefinishedfile = "servant-finished.ms0";
    std::filesystem::remove("servant-running.ms0");
    std::filesystem::remove("servant-finished.ms0");
  };
  const std::vector<Case> cases{
      {"WRITESLAVERUNNINGFILE", "", as_servant_marking, [&] { mslave::writeslaverunningfile(status); }},
      {"WRITESLAVEFINISHEDFILE", "", as_servant_marking, [&] { mslave::writeslavefinishedfile(status); }},
      {"WRITESLAVEFINISHEDFILE", "E-Earlier", as_servant_marking, [&] { mslave::writeslavefinishedfile(status); }},
      {"ZGCMSF", "", as_servant, [&] { zgcmsf("outrange", status); }},
      {"ZGCMSF", "E-Earlier", as_servant, [&] { zgcmsf("fatal", status); }},
      {"ZGSLST", "", as_servant, [&] { zgslst(status); }},
      {"ZGCSSF", "", [] {}, [&] { zgcssf(3, status); }},
      {"ZGCSSF", "E-Earlier", [] {}, [&] { zgcssf(3, status); }},
      {"ZGMSSE", "", servant_stopped_with("outrange"),
       [&] {
         MasterJump jump;
         RangeFlags range;
         zgmsse(jump, range, status);
       }},
      {"ZGMSSE", "", servant_stopped_with("unknown"),
       [&] {
         MasterJump jump;
         RangeFlags range;
         zgmsse(jump, range, status);
       }},
      {"ZGASLF", "", [] {}, [&] { zgaslf(3, status); }},
      // Called where they must not be: the report of that internal error takes memory too.
      {"ZGASLF", "", [] { mslave::ismaster = false; }, [&] { zgaslf(3, status); }},
      {"ZGSLST", "", [] { mslave::isslave = false; }, [&] { zgslst(status); }},
      {"ZGMWSF", "", servant_finished,
       [&] {
         MasterJump jump;
         RangeFlags range;
         zgmwsf(true, jump, range, status);
       }},
  };
  for (const Case& c : cases) {
    int refused = 0;
    int own_failures = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      SCOPED_TRACE(concat(c.routine, " ", c.before, " ", std::to_string(size)));
      c.prepare();
      status = c.before;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      multistep::end_servant(3, 10);
      mslave::ismaster = true;
      mslave::isslave = false;
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) continue;
      ++refused;
      const std::string shown = take_terminal();
      if (!c.before.empty()) {
        // A run that is failing keeps its error, and no trace line is added for it.
        EXPECT_EQ(status.text(), c.before);
        EXPECT_THAT(shown, Not(HasSubstr("ERROR RETURN"))) << shown;
      } else if (status.text() == "E-Insufficient memory") {
        ++own_failures;
        EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
        EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")"))) << shown;
      }
    }
    EXPECT_GT(refused, 0) << c.routine;
    // Memory that the files' layer needs is its own to report (a write buffer refused is a failed write); the
    // rest is the routine's.
    if (c.before.empty()) {
      EXPECT_GT(own_failures, 0) << c.routine;
    }
  }
}

}  // namespace
}  // namespace yarv::test
