// The processes of a master's servants: started without a shell, watched, and always reaped.
#pragma once

#include <span>
#include <string>

namespace yarv::multistep {

// Starts the program with the arguments (the first is the program itself) in the current directory, with no
// terminal input and its terminal output discarded (a servant writes its own LOG file). The process id, or 0
// when it could not be started.
int start_process(std::span<const std::string> arguments);

// True when the process has ended; it has then been reaped and `pid` is 0. True for 0 as well.
bool process_ended(int& pid);

// The processor time the process has used so far, in clock ticks; -1 when it cannot be told.
long long process_cpu_ticks(int pid);

// Waits up to `seconds` for the process to end by itself, then kills it; in either case it is reaped and
// `pid` becomes 0.
void end_process(int& pid, int seconds);

}  // namespace yarv::multistep
