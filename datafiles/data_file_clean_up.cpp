// What becomes of the data files when the run ends. After a fatal error nothing may stop the clean-up, so
// each step there has a status of its own.
#include <algorithm>
#include <filesystem>
#include <new>

#include "datafiles/data_files.h"
#include "datafiles/internal/logical_files.h"
#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgun1.h"

namespace yarv {
namespace {

using namespace logical_files;

constexpr int kDebugShowDeletedCopies = 201;

// One step of a clean-up that nothing may stop. Its names and lines are made on the heap: memory refused for
// one ends that step alone, as any other failure of it does, and the clean-up goes on with the next, as the
// rest of a clean-up goes on after a report cut short.
template <class Step>
void take_step(Step step) {
  write_as_memory_allows(step);
}

// A line of the clean-up after a fatal error: without memory for it, the work it tells of is still done.
void tell(std::string_view line) {
  write_as_memory_allows([&] { terminal_line(line); });
}

// The copy is the run's own work file: it is deleted by its name, not opened as a data file first, so that a copy
// whose contents cannot be read goes too, and the end of the run shows no opening of a file the user never named.
void delete_converted_copy(int row, DataFileUnits& files, Status& status) {
  if (files.rdfsno == kOriginal && files.lfnord == row) {
    clseq(files.rdun, "keep", status);
    files.lfnord = 0;
  }
  const std::string name = dqinc5::afn(row, kOriginal).str();
  if (status.failed() || !qvflexst(name)) return;
  qvd1fl(name, false, status);
  if (status.failed() || qvflexst(name)) return;
  dqinc5::fltempcopy(row) = 'n';
  if (!zgdebg::debg(kDebugShowDeletedCopies)) return;
  terminal_line("Deleted following file - it is a temporary copy of an original file:");
  terminal_line(name);
}

void close_quietly(int unit, std::string_view disposition) {
  Status own;
  if (connection(unit) != nullptr) take_step([&] { clseq(unit, disposition, own); });
}

// New and final updated files are retained, a result under its temporary name so that the name keeps what an
// earlier run left there; intermediate versions go.
void close_written_version(int unit, int version) {
  Status own;
  // Only a file that the unit still holds is told as retained: a unit without one has no name to show, and
  // asking it for one would add the report of a failed inquiry to that of the fault that ends the run.
  if (version <= kUpdated && connection(unit) != nullptr) {
    take_step([&] {
      if (!retain_result_file(file_name_of(unit))) {
        qviefn(0, unit, "%%Information. Retained (possibly incomplete) file", own);
      }
    });
  }
  close_quietly(unit, version <= kUpdated ? "keep" : "delete");
}

// Nothing is read or written, so the form with which the file is opened doesn't matter. A version that is
// already gone, such as a calculation's results deleted when the walk after extrapolation closed them, needs
// nothing, and no complaint that it cannot be opened.
void settle_closed_version(int row, int version, int unit) {
  Status own;
  // The unit may still hold the file being read, which is left open when the table does not show it as being
  // read: it is closed and kept, as a file left open is, so that the unit is free for the versions opened here.
  close_quietly(unit, "keep");
  const std::string name = dqinc5::afn(row, version).str();
  if (!qvflexst(name) && pending_result(name).empty()) return;
  if (opflpn(unit, dqinc5::afn(row, version), "wro", "unformatted", own)) close_written_version(unit, version);
}

int rows_in_use() { return std::min(extra_row(), dqinc5::mmnfl); }

void clean_up_extrapolation(const DataFileUnits& files) {
  for (int row = 1; row <= rows_in_use(); ++row) {
    for (int version = kUpdated; version <= kLast; ++version) {
      if (is_step_version(version)) continue;
      const char state = dqinc5::afs(row, version);
      if (state == 'd') take_step([&] { settle_closed_version(row, version, files.rdun); });
      if (state == 'r' || state == 'w') {
        close_quietly(zgun1.uxun[is_result_version(version) ? version - kFirstResult : 3], "delete");
      }
    }
  }
}

void close_file_being_read(const DataFileUnits& files) {
  const int version = files.rdfsno;
  if (dqinc5::afs(files.lfnord, version) != 'r') return tell("[Inconsistent LFNORD]");
  if (version == kFirstStep && !zgpostsim1.postsimpass1) {
    tell(" ?? [Expected PostsimPass1 true when RDFSNO=3]");
  }
  const bool is_original = version == kOriginal || (is_start_version(version) && !is_updated(files.lfnord));
  close_quietly(files.rdun, is_original || version == kFirstStep ? "keep" : "delete");
}

void close_file_being_written(const DataFileUnits& files) {
  if (dqinc5::afs(files.lfnowr, files.wrfsno) != 'w') tell("[Inconsistent LFNOWR]");
  close_written_version(files.wrun, files.wrfsno);
}

// The intermediate versions that the clean-up above does not reach, which no run keeps after a failure: those
// that zgocuf has just created, empty, for an update that stopped before it began to write them (a stop signal
// is heeded as soon as they are prepared), and those kept for later in the run (the start of the next
// subinterval, the calculations' results that automatic accuracy compares). Nothing else knows of them, and
// they would be left behind. A servant's kept results are its master's to remove.
void delete_left_versions(const DataFileUnits& files) {
  for (int row = 1; row <= rows_in_use(); ++row) {
    if (row != extra_row() && !(row <= dqinc5::numfl && is_header_input(row) && is_updated(row))) continue;
    for (int version = kFirstStep; version <= kLast; ++version) {
      const char state = dqinc5::afs(row, version);
      const bool prepared = state == 'n' && version == files.wrfsno && files.lfnowr == 0;
      if (!prepared && (state != 'k' || mslave::isslave)) continue;
      const std::string name(trimmed(dqinc5::afn(row, version).str()));
      if (name.empty() || !role_as_input(name).empty() || !pending_result(name).empty()) continue;
      if (same_file(name, dqinc5::afn(row, kUpdated).str())) continue;
      std::error_code ignored;
      if (std::filesystem::remove(name, ignored)) dqinc5::afs(row, version) = 'n';
    }
  }
}

void clean_up_pass(const DataFileSettings& settings, const DataFileUnits& files) {
  if (files.lfnord != 0) take_step([&] { close_file_being_read(files); });
  if (files.lfnowr != 0) take_step([&] { close_file_being_written(files); });
  for (int row = 1; row <= rows_in_use(); ++row) {
    for (int version = kOriginal; version <= kLast; ++version) {
      if (dqinc5::afs(row, version) != 'd') continue;
      take_step([&] {
        if (row == extra_row() && !settings.termrd) tell("[EXTIF problem]");
        settle_closed_version(row, version, files.rdun);
      });
    }
  }
}

// The extra file's versions that outlive their use: the calculations' results, which zgocuf creates empty for
// the text data and the walk after extrapolation does not mark, and the copy of the updated values that the
// post-simulation job read, marked for deletion. Nothing reads them after the run, good or failed, so its end
// deletes them, on the normal path too, where they would otherwise be left behind in the run's folder; a
// servant's results are its master's to read.
void delete_extra_versions() {
  const int row = extra_row();
  if (mslave::isslave || row > dqinc5::mmnfl) return;
  for (int version = kFirstResult; version <= kLast; ++version) {
    const char state = dqinc5::afs(row, version);
    const bool spent = state == 'd' || (state == 'n' && is_result_version(version));
    if (!spent || dqinc5::afn(row, version).blank()) continue;
    std::error_code ignored;
    if (std::filesystem::remove(dqinc5::afn(row, version).str(), ignored)) dqinc5::afs(row, version) = 'n';
  }
}

// A servant writes the results of its calculation under the master's names; after a failure the master (whose
// servants have ended by now) reads them no more, whether the servant finished or not.
void delete_servants_results() {
  if (!mslave::ismaster) return;
  for (int k = 1; k <= 3; ++k) {
    if (!mslave::dokmstslbyslave[k]) continue;
    const int version = kFirstResult + k - 1;
    for (int row = 1; row <= rows_in_use(); ++row) {
      const std::string name(trimmed(dqinc5::afn(row, version).str()));
      if (name.empty() || !role_as_input(name).empty()) continue;
      std::error_code ignored;
      std::filesystem::remove(name, ignored);
    }
  }
}

// The temporary file of the updated formula-initial data that the post-simulation job reads, when the run
// fails before the job's end has deleted it. One that the user asked for, or that debug switch 167 keeps, stays.
void delete_temporary_initial_data(const DataFileSettings& settings) {
  constexpr int kDebugKeepTemporaryInitialData = 167;
  if (!formula_initial_data::created || !settings.ufidat || settings.ufireq) return;
  if (zgdebg::debg(kDebugKeepTemporaryInitialData)) return;
  const std::string name(trimmed(settings.ufinam));
  if (name.empty() || !role_as_input(name).empty() || !pending_result(name).empty()) return;
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  formula_initial_data::created = false;
}

}  // namespace

void zgcdfe(const DataFileSettings& settings, DataFileUnits& files, Status& status) {
  const bool failing = status.failed();
  for (int row = 1; row <= dqinc5::mmnfl; ++row) {
    if (dqinc5::fltempcopy(row) != 'y') continue;
    Status own;
    bool refused = false;
    try {
      delete_converted_copy(row, files, own);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    if (failing || (!refused && !own.failed())) continue;
    // A run that is not failing ends with the error, and a lack of memory for the copy's name or lines is
    // this routine's allocation failure; a failing run drops either and goes on.
    if (refused) return fail_allocation(Routine("ZGCDFE", status));
    status = own.text();
    return peret("ZGCDFE");
  }
  // The extra file's versions are only tidied away: without memory for their names they stay, as they would
  // without this step.
  if (!failing) return take_step(delete_extra_versions);
  qvsefo(false);
  dqinc1::isextp ? clean_up_extrapolation(files) : clean_up_pass(settings, files);
  take_step([&] { delete_left_versions(files); });
  take_step([&] { delete_temporary_initial_data(settings); });
  take_step(delete_servants_results);
  take_step(delete_extra_versions);
}

}  // namespace yarv
