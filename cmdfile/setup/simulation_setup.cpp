#include <utility>

#include "cmdfile/setup/setup_phases.h"
#include "frame/common/cplog7.h"
#include "frame/common/e2wk.h"
#include "frame/common/niouf.h"
#include "frame/common/rdti.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"

namespace yarv {

namespace setup_phases {

namespace {

// Words 2 and 4 of zgun1 hold no unit: no file of the run is kept on them and nothing reads them, so the
// block does not have them and there is nothing to set to -1.
void take_run_units(Setup& setup) {
  const std::pair<std::string_view, int&> units[] = {
      {"EQSUN", zgun1.eqsun},   {"DSPUN", zgun1.dspun},   {"BCVUN", zgun1.bcvun},   {"CWKUN", zgun1.cwkun},
      {"SWKUN", zgun1.swkun},   {"PWKUN", zgun1.pwkun},   {"SLNUN", zgun1.slnun},   {"DWKUN", zgun1.dwkun},
      {"IWKUN", zgun1.iwkun},   {"SLXUN", zgun1.slxun},   {"EWKUN", zgun1.ewkun},   {"UWUN", zgun1.uwun},
      {"ENVUN", zgun1.envun},   {"SHUN", zgun1.shun},     {"UXUN1", zgun1.uxun[0]}, {"UXUN2", zgun1.uxun[1]},
      {"UXUN3", zgun1.uxun[2]}, {"UXUN4", zgun1.uxun[3]}, {"RDTUN", rdti.unit},     {"E2KUN", e2wk.unit},
      {"PNSUN", zgun1.pnsun},   {"ENSUN", zgun1.ensun},   {"SBTUN", zgun1.sbtun},
  };
  for (const auto& [description, unit] : units) unit = setup.call(new_unit, description);
}

// The default suffixes and the root of the Command file are asked for where a file is named from them, and
// the record length of the DWK file (machine::mmrdr) where that file is opened: asking cannot fail and
// nothing in the set-up changes the answers, so when it is done cannot be seen. The recovery mode is not
// asked for: only the check of the step numbers would use it, and a run that reads them has a Command file,
// so it is never in that mode.
void start(Setup& setup) {
  niouf.count = 0;
  zgpf1.mmrli = machine::mmrli;
  zgpf1.mmrlr = machine::mmrlr;
  zgpf1.mmrlch = machine::mmrlch;
  take_run_units(setup);
}

void require_command_file(Setup& setup) {
  if (!setup.ok() || !setup.request.equations_needed || qvcmdf()) return;
  // The lines of the refusal are texts of their own: a lack of memory for one is this routine's allocation
  // failure, as it is in the phases that follow.
  setup.with_work_arrays([&] {
    setup.refuse("E-Must use Command file", R"( \%\% You must use a Command file when there\n%t)",
                 "     are Equations in the ZUV file.");
  });
}

void set_defaults(Setup& setup) {
  if (!setup.ok()) return;
  setup.result.equations_needed = setup.request.equations_needed;
  zgpf1.nmstsl = 1;
  // Word 20 of zglg1 (a complete Equations file) starts cleared. It is set, with zgpf1.useeqf, when an existing
  // Equations file is opened (equations_file.cpp). The existing-SLC flag is set just after, and a run whose SLC
  // file cannot be opened goes no further, so in every run that goes on the word already equals that flag and
  // is not set from it again once the work files are open.
  zgpf1.useeqf = zglg1.equations_complete = zglg1.bcv_open = false;
  zgrcw1.automatic_accuracy = false;
  zgrcw2 = {};
}

// Without an accurate run the approximate one, which is a single Euler calculation, gives the results.
void check_run_without_accurate_run(Setup& setup) {
  if (!cplog7.no_accurate_run || !setup.request.simulating) return;
  if (zgpf1.nsubint == 1 && zgpf1.nmstsl == 1 && !zgrcw1.automatic_accuracy && setup.result.method == "euler")
    return;
  setup.say(R"(\n "complementarity do_acc_run = no ;" is only allowed\n%t)"
            R"(\n  subinterval without automatic accuracy. Since this\n%t)",
            "  if are doing single multi-step Euler solve over one",
            "  not the case here, will not continue.");
  if (setup.ok()) qvmanref::manreftt("qvd3.16.5.6", "[See section 16.5.6 of QVD-3.]", setup.status);
  setup.fail("E-Problem setting up not to do accurate run");
}

void read_settings(Setup& setup) {
  if (!setup.ok()) return;
  // The values taken, the lines that confirm them and the lists of step numbers are texts and lists of their
  // own: a lack of memory for one is this routine's allocation failure, and nothing after it is read.
  setup.with_work_arrays([&] {
    if (setup.request.simulating && qvcmdf()) {
      read_accuracy(setup);
      read_range_test_of_updated_values(setup);
      read_method_and_steps(setup);
    }
    read_range_test_of_initial_values(setup);
    refuse_bcv_file(setup);
  });
}

void open_each_file(Setup& setup) {
  // A run that needs equations has a Command file (require_command_file refuses one without), so the
  // statements of the Equations file are always there to be read.
  if (setup.request.equations_needed) open_equations_file(setup);
  // In every run, not only in a simulating one: the Solution and SLC files are opened only when simulating,
  // but the CVL file, with the texts that identify the run, is a file of the runs that do not simulate, and a
  // servant takes its master's SLC file whether it simulates or not. Kept to simulations, this step would
  // leave "CVL file =" without effect in the only runs that accept it.
  open_solution_and_coefficient_files(setup);
  if (setup.request.simulating) {
    open_accuracy_file(setup);
    open_step_work_files(setup);
  }
  open_display_file(setup);
  // The openings from the RDT file to the E2K file are not echoed; a failure, which ends the run, leaves the
  // echo off.
  qvsefo(false);
  open_rdt_and_assertion_files(setup);
  open_calculation_work_files(setup);
  if (setup.ok()) qvsefo(true);
  // Word 20 of zglg1 already equals the existing-SLC flag (set_defaults says why).
  if (setup.ok() && !setup.result.extrapolating && setup.result.method != "path") zgpf1.nsubint = 1;
  if (setup.result.existing_slc_file && setup.request.svi_file_wanted) {
    setup.refuse("E-WRSVI,USOEBC incompatible", R"(\n \%\% Writing SVI file is not allowed when %s.)",
                 "using existing Equations/BCV files");
  }
  open_subtotal_work_files(setup);
  create_aal_file(setup);
  check_run_without_accurate_run(setup);
  settle_memory_sharing(setup);
  open_step_subtotals_file(setup);
}

void open_files(Setup& setup) {
  // The names of the files, the lines that report them and the lists of the run's files are texts and lists
  // of their own: a lack of memory for one is this routine's allocation failure, and nothing after it is
  // opened.
  setup.with_work_arrays([&] { open_each_file(setup); });
}

}  // namespace

bool Setup::open(int unit, std::string_view name, std::string_view status_word, std::string_view type,
                 std::string_view failure) {
  const bool opened = call(opflpn, unit, name, status_word, type);
  if (!opened) fail(failure);
  return opened;
}

std::string Setup::open_with_suffix(int unit, std::string_view name, std::string_view suffix,
                                    std::string_view status_word, std::string_view failure) {
  const std::string bare_name = qvomsf(name, suffix);
  // The name comes from the user's statement, so a name that with its suffix does not fit the full name is the
  // user's error, said as such, and not the program error that the opener would report for it.
  if (bare_name.size() + suffix.size() > max_file_name_length) {
    refuse(failure, R"(\n \%\% A file name may have at most %i characters. This one is longer:\n  %t%t)",
           max_file_name_length, bare_name, suffix);
  }
  const OpenResult file = call(opflps, unit, status_word, "unformatted", bare_name, suffix);
  if (!file.opened) fail(failure);
  return file.name;
}

void Setup::refuse_unnamed_file(std::string_view kind, std::string_view advice) {
  say(R"(\n \%\% %t file name has not been specified.\n (Put a statement of the form)"
      R"(\n  "%t file = <file_name> ;"\n in your Command file.))",
      kind, lower_case(kind));
  refuse(concat("E-", kind, " file name not specified"),
         R"((Alternatively, change Command file name suffix to ".CMF".\n Then %t file will be given %t.))",
         kind, advice);
}

}  // namespace setup_phases

SimulationSetup zgondf(const SetupRequest& request, Status& status) {
  using namespace setup_phases;
  Setup setup(request, status);
  start(setup);
  require_command_file(setup);
  set_defaults(setup);
  read_settings(setup);
  open_files(setup);
  // Moved rather than copied: a copy of its names and step numbers would need memory after the set-up is
  // done.
  return std::move(setup.result);
}

}  // namespace yarv
