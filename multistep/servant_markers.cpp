// The Running and Finished files of a servant, its directory, and the end of its process.
#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "multistep/internal/one_line_files.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr std::string_view kMarkerUnit = "SLFIN ";

// How long a servant that has been told to stop has for it before it is killed.
constexpr int kSecondsToStop = 10;

const mslave::ServantFiles& files_of(int kmstsl) { return mslave::slavefiles.at(static_cast<std::size_t>(kmstsl)); }

}  // namespace

void mslave::writeslaverunningfile(Status& status) {
  const Routine routine("WRITESLAVERUNNINGFILE", status);
  if (!write_one_line_file(thisslaverunningfile, kMarkerUnit, "Running", status)) {
    return routine.fail("E-Could not open Servant Running file");
  }
  routine.trace();
}

// Also on the way out after a fatal error: an error already in the status stays there.
void mslave::writeslavefinishedfile(Status& status) {
  const bool failing = status.failed();
  Status own;
  const bool created = write_one_line_file(thisslavefinishedfile, kMarkerUnit, "Finished", failing ? own : status);
  if (created || failing) return;
  Routine("WRITESLAVEFINISHEDFILE", status).fail("E-Could not open Servant Finished file");
}

bool mslave::isslavejobrunning(int kmstsl, Status&) { return qvflexst(files_of(kmstsl).running); }

// The Finished file is the test: the job test of the process layer cannot tell a servant that has finished
// its job from one that has died, so debug switch 143 does not change it here.
bool mslave::qvisslavejobfinished(int kmstsl, Status&) { return qvflexst(files_of(kmstsl).finished); }

void mslave::makeslaveworkdir(int kmstsl, Status& status) {
  const Routine routine("MAKESLAVEWORKDIR", status);
  const std::string directory(trimmed(slaveworkdir.at(static_cast<std::size_t>(kmstsl))));
  std::error_code error;
  if (std::filesystem::create_directory(directory, error)) {
    slavedirmade.at(static_cast<std::size_t>(kmstsl)) = true;
    return;
  }
  if (!error) {
    routine.say(R"(\n \%\% There is already a file or directory called "%t".\x\n   %t)", directory,
                "Remove it (it may be left from an earlier run) and start this run again.");
  } else {
    routine.say(R"(\n \%\% Unable to create the servant directory "%t".\x\n   (%t.))", directory, error.message());
  }
  if (!routine.failed()) routine.fail("E-Unable to create servant directory");
}

void mslave::masterdeleteslaveworkfiles(int kmstsl) {
  const std::string directory(trimmed(slaveworkdir.at(static_cast<std::size_t>(kmstsl))));
  if (directory.empty() || !slavedirmade.at(static_cast<std::size_t>(kmstsl))) return;
  qvdfld(directory);
  std::error_code ignored;
  std::filesystem::remove(directory, ignored);
}

void mslave::endslavejobs(Status& status) {
  if (!ismaster) return;
  Status own;
  for (int k = 1; k <= 3; ++k) {
    if (slavepid[k] == 0) continue;
    // The stop file, and SIGTERM, which a servant at work in a long step heeds at once: it leaves through its
    // own fatal exit, which deletes its files.
    if (!servant_ended(k)) {
      zgcssf(k, status.failed() ? own : status);
      ask_process_to_end(slavepid[k]);
    }
    doingkmstslbyslave[k] = false;
  }
  for (int k = 1; k <= 3; ++k) end_servant(k, kSecondsToStop);
  if (zgdebg::debg(124)) return;
  for (int k = 1; k <= 3; ++k) {
    masterdeleteslaveworkfiles(k);
  }
}

void mslave::watchmaster() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace yarv
