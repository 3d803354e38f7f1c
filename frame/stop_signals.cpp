#include "frame/stop_signals.h"

#include <signal.h>

#include <array>
#include <csignal>

#include "frame/state_reset.h"
#include "frame/stop_watchdog.h"
#include "frame/text.h"

namespace yarv {
namespace {

// SIGXCPU mends an abrupt end: its default action ends the process where it stands (with a core dump), leaving
// its lock, work files and incomplete results, when a soft CPU time limit runs out.
constexpr std::array<int, 4> stop_signals{SIGINT, SIGTERM, SIGHUP, SIGXCPU};

// Written only by the handler, which runs with the stop signals blocked, so one signal never interrupts the
// handling of another.
volatile std::sig_atomic_t signals_received = 0;
volatile std::sig_atomic_t last_signal = 0;

// The count of signals that a routine had acted on; the handler never reads it.
int signals_acted_on = 0;

const StateReset state_reset{[] {
  signals_received = 0;
  last_signal = 0;
  signals_acted_on = 0;
}};

extern "C" void count_stop_signal(int signal) {
  last_signal = signal;
  // The signal that the watchdog acts on at once is no stop for the main thread, whose orderly stop would only
  // race with it.
  if (wake_stop_watchdog(signal)) return;
  if (signals_received < 1000) signals_received = signals_received + 1;
}

}  // namespace

void add_stop_signals(sigset_t& set) {
  for (const int signal : stop_signals) sigaddset(&set, signal);
}

void install_stop_signal_handlers() {
  start_stop_watchdog();
  struct sigaction action {};
  action.sa_handler = count_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : stop_signals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART: a read of the terminal returns with EINTR
  for (const int signal : stop_signals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  // A master starts its servants with these signals blocked, so that one sent before this point waits: it
  // reaches the handler now.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : stop_signals) sigaddset(&blocked, signal);
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

bool stop_signal_pending() { return signals_acted_on == 0 && signals_received > 0; }

void stop_for_signal(const Routine& routine) {
  if (signals_acted_on > 0) return;
  signals_acted_on = signals_received;
  if (routine.status().failed()) return;  // the run stops already
  routine.say(R"(\n \%\% This run has received the signal %t and stops here.\x\n   %t)",
              stop_signal_name(last_signal), "(Its incomplete files and its work files are deleted.)");
  if (!routine.failed()) routine.fail({"E-Stopped by signal ", stop_signal_name(last_signal)});
}

bool stop_hurried() { return signals_received > 1; }

int last_stop_signal() { return last_signal; }

std::string_view stop_signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGXCPU: return "SIGXCPU";
    default: return "(unknown)";
  }
}

}  // namespace yarv
