// SIGINT, SIGTERM, SIGHUP and SIGXCPU (the soft CPU time limit, ulimit -St, or a batch system's) ask a run to
// stop. The handler only counts the signal; the run looks at the
// count at safe points (after each call of the driver, in the long loops of the factorisation, while it waits
// for servants) and leaves through its orderly fatal exit, which deletes incomplete and work files and ends
// the servants. SIGXCPU, which warns that the hard CPU time limit is near, is left to the watchdog, which ends
// the run at once (stop_watchdog.h); only a run without the watchdog takes its orderly stop for it.
#pragma once

#include <signal.h>

#include "frame/routine.h"

namespace yarv {

// Adds the stop signals to the set: the threads that must never take them block these, and a servant starts
// with them blocked.
void add_stop_signals(sigset_t& set);

// Catches the stop signals, except those that the program was started with ignored (a run under nohup goes
// on when its terminal closes). Interrupted system calls are not restarted, so that a prompt gives way at
// once. Starts the watchdog (stop_watchdog.h) that ends the run when the orderly stop does not come in time.
void install_stop_signal_handlers();

// True when a signal has asked the run to stop and no routine has acted on it yet. One load: cheap enough for
// inner loops.
bool stop_signal_pending();

// Says why the run stops and fails the routine with "E-Stopped by signal SIG..." (exit code 1). Afterwards no
// signal is pending: the fatal exit that follows is not entered again.
void stop_for_signal(const Routine& routine);

// True once a further signal has come: the stop then waits for nothing (servants are killed at once).
bool stop_hurried();

// The last stop signal received; 0 before any.
int last_stop_signal();

// The name of a stop signal ("SIGINT"), for messages.
std::string_view stop_signal_name(int signal);

}  // namespace yarv
