#include "datafiles/run_files.h"

#include <filesystem>
#include <new>
#include <string>

#include "datafiles/coefficient_files.h"
#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/mslave.h"
#include "frame/common/rdti.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgun1.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kDebugDeleteEquations = 9;

std::string_view yes_or_no(bool yes) { return yes ? "yes" : "no"; }

// The counts are never negative (the set-up takes at least one calculation, subinterval and step, and there
// are no fewer than 0 complementarities): qvaitc writes the digits that qvpitc would, without its refusal of
// a negative value, which cannot arise.
void report_simulation(const RunSummary& summary) {
  report_line("Cumulative solutions = yes");
  report_line("Individual solutions = no");
  report_line(concat("Subtotal solutions = ", yes_or_no(dqinc5::nsubto != 0)));
  report_line(concat("Levels solutions = ", yes_or_no(summary.levels_results)));
  report_line("Levels STLV = yes");
  report_line(concat("Number multistep solutions = ", qvaitc(zgpf1.nmstsl)));
  for (int solution = 1; solution <= zgpf1.nmstsl; ++solution) {
    report_line(concat("Solution steps ", qvaitc(solution), " = ", qvaitc(dqinc5::mstsl(solution))));
  }
  report_line(concat("Number subintervals = ", qvaitc(zgpf1.nsubint)));
  report_line(concat("Solution method = ", dqinc1::method.trimmed()));
  report_line(concat("Automatic accuracy = ", yes_or_no(zgrcw1.automatic_accuracy)));
  report_line(concat("Number complementarities = ", qvaitc(dqcomp::numcp)));
}

// Goes through all files whatever fails on the way; the status keeps the first error.
class FileCloser {
 public:
  FileCloser(const RunSummary& summary, Status& status) : summary_(summary), status_(status) {}

  void close_all() {
    // A failed run first deletes the coefficient files it still has open, the SLC file among them even when it
    // is marked complete and whether or not work files are kept: like the Solution file of a failed run, they
    // do not outlive it, and one whose values stop part way would pass, under its housekeeping headers, for the
    // file of a good run. So the keeping of the SLC file below serves a run without an error.
    step([&] {
      if (status_.failed() && summary_.coefficient_files != nullptr) {
        delete_unfinished_coefficient_files(*summary_.coefficient_files);
      }
    });
    step([&] { close_start_up_files(); });
    step([&] { close_equations_file(); });
    step([&] { close_old_slc_file(); });
    step([&] { close_solution_file(); });
    step([&] {
      close(zglg1.swk_open, zgun1.swkun, work_files_);
      close(zglg1.pwk_open, zgun1.pwkun, work_files_);
      close(zglg1.exs_open, zgun1.exsun, "delete");
    });
    step([&] { close_accuracy_file(); });
    step([&] { close_slc_file(); });
    step([&] {
      if (zglg1.display_open) announce(zgun1.dspun, "Display file is");
      close(zglg1.display_open, zgun1.dspun, "keep");
    });
    step([&] { close_simulation_work_files(); });
    step([&] { close_lu_file(); });
    step([&] { close_memory_work_files(); });
    step([&] { delete_servant_directories(); });
    if (summary_.command_file_used) step([&] { name_command_file(); });
  }

 private:
  // One step of the end of the run. The names, messages and report lines of a step take memory: when there is
  // none, the step ends there as the routine's allocation failure (unless an error came before), and the
  // files of the later steps are handled all the same.
  template <class Step>
  void step(Step work) {
    try {
      work();
    } catch (const std::bad_alloc&) {
      if (!status_.failed()) fail_allocation(Routine("ZGCMF", status_));
    }
  }

  void note(const Status& outcome) {
    if (outcome.failed() && !status_.failed()) status_ = outcome.text();
  }

  void internal_error(std::string_view reason) {
    if (!status_.failed()) Routine("ZGCMF", status_).internal_error(reason);
  }

  using Closer = void (*)(int, std::string_view, Status&);

