#include "datafiles/coefficient_files.h"

#include "datafiles/internal/coefficient_information.h"
#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_cvl_file(const CoefficientFileRequest& request) { return request.kind == "slc" && !zgslc1.open; }

int open_temporary_udc_file(std::string_view udc_name, const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit("UDCTUN", status);
  if (routine.failed()) return 0;
  const std::string suffix = concat(".uc", qvaitc(zgpf1.kmstsl + 4));
  const bool opened = opflps(unit, "new", "unformatted", qvomsf(udc_name, ".udc"), suffix, status).opened;
  if (!routine.failed() && !opened) routine.fail("E-Could not open temporary UDC file");
  return opened ? unit : 0;
}

// 0 when there is nothing to write, and after a failure.
int choose_unit(const CoefficientFileRequest& request, const SimulationSetup& setup, const Routine& routine) {
  if (request.kind == "udctmp") return open_temporary_udc_file(setup.udc.name, routine);
  if (request.kind == "udc") return setup.udc.unit;
  // Two descriptions differ on who opens the AVC file: one has this writer open it before the averages are
  // written, the other the simulation set-up, beside the SLC and UDC files. We follow the set-up: it opens
  // the file with its time stamp and write type, as it does the other two, and this writer takes its unit.
  if (request.kind == "avc") return setup.avc.unit;
  if (is_cvl_file(request)) {
    if (!setup.cvl.produced) return 0;
    qviefn(0, zgslc1.unit, "CVL (Coefficient Values) file [for Cordane] is", routine.status());
  }
  return routine.failed() || cplog1.accurate_run ? 0 : zgslc1.unit;
}

void announce(const CoefficientFileRequest& request, const Routine& routine) {
  if (request.kind == "udctmp")
    return routine.say(R"(\n (Writing Coefficient values to temporary UDC file.)\n)");
  if (!dqinc1::echo1) return;
  if (request.kind == "udc") {
    routine.say(R"(\n (Writing post-simulation values of all %t.)\n)", "Coefficients to UDC file");
  } else if (is_cvl_file(request)) {
    routine.say(R"(\n (Writing the Coefficient Values (CVL) file.))");
  } else if (request.kind == "slc") {
    routine.say(R"(\n (%t the Solution Coefficients (SLC) file.))",
                request.sets == "juststss" ? "Completing" : "Writing");
  }
}

void write_information(const CoefficientFileRequest& request, int unit, int last, Status& status) {
  if (request.sets == "none" || request.kind == "udctmp") return;
  if (request.sets != "juststss") write_version_header(unit, status);
  if (request.sets != "notstss") write_set_headers(unit, status);
  if (request.sets != "juststss") write_coefficient_headers(unit, last, status);
}

bool values_are_wanted(const CoefficientFileRequest& request) {
  if (request.sets == "juststss" && !zgpostsim1.postsimpass3) return false;
  return !(request.kind == "avc" && zgpostsim1.postsimpass1);
}

bool is_written_now(int csno, const CoefficientFileRequest& request) {
  const bool postsim = dqinc1::cspostsim(csno) == 'y';
  if (postsim && (request.presim || zgpostsim1.postsimpass1 || request.kind == "udctmp")) return false;
  return (postsim || !zgpostsim1.postsimpass3) && dqinc1::cscalc(csno) != 'n';
}

// The updated values share the SLC file with those before the simulation: a letter stands for the thousands
// of their numbers. Empty when there is no letter left.
std::string updated_header(int csno) {
  constexpr std::string_view letters = "UVWXYZ[ABCDEFGHIJKLMNOPQT";
  if (csno / 1000 >= std::ssize(letters)) return {};
  return letters[csno / 1000] + numbered_header(csno % 1000).substr(1);
}

void write_values(int csno, int unit, bool as_updated, const Routine& routine) {
  if (dqinc1::csow(csno)) return routine.internal_error("E-CSCALC,CSOW mismatch");
  const std::string header = as_updated ? updated_header(csno) : numbered_header(csno);
  if (header.empty()) return routine.internal_error("E-Not enough headers");
  const FixedText<70> long_name =
      concat(as_updated ? "[Updated] " : "", dqinc1::csnam(csno).trimmed(),
             dqinc1::cspostsim(csno) == 'y' ? " [Postsim] " : " ", dqinc1::cslb(csno));
  zgwcvv({.number = csno,
          .unit = unit,
          .header = header,
          .long_name = long_name,
          .integers_as_reals = dqinc1::cstp(csno) == 'i' && dqinc1::csnind(csno) > 2},
         routine.status());
  routine.trace();
}

