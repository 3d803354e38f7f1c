// One run at a time per output stem: an exclusive lock (flock) on the file "<stem>.lock", taken before the
// run creates or deletes anything and held until its orderly stop. The kernel drops the lock when the process
// ends in any way, so a lock file left by a killed run stops nobody.
#pragma once

#include <string>
#include <string_view>

namespace yarv {

enum class RunLock { taken, held_by_another_run, failed };

// Takes the lock on the named file, creating it when it does not exist. The file is never written, and it is
// refused when it is not a plain file (a link, say). On failure, `reason` says why.
RunLock lock_run(std::string_view name, std::string& reason);

// The lock file that this run holds; empty when none.
const std::string& run_lock_name();

// Gives the lock up at the end of the run; the file goes too when this run created it.
void release_run_lock();

}  // namespace yarv