  void close(bool& open, int unit, std::string_view disposition, Closer closer = clseq) {
    if (std::exchange(open, false)) closer(unit, disposition, status_);
  }

  void announce(int unit, std::string_view text, std::string_view report_label = {}) {
    Status own;
    qviefn(0, unit, text, own);
    if (!report_label.empty()) qvfnrp(report_label, unit, own);
    note(own);
  }

  void close_start_up_files() {
    close(zglg1.axs_open, zgun1.axsun, "keep");
    close(zglg1.axt_open, zgun1.axtun, "keep");
    close(zglg1.cwk_open, zgun1.cwkun, "delete", clfile);
    close(rdti.open, rdti.unit, "delete");
    close(zgbas1::assertfailopen, zgbas1::assertfailunit,
          zgbas1::numheadassertfailwritten > 0 ? "keep" : "delete");
    close(zglg1.dwk_open, zgun1.dwkun, "delete", clfile);
  }

  void close_equations_file() {
    if (!zglg1.equations_open || zgpf1.useeqf) return close(zglg1.equations_open, zgun1.eqsun, "keep");
    if (!zglg1.equations_complete) {
      internal_error("E-EQS should be kept");
      close(zglg1.equations_open, zgun1.eqsun, "delete");
      return terminal_line("(Incomplete new Equations file has been deleted.)");
    }
    const bool keep = !zgdebg::debg(kDebugDeleteEquations);
    announce(zgun1.eqsun, keep ? "New Equations file is" : "Deleted new Equations file");
    const std::string name = file_name_of(zgun1.eqsun);
    close(zglg1.equations_open, zgun1.eqsun, keep ? "keep" : "delete");
    // A complete Equations file serves later runs whatever ends this one, so it takes its name now: the way
    // out after a failure would otherwise drop it, as it drops the results that are not finished.
    if (keep) {
      Status own;
      commit_result_file(name, own);
      note(own);
    }
  }

  void close_old_slc_file() {
    if (zgpf1.useeqf) return close(zglg1.bcv_open, zgun1.bcvun, "keep");
    if (std::exchange(zglg1.bcv_open, false)) internal_error("E-BCVOP should not be true if USOEBC is false");
  }

  void close_solution_file() {
    if (!zglg1.solution_open || !(dqinc1::pgdsim || summary_.updates_possible)) return;
    // The results of a failed run may be only partly written: a file that looks complete must not remain,
    // unless the run failed only after all its results were written, for what they may hold.
    const bool kept = results_kept_despite_failure() && zglg1.solution_complete;
    if (zgpf1.stop_after_closure || (status_.failed() && !kept)) {
      return close(zglg1.solution_open, zgun1.slnun, "delete");
    }
    zglg1.solution_open = false;
    if (!zglg1.solution_complete) return internal_error("E-SLN should be kept");
    announce(zgun1.slnun, "Solution file is", "Solution file");
    report_simulation(summary_);
    Status own;
    (qvbas1::programslfilewritetype == "ha" ? clnwhf : clseq)(zgun1.slnun, "keep", own);
    note(own);
  }

  void close_accuracy_file() {
    if (!zglg1.xac_open) return;
    if (zglg1.xac_complete) {
      announce(zgun1.slxun, "Extrapolation accuracy file is", "XAC file");
    } else if (!zgpf1.stop_after_closure) {
      internal_error("E-SLX should be kept");
    }
    close(zglg1.xac_open, zgun1.slxun, zglg1.xac_complete ? "keep" : "delete");
  }

  void close_slc_file() {
    const bool keep = zgslc1.open && zgslc1.complete && !zgslc2.unwanted;
    if (keep) {
      announce(zgslc1.unit, "SLC file is", "SLC file");
      // Last on the file, so that a later run can tell a damaged copy from a sound one.
      Status own;
      write_header_checksums(zgslc1.unit, own);
      note(own);
    }
    close(zgslc1.open, zgslc1.unit, keep ? "keep" : work_files_);
  }