void write_contents(const CoefficientFileRequest& request, int unit, const Routine& routine) {
  const QuietHeaders quiet(routine.status());
  // The long name of each value header is made as it is written: a lack of memory for one fails the writer
  // here, so that the echo stays off as after any other failure.
  with_work_arrays(routine, [&] {
    // No Command-file statement turns the switch off (its declaration says why), so every file gets all of
    // them.
    const int last = request.kind == "slc" || request.system_coefficients ? dqinc1::numcs : request.nucs;
    write_information(request, unit, last, routine.status());
    if (routine.failed() || !values_are_wanted(request)) return;
    const bool as_updated = request.kind == "slc" && zgpostsim1.postsimpass1;
    for (int csno = 1; csno <= last && !routine.status().failed(); ++csno) {
      if (is_written_now(csno, request)) write_values(csno, unit, as_updated, routine);
    }
  });
}

bool is_last_postsim_pass() {
  return zgpostsim1.postsimpass3 || (zgpostsim1.postsimpass1 && !psimmod1::dopostsimpass3);
}

void report_and_keep(std::string_view label, int unit, Status& status) {
  qvfnrp(label, unit, status);
  if (!status.failed()) clnwhf(unit, "keep", status);
}

void keep_slc_file(std::string_view label, int unit, Status& status) {
  qvfnrp(label, unit, status);
  if (!status.failed()) close_slc_file(unit, status);
}

void mark_presim_values_complete(const CoefficientFileRequest& request) {
  if (request.presim && !psimmod1::dopostsimpass1) zgslc1.complete = true;
}

void complete_slc_file(const CoefficientFileRequest& request, const Routine& routine) {
  Status& status = routine.status();
  mark_presim_values_complete(request);
  if (!is_last_postsim_pass()) return;
  if (zgslc2.unwanted) {
    routine.say("Closing and deleting new SLC file");
    clseq(zgslc1.unit, "delete", status);
  } else {
    keep_slc_file("SLC file", zgslc1.unit, status);
    zgslc1.complete = !status.failed();
  }
  // A close that failed leaves the file on its unit: it stays marked open, so that the end of the run still
  // closes it, and deletes it as unfinished, instead of leaving it connected and on disk.
  zgslc1.open = connection(zgslc1.unit) != nullptr;
}

void finish_file(const CoefficientFileRequest& request, const SimulationSetup& setup, int unit,
                 const Routine& routine) {
  Status& status = routine.status();
  if (request.kind == "udctmp" || is_cvl_file(request)) {
    if (zgpostsim1.postsimpass3) return;
    if (request.kind == "udctmp") {
      clnwhf(unit, "keep", status);
    } else if (setup.cvl.base_data) {
      keep_slc_file("cvl file", unit, status);
    } else {
      report_and_keep("cvl file", unit, status);
    }
    if (!status.failed()) free_unit(unit, status);
    // The CVL file stands on the SLC file's unit, so its values before the simulation count as complete like
    // those of an SLC file; a run with a CVL file does not simulate, so there is no post-simulation pass that
    // could close it again.
    if (!status.failed() && request.kind == "slc" && dqcomp::numcp == 0) mark_presim_values_complete(request);
  } else if (request.kind == "slc") {
    if (dqcomp::numcp == 0) complete_slc_file(request, routine);
  } else if (request.kind == "udc" && is_last_postsim_pass()) {
    report_and_keep("UDC file", unit, status);
  }
  routine.trace();
}

void write_file(const CoefficientFileRequest& given, const SimulationSetup& setup, const Routine& routine) {
  Status& status = routine.status();
  CoefficientFileRequest request = given;
  request.sets = trimmed(given.sets);
  request.kind = trimmed(given.kind);
  if (!is_one_of(request.sets, {"all", "notstss", "juststss", "none"})) {
    return routine.internal_error({"E-Unexpected STSSACT:", given.sets});
  }
  if (!is_one_of(request.kind, {"slc", "udctmp", "udc", "avc"})) {
    return routine.internal_error({"E-Unexpected ACTTP: ", given.kind});
  }
  const int unit = choose_unit(request, setup, routine);
  if (unit == 0) return;
  announce(request, routine);
  if (routine.failed()) return;
  write_contents(request, unit, routine);
  if (!status.failed()) finish_file(request, setup, unit, routine);
}

}  // namespace

void close_slc_file(int unit, Status& status) {
  write_header_checksums(unit, status);
  if (!status.failed()) clnwhf(unit, "keep", status);
}

// No caller code is taken, so "zg" needs no check and none is handed on: the main program of this system is
// the only caller, and the value writer takes none either.
void zgwacv(const CoefficientFileRequest& given, const SimulationSetup& setup, Status& status) {
  const Routine routine("ZGWACV", status);
  // The texts of its messages and the name of a temporary UDC file are made as the writer goes: a lack of
  // memory for one of them is its own allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { write_file(given, setup, routine); });
}

}  // namespace yarv
