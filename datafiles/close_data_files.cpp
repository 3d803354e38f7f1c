// Closing the data files within a pass, and deleting the versions that nothing can need any more.
#include "datafiles/data_files.h"
#include "datafiles/internal/logical_files.h"
#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgrcw1.h"
#include "textio/textio.h"

namespace yarv {
namespace {

using namespace logical_files;

constexpr int kDebugKeepStartVersions = 6;

bool is_short_lived(int version) { return is_step_version(version) || is_result_version(version); }

void close_file_being_read(DataFileUnits& files, const Routine& routine) {
  clseq(files.rdun, "keep", routine.status());
  if (routine.failed()) return;
  char& state = dqinc5::afs(files.lfnord, files.rdfsno);
  if (zgpostsim1.postsimpass1) {
    // Version 3 then stands for the final updated file.
    if (files.rdfsno != kFirstStep) return routine.internal_error("E-Expect RDFSNO=3 during PostsimPass1");
    if (state != 'r' && state != 'k') return routine.internal_error("E-Unexpected AFS(,3) value");
  }
  state = is_short_lived(files.rdfsno) && !zgpostsim1.postsimpass1 ? 'd' : 'k';
  files.lfnord = 0;
}

void close_file_being_written(DataFileUnits& files, const Routine& routine) {
  (files.lffowr == 'h' ? clnwhf : clseq)(files.wrun, "keep", routine.status());
  if (routine.failed()) return;
  dqinc5::afs(files.lfnowr, files.wrfsno) = is_short_lived(files.wrfsno) && !mslave::isslave ? 'd' : 'k';
  files.lfnowr = 0;
  files.lffowr = ' ';
}

// 0 when the phase leaves nothing to delete.
int version_to_delete(char phase, int version_read, bool accepted, const DataFileSettings& settings) {
  if (phase == 'u') return settings.stepfl && is_step_version(version_read) ? version_read : 0;
  if (zgdebg::debg(kDebugKeepStartVersions) || cplog1.approx_run) return 0;
  if (phase == 'c') return is_start_version(version_read) && !zgrcw1.automatic_accuracy ? version_read : 0;
  if (!zgrcw1.automatic_accuracy) return 0;
  // An accepted subinterval no longer needs the data it started from, a rejected one those it wrote.
  if (accepted) return zgpf1.ksint == 1 ? 0 : kFirstStart + zgpf1.ksint % 2;
  return zgpf1.ksint == zgpf1.nsubint ? kUpdated : kFirstStart + (zgpf1.ksint + 1) % 2;
}

// Ends a final updated file before its creation information, so that only the transferred headers stay. A file
// without a first record is left as it is, and closed like the others: WRUN is free for the next file.
void cut_back(int unit, const Routine& routine) {
  Status& status = routine.status();
  qvrew(unit, status);
  if (routine.failed()) return;
  const bool has_records = InputRecord(unit, 0).ok();
  qvrew(unit, status);
  for (bool found = !has_records; !found && !status.failed();) {
    InputRecord record(unit, 4);
    found = iccheq(record.text(4), "XXCR");
    if (record.failed(routine)) return;
    if (found) qvbsp(unit, 1, status);
    if (found && !status.failed()) qvwndf(unit, status);
  }
  if (!status.failed()) clseq(unit, "keep", status);
  routine.trace();
}

void delete_version(int row, int version, int unit, const Routine& routine) {
  Status& status = routine.status();
  // A run that writes no final updated data has no name for them, and nothing to cut back.
  if (version == kUpdated && dqinc5::afn(row, version).blank()) return;
  const std::string name = zgcfn(dqinc5::afn, row, version, status);
  const bool opened = !status.failed() && opflpn(unit, name, "wro", "unformatted", status);
  if (routine.failed() || !opened) return;
  if (version == kUpdated && row != extra_row()) return cut_back(unit, routine);
  clseq(unit, "delete", status);
  if (!status.failed()) dqinc5::afs(row, version) = 'n';
  if (qvefo()) routine.say("      ... and has now been deleted.");
  routine.trace();
}

void close_and_delete(char phase, const DataFileSettings& settings, DataFileUnits& files, bool siacc,
                      const Routine& routine) {
  Status& status = routine.status();
  if (files.lfnord != 0) close_file_being_read(files, routine);
  if (files.lfnowr != 0 && !status.failed()) close_file_being_written(files, routine);
  if (status.failed()) return;
  if (phase != 'c' && phase != 'u' && phase != 'e') return routine.internal_error("E-Unexpected PHASE");

  const int version = version_to_delete(phase, files.rdfsno, siacc, settings);
  if (version == 0) return;
  // The table's room for the extra row, which the naming of the files has checked already, matters only when
  // a version of it is to go.
  const bool extra = settings.termrd || first_text_input() != 0;
  if (extra && !has_extra_row("E 1 430", routine)) return;
  for (int row = 1; row <= dqinc5::numfl && !status.failed(); ++row) {
    if (is_header_input(row) && is_updated(row)) delete_version(row, version, files.wrun, routine);
  }
  if (extra && !status.failed()) delete_version(extra_row(), version, files.wrun, routine);
}

}  // namespace

void zgcdf(char phase, const DataFileSettings& settings, DataFileUnits& files, bool siacc, Status& status) {
  const Routine routine("ZGCDF ", status);
  // The names of the versions, the echo of a deletion and the records read while a file is cut back are made
  // on the heap: memory refused for one ends the call as this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] { close_and_delete(phase, settings, files, siacc, routine); });
}

}  // namespace yarv
