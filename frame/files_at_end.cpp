#include <array>
#include <filesystem>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/end_of_run.h"
#include "frame/file_names.h"
#include "frame/fixed_text.h"
#include "frame/input_files.h"
#include "frame/internal/settings_store.h"
#include "frame/io_reports.h"
#include "frame/log_file.h"
#include "frame/open_close.h"
#include "frame/routine.h"
#include "frame/run_lock.h"
#include "frame/run_settings.h"

namespace yarv {
namespace {

// The names of the files to delete after a good and after a bad end, each in a field of the longest name of a
// file: setting a file to delete then needs no memory, and cannot fail halfway with its flag and unit set and
// its name not.
std::array<FixedText<max_file_name_length>, 2> names_to_delete;
const StateReset state_reset{[] { names_to_delete = {}; }};

}  // namespace

void qvdfro(std::string_view action, FileToDelete& file, Status& status) {
  using namespace settings;
  if (action != "so" && action != "se" && action != "?o" && action != "?e") {
    if (!status.failed()) Routine("QVDFRO", status).internal_error({"E-Unexpected ACTION ", action});
    return;
  }
  const bool if_ok = action[1] == 'o';
  char& named = letter(if_ok ? delete_if_ok : delete_if_error);
  int& unit = integer(if_ok ? delete_if_ok_unit : delete_if_error_unit);
  FixedText<max_file_name_length>& name = names_to_delete[if_ok ? 0 : 1];
  if (action[0] == '?') {
    // The name goes back as the caller's string, after the flag and the unit: memory refused for it goes up to
    // the caller's guard of its work memory with the flag and the unit already given, so that the orderly stop
    // can still close the file on its unit.
    file.named = named == 'y';
    file.unit = unit;
    file.name = named == 'y' ? name.str() : std::string();
    return;
  }
  named = file.named ? 'y' : 'n';
  unit = file.named ? file.unit : FileToDelete{}.unit;
  name = {};
  if (file.named) name = std::string_view(file.name);
}

void qvtlg(bool& temporary_log, bool keep, Status& status) {
  const Routine routine("QVTLG", status);
  if (temporary_log) {
    // The temporary LOG takes the mode of the LOG it stands in for: 'l' (LOG only) in a silent run and while
    // a LOG named on the command line to take the output alone is not yet open, else 'b'. Such a run still
    // has it here when that LOG could not be opened, or when the run stops for another that holds its
    // outputs; so the mode expected is the run's, as when the temporary LOG is copied, not 'b' alone.
    const ModeAndUnit log = qvlog();
    if (log.mode != temporary_log_mode()) return routine.internal_error("E-Unexpected TLOGCH");
    if (!keep) {
      // The LOG is switched off before its file goes, so that no line (such as a report on the close) is
      // sent to a unit whose file has been closed.
      qvslog(false, 0, 'n', status);
      close_and_free(log.unit, "delete", status);
      if (routine.failed()) return;
    }
    temporary_log = false;
  }
  qvlfrp(status);
  routine.trace();
}

void qvlfrp(Status& status) {
  const bool quiet = status.failed() || qvistp();
  // Two routines' descriptions differ on a failed inquiry while the run is stopping: the stop's account has
  // the naming of the unit's file go on past it, while the naming's own account reports it unless an error is
  // already set. We follow the naming's own account, which its other callers share; only this routine's trace
  // is left out while stopping.
  if (qvlog().mode != 'n') qvfnrp("Log file", qvlog().unit, status);
  if (!quiet) Routine("QVLFRP", status).trace();
}

void qvfnrp(std::string_view label, int unit, Status& status) {
  // Whether a report file is in use is a run setting read as it stands, a query that cannot fail: only an
  // error already set puts this routine into clean-up mode.
  if (!qvrpt().on) return;
  const Routine routine("QVFNRP", status);
  // The line and the report of a failed inquiry are texts made on the heap: memory refused for one is this
  // routine's allocation failure, with its trace, and in clean-up (an error already set) it adds nothing. A
  // refusal once the routine has set its own error (its trace lines ask for no memory) ends the run as any
  // does.
  const bool failed_on_entry = status.failed();
  try {
    // The name kept with the unit's connection is the inquiry (as in qviefn): it fails only for a unit
    // without a file, which has no I/O status of its own and is reported with the value 0.
    if (connection(unit)) return report_line(concat(label, " = ", file_name_of(unit)));
    if (!status.failed()) report_failed_inquiry(routine, unit);
  } catch (const std::bad_alloc&) {
    if (!status.failed()) return fail_allocation(routine);
    if (!failed_on_entry) throw;
  }
}

// Built for "unix" only (qvwopsys), so there is no other system to refuse. The files go through the file
// system and not the file layer, so no opening or closing is echoed and the echo setting is left alone.
// Two routines' descriptions differ on how the files go: by a delete command of the system, or each by its
// name. We delete each by its name: a command is parsed by a shell, which could run what a directory's name
// holds.
void qvdfld(std::string_view directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string_view name = directory.substr(0, static_cast<std::size_t>(zbsll(directory)));
  for (fs::directory_iterator entry(name, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code ignored;
    if (fs::is_directory(entry->symlink_status(ignored))) continue;
    // The lock that marks a servant's directory as its master's stays while the master holds it.
    if (is_held_lock_file(entry->path().native())) continue;
    // A file that is an input of this run (a servant directory given as the run's own) is never deleted.
    if (role_as_input(entry->path().native()).empty()) fs::remove(entry->path(), ignored);
  }
}

std::string servant_directory_lock(std::string_view directory) {
  return concat(trimmed(directory), "/master.lock");
}

void delete_servant_directory(std::string_view directory) {
  release_lock(servant_directory_lock(directory));
  qvdfld(directory);
  // The emptied directory is removed directly rather than through a shell's "rmdir": a name that a shell
  // parses could run what it holds, and removing an empty directory is all that command would do.
  std::error_code ignored;
  std::filesystem::remove(std::string(trimmed(directory)), ignored);
}

}  // namespace yarv
