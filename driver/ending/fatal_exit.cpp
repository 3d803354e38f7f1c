// The one way out of a run that has failed.
#include <exception>
#include <new>

#include "driver/internal/shared_steps.h"
#include "frame/common/dolevl.h"
#include "frame/common/mslave.h"

namespace yarv::driver {
namespace {

// "E-" and the text of an exception, joined in place (cut at the status's width): joined on the heap, and
// that memory refused in turn, the error would leave the way out by an exception, past the steps still to
// come.
FixedText<status_width> error_of(const std::exception& error) {
  return joined<status_width>({"E-", error.what()});
}

// A step that throws leaves its error in the status, as a failed step leaves its own, and the steps after it
// are still taken. Caught by the run's handlers instead, the error would start the way out again from its
// first step, with a second trace line of the program, or, thrown once more, end the run without the rest.
// A refusal of the memory for a line of the internal-error notice is a lack of memory, as for any routine
// (Routine::internal_error).
template <class Step>
void take_step(Step step) {
  const auto lack_of_memory = [] {
    Status own;
    qvaerr(iostat::allocation_failed, own);
    errmes = own.text();
  };
  try {
    step();
  } catch (const std::bad_alloc&) {
    lack_of_memory();
  } catch (const std::exception& error) {
    try {
      qvpger(0);
      errmes = error_of(error).trimmed();
    } catch (const std::bad_alloc&) {
      lack_of_memory();
    }
  }
}

// Each step is taken whatever became of the one before.
[[noreturn]] void clean_up_and_stop(Run& run) {
  // No servant outlives its master: they are stopped and reaped before the files are put in order.
  if (mslave::ismaster) take_step([&] { YARV_TRY(mslave::endslavejobs(errmes)); });
  if (run.data_files_named) take_step([&] { YARV_TRY(zgcdfe(run.data_files, run.context.files, errmes)); });
  take_step([&] { keep_or_delete_run_files(run); });
  if (mslave::isslave) {
    take_step([&] { YARV_TRY(zgcmsf("fatal", errmes)); });
    take_step([&] { YARV_TRY(mslave::writeslavefinishedfile(errmes)); });
  }
  qvstop(errmes);
}

}  // namespace

void keep_or_delete_run_files(Run& run) {
  const RunSummary summary{.updates_possible = run.actions.updates,
                           .command_file_used = run.options.command_file_used,
                           .levels_results = dolevl.wanted && run.options.levels_results,
                           .coefficient_files = &run.setup};
  YARV_TRY(zgcmf(summary, errmes));
}

void pass_error_on(Run& run) {
  report_log_file(run);
  peret(trace_name);
  clean_up_and_stop(run);
}

void fail(Run& run, std::string_view reason) {
  errmes = reason;
  report_log_file(run);
  peretm(trace_name, errmes);
  clean_up_and_stop(run);
}

// The check has written the program's trace line as it failed, so the report file's line of the LOG follows the
// trace here instead of coming before it. The order shows nowhere: that line goes to the report file alone, and
// with the error already in the status its writer says nothing on the terminal or in the LOG, even when it fails.
void stop_as_traced(Run& run) {
  report_log_file(run);
  clean_up_and_stop(run);
}

// The status that names the lack of memory is made in a status of its own, which holds its text without
// memory from the heap: a copy of it made there would, refused in turn, leave the run by an exception past
// every step of the way out (the data files, the run's files, a servant's stop and finished files).
void fail_for_lack_of_memory(Run& run) {
  Status lack_of_memory;
  qvaerr(iostat::allocation_failed, lack_of_memory);
  fail(run, lack_of_memory.text());
}

void stop_on_signal(Run& run) {
  report_log_file(run);
  stop_for_signal(Routine(trace_name, errmes));
  clean_up_and_stop(run);
}

// A refusal of the memory for a line of the internal-error notice is the program's lack of memory, as for any
// routine (Routine::internal_error): the notice has set the internal-error flag first, so the run still ends
// with exit code 4.
void internal_error(Run& run, std::string_view reason) {
  try {
    qvpger(0);
  } catch (const std::bad_alloc&) {
    fail_for_lack_of_memory(run);
  }
  fail(run, reason);
}

void internal_error(Run& run, const std::exception& error) { internal_error(run, error_of(error).trimmed()); }

}  // namespace yarv::driver
