// One run at a time per output stem: an exclusive lock (flock) on the file "<stem>.lock" in the output's
// folder. A run takes the lock of its Command file's stem before it creates or deletes anything, the locks of
// the outputs that its Command file names as soon as it has been read, and the lock of any other output when
// it first creates it; it holds them all until its end. The kernel drops a lock when the process ends in any
// way, so a lock file left by a killed run stops nobody.
//
// A lock file that a run creates lists the work files and the temporary forms of results that the run
// creates under its stem, one a line. A run that ends in order removes its lock files; a run that is killed
// leaves them, and the next run that takes such a lock removes what the list names (a file whose run is gone)
// and says so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yarv {

enum class RunLock { taken, held_by_another_run, failed };

// What a lock stands for: the outputs named after its stem, or everything in its folder (a servant's
// directory, which its master holds).
enum class LockScope { stem, folder };

// Takes the lock on the named file, creating it when it does not exist; a lock that this run holds already
// is taken again at once. It is refused when it is not a plain file (a link, say). On failure, `reason` says
// why.
RunLock lock_run(std::string_view name, std::string& reason, LockScope scope = LockScope::stem);

// The first lock file that this run took (its Command file's); empty when none.
const std::string& run_lock_name();

// Gives every lock up at the end of the run; the files go too when this run created them.
void release_run_lock();

// Gives one lock up (with its file, when this run created it); nothing when it is not held.
void release_lock(std::string_view name);

// Whether the file is one of the lock files that this run holds.
bool is_held_lock_file(std::string_view name);

// The lock file that stands for an output: "<folder>/<stem>.lock", the stem being the file's name without
// its last suffix.
std::string lock_file_of(std::string_view output);

// Whether an output is named after the stem of a lock that this run holds ("<stem>", "<stem>.sl4",
// "<stem>-updated.ud5"), or lies in a folder that is.
bool output_is_locked(std::string_view output);

// Set by the program's driver once it holds the lock of its Command file: from then on, an output that no
// held lock covers takes its own lock when it is created (see claim_output).
void hold_outputs_by_lock(bool on);
bool outputs_held_by_lock();

enum class OutputClaim { yours, another_run, not_lockable };

// Makes sure that the output belongs to this run: covered by a held lock, or its own lock taken now. An
// output that the Command file names (`named`) always takes the lock of its own stem, so that another run
// that names it meets that lock, whatever else covers it here. An output that is not a plain file (a device,
// say) and an output whose lock file cannot be made (its folder does not exist) are not lockable; the
// opening of the file reports what is wrong. `lock` becomes the lock file's name.
OutputClaim claim_output(std::string_view output, std::string& lock, bool named = false);

// What a file that the run creates is to it: a work file (also an intermediate version of the data, which
// no run keeps) or the temporary form of a result.
enum class RunFileKind : char { work = 'w', result = 'r' };

// Lists a file that this run has created on the lock file that covers it (or covers `owner`, the result
// whose temporary form the file is, in the same folder), so that a run that takes the lock after this one has
// been killed can remove it. Nothing happens when no lock covers the name.
void note_run_file(std::string_view name, RunFileKind kind, std::string_view owner = {});

class Routine;

// Says that another run is using the file, as it holds its lock file; the caller then fails with
// another_run_holds_the_lock.
void say_file_of_another_run(const Routine& routine, std::string_view file, std::string_view lock);
inline constexpr std::string_view another_run_holds_the_lock = "E-Another run holds the lock file";

// The files listed on the lock files of runs that ended without their orderly stop, which this run took
// over: each that is still there and is no input of this run is removed. Call it once the run's input files
// are known. Returns the names removed.
std::vector<std::string> remove_files_of_ended_runs();

// For the last way out, when the run cannot reach its orderly stop (a watchdog that ends the process): removes
// every file listed on the run's lock files (its work files and the temporary forms of its results), then
// the lock files that it created but those of servants' directories, and gives the locks up. It allocates nothing and uses only system calls
// that are safe in a signal handler, so it may run on another thread while the main one is stuck; it must
// not run at the same time as the main thread takes or gives up a lock.
void discard_files_of_run() noexcept;

}  // namespace yarv
