// The last resort of a stop signal. The run acts on a signal at its safe points and takes its orderly fatal
// exit; inside a long library call, or when a thread is held up, it may meet none for a long time. A watchdog
// thread, woken by the first signal, gives the orderly stop a few seconds; when the process still runs after
// them, it says why (on the terminal and in the LOG), removes the run's work files and its unfinished results,
// asks the servants to stop, releases the lock and ends the process with exit code 1.
//
// SIGXCPU warns that the hard CPU time limit is near, and the kernel's SIGKILL then comes as soon as the run
// has used up the margin between the two limits: with a team of threads at work, a margin of one CPU second
// may be a few tens of milliseconds. That signal gets no orderly stop: the watchdog takes the same way out at
// once.
#pragma once

#include <string_view>

namespace yarv {

// Seconds that the orderly stop has after the first stop signal.
inline constexpr int orderly_stop_seconds = 8;

// Starts the watchdog, once per process; a process that cannot have the thread goes on without it.
void start_stop_watchdog();

// Wakes the watchdog for the signal. Safe in a signal handler. True when the watchdog ends the run at once
// (SIGXCPU), so that the main thread has no stop of its own to take.
bool wake_stop_watchdog(int signal) noexcept;

// True once the watchdog is ending the process: the run writes nothing more to the terminal or the LOG, where
// the watchdog says why it ends.
bool run_ends_without_order() noexcept;

// The LOG file that the run writes to now (its name as opened), where the watchdog adds its message; empty
// when there is none.
void note_log_file(std::string_view name);

// A work file of the run: the watchdog removes what is still noted. One opened exclusively as a work file
// ("tmp") is noted until it is closed; one that the run closes and opens again is noted until the run deletes
// it (until_closed false), or is noted again each time it is opened.
void note_work_file(std::string_view name, bool until_closed = true);

// A file in which the watchdog, as it ends the process, leaves the run's last word: the one line
// "E-Stopped by signal <name>", so that another process (a servant's master) learns why it ended. Written under
// a temporary name beside it and renamed, so that a reader never sees it half written; a file of that name that
// is there already is left as it is. Empty: none.
void note_last_word_file(std::string_view name);

// The file was closed (deleted, when removed): it is no longer the watchdog's.
void forget_work_file(std::string_view name, bool removed);

}  // namespace yarv
