// The Running and Finished files of a servant, its directory, and the end of its process.
#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <new>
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
  // The servant makes the file first of all, with only a unit or two of the pool in use: so only the open can
  // fail here, and the unit's request has no report of its own. Nor has its close: the master only tests that
  // the file exists, which it does once it is opened, so a close that fails loses nothing the master uses.
  // The file's name, its line and the unit take memory: a lack of it is this routine's allocation failure.
  bool created = false;
  with_work_arrays(routine, [&] {
    created = write_one_line_file(thisslaverunningfile, kMarkerUnit, "Running", status, "new");
  });
  if (routine.failed()) return;
  if (!created) return routine.fail("E-Could not open Servant Running file");
  routine.trace();
}

// Also on the way out after a fatal error: an error already in the status stays there.
void mslave::writeslavefinishedfile(Status& status) {
  const bool failing = status.failed();
  Status own;
  try {
    const bool created =
        write_one_line_file(thisslavefinishedfile, kMarkerUnit, "Finished", failing ? own : status, "new");
    if (created || failing) return;
    // The error that it sets itself is traced (an error already in the status is left as it was, with no
    // line): at a servant's good end the caller neither reports the status nor passes it on (it only leaves
    // out its line of elapsed time), and a plain failure to open says nothing of itself, so the trace line is
    // what shows in the servant's LOG that the file could not be made.
    Routine("WRITESLAVEFINISHEDFILE", status).fail("E-Could not open Servant Finished file");
  } catch (const std::bad_alloc&) {
    // The file's name, its line and the unit take memory. Without it a failing run keeps its own error and
    // the file is not made, as when it cannot be created, or is left without its line (the master only tests
    // that it exists); in a run without an error it is this routine's allocation failure, under its name.
    if (!failing && !status.failed()) fail_allocation(Routine("WRITESLAVEFINISHEDFILE", status));
  }
}

bool mslave::isslavejobrunning(int kmstsl, Status&) { return qvflexst(files_of(kmstsl).running); }

// The Finished file is the test: the job test of the process layer (servant_ended, for `qvjobs::qvisjobdone`)
// cannot tell a servant that has finished its job from one that has died, so debug switch 143 does not change
// it here.
bool mslave::qvisslavejobfinished(int kmstsl, Status&) { return qvflexst(files_of(kmstsl).finished); }

namespace {

// Whether the directory holds nothing at all.
bool is_empty_directory(const std::string& directory) {
  std::error_code error;
  std::filesystem::directory_iterator entry(directory, error);
  return !error && entry == std::filesystem::directory_iterator();
}

// A directory that a killed run left (its lock free) goes but for its lock file, and serves this run. One that a
// run under way uses (its lock held) stops this run; one with files but without a lock file is somebody else's.
// An empty one without a lock (a run that ended at once left it so) has nothing in it to lose: this run takes
// its lock, which a run that is making the directory its own at the same moment would hold instead.
bool take_over_directory(const std::string& directory, const Routine& routine) {
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(directory, error))) return false;
  const std::string lock = servant_directory_lock(directory);
  const bool empty = is_empty_directory(directory);
  if (!empty && !std::filesystem::is_regular_file(std::filesystem::symlink_status(lock, error))) return false;
  std::string reason;
  switch (lock_run(lock, reason, LockScope::folder)) {
    case RunLock::taken: break;
    case RunLock::held_by_another_run:
      say_file_of_another_run(routine, directory, lock);
      routine.fail(another_run_holds_the_lock);
      return false;
    case RunLock::failed: return false;
  }
  if (empty) {
    routine.say(R"(\n [Took over the empty servant directory "%t",\x\n  %t.])", directory,
                "left by a run of the same name that ended without finishing");
    return true;
  }
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code ignored;
    if (!is_held_lock_file(entry->path().native())) std::filesystem::remove_all(entry->path(), ignored);
  }
  routine.say(R"(\n [Removed what the servant directory "%t" held,\x\n  %t.])", directory,
              "left by a run of the same name that ended without finishing");
  return true;
}

}  // namespace

void mslave::makeslaveworkdir(int kmstsl, Status& status) {
  const Routine routine("MAKESLAVEWORKDIR", status);
  const std::string directory(trimmed(slaveworkdir.at(static_cast<std::size_t>(kmstsl))));
  std::error_code error;
  if (std::filesystem::create_directory(directory, error)) {
    slavedirmade.at(static_cast<std::size_t>(kmstsl)) = true;
    // Without its lock, the directory serves this run all the same; only a kill would leave it in the way.
    std::string reason;
    lock_run(servant_directory_lock(directory), reason, LockScope::folder);
    return;
  }
  if (!error && take_over_directory(directory, routine)) {
    slavedirmade.at(static_cast<std::size_t>(kmstsl)) = true;
    return;
  }
  if (routine.failed()) return;
  if (!error) {
    routine.say(R"(\n \%\% There is already a file or directory called "%t".\x\n   %t)", directory,
                "Remove it (it may be left from an earlier run) and start this run again.");
  } else {
    routine.say(R"(\n \%\% Unable to create the servant directory "%t".\x\n   (%t.))", directory, error.message());
  }
  // A servant's job is prepared in a directory of its own: without one there is no place for its files.
  if (!routine.failed()) routine.fail("E-Unable to create servant directory");
}

void mslave::masterdeleteslaveworkfiles(int kmstsl) {
  const std::string_view directory = trimmed(slaveworkdir.at(static_cast<std::size_t>(kmstsl)));
  // Only a directory that this run made, or took over from a killed run of the same name, is removed: one that
  // was there for another reason (the run then stopped at its creation) is not this run's to delete.
  if (directory.empty() || !slavedirmade.at(static_cast<std::size_t>(kmstsl))) return;
  // The names that the removal takes are texts made on the heap. It also runs while the run is failing, and
  // nothing of it is looked at: without memory for them the directory, or what is left of it, simply stays.
  write_as_memory_allows([&] { delete_servant_directory(directory); });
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
  // A failed run removes its servant directories too (debug switch 124 keeps them): a stopped servant's files
  // would otherwise stay in the master's folder, and a later run of the same name would find them in its way.
  if (zgdebg::debg(124)) return;
  for (int k = 1; k <= 3; ++k) {
    masterdeleteslaveworkfiles(k);
  }
}

void mslave::watchmaster() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace yarv
