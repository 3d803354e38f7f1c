// After a failure, the coefficient files that the run had begun but not finished go: with their housekeeping
// headers and only some of their values, if any, they would pass for the files of a good run.
#include "datafiles/coefficient_files.h"
#include "files/files.h"
#include "frame/common/zgslc1.h"

namespace yarv {
namespace {

// Where the file lies while the run writes it: a result lies under a temporary name until the good end.
std::string written_name(const OptionalFile& file) {
  const std::string pending = pending_result(file.name);
  return pending.empty() ? std::string(trimmed(file.name)) : pending;
}

// The unit of a finished file is closed, and may since hold another file.
bool still_holds(const OptionalFile& file) {
  if (!file.produced || file.unit == 0 || connection(file.unit) == nullptr) return false;
  return connection(file.unit)->is_file(written_name(file));
}

void delete_if_unfinished(const OptionalFile& file, std::string_view kind) {
  if (!still_holds(file)) return;
  // The new file is what goes: what an earlier run left under the name stays.
  const std::string name(trimmed(file.name));
  const std::string written = written_name(file);
  const bool earlier_kept = written != name && qvjobs::qvfileexists(name);
  Status own;
  clseq(file.unit, "delete", own);
  if (own.failed())
    return terminal_line(concat("(Could not delete incomplete new ", kind, " file '", written, "'.)"));
  // Its name holds the file of an earlier run, which the new one would have replaced only at a good end.
  if (earlier_kept) {
    return terminal_line(
        concat("(Incomplete new ", kind, " file has been discarded: the earlier '", name, "' is kept.)"));
  }
  terminal_line(concat("(Incomplete new ", kind, " file '", name, "' has been deleted.)"));
}

}  // namespace

void delete_unfinished_coefficient_files(const SimulationSetup& setup) {
  delete_if_unfinished(setup.cvl, "CVL");
  if (still_holds(setup.slc)) {
    delete_if_unfinished(setup.slc, "SLC");
    zgslc1.open = false;
  }
  delete_if_unfinished(setup.udc, "UDC");
  delete_if_unfinished(setup.avc, "AVC");
}

}  // namespace yarv