  void close_simulation_work_files() {
    close(zglg1.iwk_open, zgun1.iwkun, work_files_);
    close(zglg1.ewk_open, zgun1.ewkun, "delete");
    close(zglg1.uwk_open, zgun1.uwun, work_files_);
    close(e2wk.open, e2wk.unit, "delete");
    // A servant's SBT file is the copy of its master's that the servant only reads: the checks of the
    // job's files, the servant's own at its end and its master's after it, find it as the master wrote
    // it. The master deletes it with the servant's directory.
    close(zglg1.sbt_open, zgun1.sbtun, mslave::isslave ? "keep" : work_files_);
    close(zglg1.pns_open, zgun1.pnsun, "delete");
    close(zglg1.ens_open, zgun1.ensun, work_files_);
    close(zglg1.uselu, zgun1.envun, "keep");
  }

  void close_lu_file() {
    if (!zglg1.savelu) return;
    if (!status_.failed()) {
      zglg1.savelu = false;
      return internal_error("E-SAVELU should be false");
    }
    close(zglg1.savelu, zgun1.saveun, "delete");
    terminal_line("(Incomplete new LU file has been deleted.)");
  }

  void close_memory_work_files() {
    using namespace zgmemwf;
    if (usefgawk) close(fgawkop, fgawkun, work_files_);
    if (usemvwk) close(mvwkop, mvwkun, work_files_);
    if (usesol1wk) close(sol1wkop, sol1wkun, work_files_);
    if (usemstsolwk) close(mstsolwkop, mstsolwkun, work_files_);
    if (iscndwkfil && work_files_ == "delete") {
      if (status_.failed()) {
        // A failed or stopped run leaves no work file either; the first error stays the one reported.
        Status own;
        qvd1fl(cndwkfil, true, own);
      } else {
        delete_condensation_work_file();
      }
    }
    if (usesimwk) close(simwkop, simwkun, work_files_);
  }

  void delete_condensation_work_file() {
    const int unit = new_unit("CNDWKU", status_);
    if (status_.failed()) return;
    if (opflpn(unit, zgmemwf::cndwkfil, "old", "unformatted", status_)) {
      close_and_free(unit, "delete", status_);
    } else {
      free_unit(unit, status_);
    }
  }

  void delete_servant_directories() {
    if (!mslave::ismaster || status_.failed() || work_files_ == "keep") return;
    for (int servant = 1; servant <= 3; ++servant) {
      const std::string& directory = mslave::slaveworkdir[servant];
      // A blank name is no servant's directory: its lock would be looked for at the root ("/master.lock").
      if (!mslave::dokmstslbyslave[servant] || is_blank(directory)) continue;
      // Removed here directly rather than through mslave::masterdeleteslaveworkfiles, whose module lies above
      // this one: its one further test, that this run made the directory, always holds on a run that has not
      // failed, since a directory that could not be made stops the run at its start.
      delete_servant_directory(directory);
    }
  }

  void name_command_file() {
    if (!status_.failed() && named_in_full()) return;
    terminal_line("");
    terminal_line("Inputs have been taken from the Command file");
    terminal_line(qvbas1::cmdfil);
  }

  // The Command file named with the current directory, as a message; false when forming the name or writing
  // the message fails, for want of memory too.
  static bool named_in_full() {
    Status own;
    try {
      const std::string name = qvbas1::currentdirectoryknown
                                   ? qvflpn(qvbas1::currentdirectory, qvbas1::cmdfil, own)
                                   : qvbas1::cmdfil;
      if (!own.failed()) qvto1(R"(\n (Inputs have been taken from the Command file\b '%t'))", name, 0, own);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return !own.failed();
  }

  const RunSummary& summary_;
  Status& status_;
  std::string_view work_files_ = zgdebg::debg(zgdebg::keep_work_files) ? "keep" : "delete";
};

}  // namespace

void zgcmf(const RunSummary& summary, Status& status) { FileCloser(summary, status).close_all(); }

}  // namespace yarv
