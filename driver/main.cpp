
#include <csignal>
#include <exception>
#include <new>

#include "driver/driver.h"
#include "frame/frame.h"
#include "manref/manref.h"

namespace {

// Before any library is initialised: see frame/blas_threads.h.
[[gnu::used, gnu::section(".preinit_array")]] void (*const single_threaded_blas)(int, char**, char**) =
    yarv::start_with_single_threaded_blas;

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
    Routine("MAIN", status).internal_error({"E-", error.what()});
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
