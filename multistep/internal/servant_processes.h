// The processes of a master's servants: started without a shell, watched, and always reaped.
// These stand for the process layer's job launch and job test: start_process for `qvjobs::qvlaunchjob`, and
// process_ended and servant_ended for `qvjobs::qvisjobdone`, which can tell here when a job has ended.
// Nothing waits for a job as it is started, so there is no `qvjobs::winexecwait`.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace yarv::multistep {

// Starts the program with the arguments (the first is the program itself) in the current directory, with no
// terminal input and its terminal output discarded (a servant writes its own LOG file). The process id, or 0
// when it could not be started; `error` (when given) then holds the system's error number (0 when there were
// no arguments).
int start_process(std::span<const std::string> arguments, int* error = nullptr);

// The wait status of a process that this one did not see end (not a child, or reaped before).
inline constexpr int unknown_end = -1;

// True when the process has ended; it has then been reaped, `pid` is 0 and `end` (when given) holds its wait
// status. True for 0 as well, with `end` unknown_end.
bool process_ended(int& pid, int* end = nullptr);

// True for the wait status of a process that has exited by itself with exit code 0.
bool ended_well(int end);

// How the process ended, for a message: "with exit code 3", "by the signal 9 (SIGKILL)".
std::string ending_of(int end);

// The processor time the process has used so far, in clock ticks; -1 when it cannot be told.
long long process_cpu_ticks(int pid);

// The state of the process as the system shows it in one letter ("R" running, "S" sleeping, "T" stopped by a
// signal, "t" stopped by a debugger, ...); empty when it cannot be told.
std::string process_state(int pid);

// What a stopped state means, for a message ("stopped by a signal"); empty for a state that is not stopped.
std::string_view stopped_state_meaning(std::string_view state);

// Waits up to `seconds` for the process to end by itself (less once the stop is hurried by a further signal),
// then kills it; in either case it is reaped and `pid` becomes 0. The wait status.
int end_process(int& pid, int seconds);

// Asks the process to end through its own orderly exit (SIGTERM, and SIGCONT should it be stopped); true when it
// was still there to be asked.
bool ask_process_to_end(int pid);

// Servant k's process (mslave::slavepid): whether it has ended, and its end after a wait of up to `seconds`
// (end_process). Once reaped, its wait status is kept in mslave::slaveend.
bool servant_ended(int k);
void end_servant(int k, int seconds);

}  // namespace yarv::multistep
