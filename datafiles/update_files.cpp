// Preparing the files that receive the updated data of a step.
#include "datafiles/data_files.h"
#include "datafiles/internal/logical_files.h"
#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog7.h"
#include "frame/common/zgpf1.h"
#include "textio/textio.h"

namespace yarv {
namespace {

using namespace logical_files;

// The work of skip1ha, under its routine.
std::string pass_over_array(int unit, const Routine& routine) {
  Status& status = routine.status();
  InputRecord header_record(unit, 4);
  const std::string header = header_record.text(4);
  if (header_record.failed(routine)) return {};
  const Description description = rdr2ha(unit, status);
  if (routine.failed()) return {};
  if (description.type == "RE") {
    InputRecord labelling(unit, 8);
    labelling.skip(4);
    const int name_lists = labelling.integer();
    if (labelling.failed(routine)) return {};
    // An array without arguments announces no blocks of element names, and a skip of no blocks at all is a
    // calling error of skarb (its check of at least one): the call is left out, so that such a sound header is
    // passed over like any other instead of ending the run as an internal error.
    if (name_lists > 0) skarb(unit, name_lists, status);
  }
  if (description.storage == "SPSE" && !status.failed()) {
    // The record before the values of a sparse array is not part of their run: skipping the run alone, as for
    // a full array, would leave the file inside the array and the next header misread.
    if (InputRecord(unit, 0).failed(routine)) return {};
  }
  if (!status.failed()) skarb(unit, 1, status);
  return header;
}

// Passes over the next array of a Header Array file and returns its header. Its one caller passes over arrays
// whose header record it has not read, and needs only their headers: so the routine always reads the header
// record itself, and neither takes a flag for a record already read nor hands back the array's type or the
// count of blocks of element names it skipped.
std::string skip1ha(int unit, Status& status) {
  const Routine routine("SKIP1HA", status);
  std::string header;
  // The texts of the header's description are strings, which its reader makes without a guard of its own: a
  // lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] { header = pass_over_array(unit, routine); });
  routine.trace();
  return status.failed() ? std::string() : header;
}

// The headers that transfers have put on the file stay; whatever follows them is written over.
void skip_transferred_headers(int row, int unit, Status& status) {
  for (int passed = 0; passed < dqinc5::flntru(row) && !status.failed();) {
    if (!is_special_header(skip1ha(unit, status))) ++passed;
  }
}

void prepare_final_file(int row, std::string_view name, int unit, const DataFileSettings& settings,
                        const Routine& routine) {
  Status& status = routine.status();
  const bool opened = opflpn(unit, name, "wro", "header", status);
  if (routine.failed()) return;
  // The file was made by this run; when it cannot be opened again it was taken away from outside the run,
  // and the message says so and names it before the status.
  if (!opened) return refuse_lost_run_file(routine, name, false, "E-WRO header file not opened");
  if (cplog1.approx_run && cplog7.no_accurate_run) {
    skip_transferred_headers(row, unit, status);
  } else if (!endseq(unit, "header", status)) {
    return fail_after_endseq(routine, "E-ENDSEQ failed");
  }
  if (!cplog1.approx_run || cplog7.no_accurate_run) {
    if (!status.failed()) wrcref(unit, settings.identification, "header", status);
    if (!status.failed()) {
      zgwhs(unit, "header", settings.identification, dqinc5::mstsl.slice(1, zgpf1.nmstsl), dqinc1::method, status);
    }
  }
  routine.trace();
}

void prepare_file(int row, int version, int unit, const DataFileSettings& settings, const Routine& routine) {
  Status& status = routine.status();
  const std::string name = zgcfn(dqinc5::afn, row, version, status);
  if (routine.failed()) return;
  if (version == kUpdated) {
    prepare_final_file(row, name, unit, settings, routine);
  } else if (!opflpn(unit, name, "new", "header", status) && !routine.failed()) {
    // A new file that cannot be made means its folder was taken away or cannot be written: the message names
    // the file and says which, before the status.
    refuse_lost_run_file(routine, name, true, "E-Unable to open a header update file");
  }
  if (status.failed()) return;
  clseq(unit, "keep", status);
  routine.trace();
}

bool extra_file_is_written(int version, const DataFileSettings& settings) {
  const bool text_data = first_text_input() != 0;
  if (version == kUpdated) return settings.termup || settings.ufidat || text_data;
  return (settings.termrd || text_data) && (is_step_version(version) || is_result_version(version));
}

}  // namespace

void zgocuf(const DataFileSettings& settings, const DataFileUnits& files, Status& status) {
  const Routine routine("ZGOCUF", status);
  const int version = files.wrfsno;
  if (is_step_version(version) && !settings.stepfl) return;
  const bool extra = extra_file_is_written(version, settings);
  // The refusal of a file that cannot be prepared, and the report of a table without a row for the extra
  // file, make their messages and the file's full name as they write them: a lack of memory for them is this
  // routine's allocation failure, with its trace line.
  with_work_arrays(routine, [&] {
    if (extra && !has_extra_row("E 1 430", routine)) return;
    for (int row = 1; row <= dqinc5::numfl && !status.failed(); ++row) {
      if (is_header_input(row) && is_updated(row)) prepare_file(row, version, files.wrun, settings, routine);
    }
    // Version 2 of the extra file is the text file of the terminal data, which is made from its version 5.
    if (extra && !status.failed()) {
      prepare_file(extra_row(), version == kUpdated ? kFirstResult : version, files.wrun, settings, routine);
    }
  });
}

}  // namespace yarv
