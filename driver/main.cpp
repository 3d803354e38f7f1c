#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <new>

#include "driver/driver.h"
#include "frame/frame.h"
#include "manref/manref.h"

namespace {

// OpenBLAS starts a server thread for each processor, and maps a work buffer for each, as soon as it is
// loaded, before main, unless OPENBLAS_NUM_THREADS says otherwise: the LU calls it single-threaded from its own
// team, so those threads would only take memory and fail the start under a memory limit. This runs before any
// library is initialised, and starts the program again, once, with OPENBLAS_NUM_THREADS=1 added; where that
// cannot be done the run goes on as it is.
constexpr char blas_threads_setting[] = "OPENBLAS_NUM_THREADS=1";
constexpr std::size_t most_environment_entries = 4096;

void start_with_single_threaded_blas(int, char** argv, char** environment) {
  static char* entries[most_environment_entries + 2];
  std::size_t count = 0;
  entries[count++] = const_cast<char*>(blas_threads_setting);
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, blas_threads_setting) == 0) return;
    if (std::strncmp(*entry, "OPENBLAS_NUM_THREADS=", 21) == 0) continue;
    if (count == most_environment_entries) return;
    entries[count++] = *entry;
  }
  entries[count] = nullptr;
  execve("/proc/self/exe", argv, entries);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const single_threaded_blas)(int, char**, char**) =
    start_with_single_threaded_blas;

// The last resort, for an exception from the fatal-exit path itself.
[[noreturn]] void run_to_its_stop() {
  using namespace yarv;
  Status status;
  try {
    run_driver();
  } catch (const std::bad_alloc&) {
    qvaerr(iostat::allocation_failed, status);
    peretm("MAIN", status);
  } catch (const std::exception& error) {
    Routine("MAIN", status).internal_error(concat("E-", error.what()));
  }
  qvstop(status);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a limit on file sizes then shows as a write error, and the run cleans up after itself.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // An interrupted or terminated run still takes its orderly fatal exit.
  yarv::install_stop_signal_handlers();
  if (argc > 1) yarv::qvbas1::arguments.assign(argv + 1, argv + argc);
  yarv::set_manual_reference_printer(yarv::qvmanref::manreftt);
  try {
    run_to_its_stop();
  } catch (const yarv::OrderlyStop& stop) {
    return stop.exit_code;
  }
}
