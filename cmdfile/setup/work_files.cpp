// The work files of the simulation, the AAL file, and memory sharing.
#include "cmdfile/setup/setup_phases.h"
#include "cmdfile/statement_access.h"
#include "frame/common/e2wk.h"
#include "frame/common/mslave.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/zgaal1.h"
#include "frame/common/zgaal2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"

namespace yarv::setup_phases {

namespace {

constexpr int debug_no_ewk_for_automatic_accuracy = 74;

bool may_have_several_subintervals() { return zgpf1.nsubint > 1 || zgrcw1.automatic_accuracy; }

// A work file that a master creates and a servant takes over under the name that its master gave it.
struct SharedWorkFile {
  int unit;
  std::string suffix;
  const std::string& servant_name;
  std::string_view type;
  std::string_view failure;
};

bool open_shared(const SharedWorkFile& file, std::string& name, Setup& setup) {
  name = mslave::isslave ? file.servant_name : setup.stem + file.suffix;
  return setup.open(file.unit, name, mslave::isslave ? "wro" : "new", file.type, file.failure);
}

void open_data_work_file(Setup& setup) {
  std::string& name = setup.result.names.dwk;
  name = setup.stem + setup.suffix("dwk");
  zglg1.dwk_open = setup.call(opdpfn, zgun1.dwkun, name, "new", "unformatted",
                              DirectRecordLayout{.reals = machine::mmrdr});
  if (!zglg1.dwk_open) setup.fail("E-Unable to open DWK file");
}

void open_equation_work_files(Setup& setup) {
  std::string& ewk_name = setup.result.names.ewk;
  if (setup.request.ewk_file_wanted ||
      (zgrcw1.automatic_accuracy && !zgdebg::debg(debug_no_ewk_for_automatic_accuracy))) {
    if (ewk_name.empty()) ewk_name = setup.stem + setup.suffix("ewk");
    zglg1.ewk_open = setup.call(opflpn, zgun1.ewkun, ewk_name, "new", "unformatted");
    if (!zglg1.ewk_open) setup.internal_error("E-EWK file not opened");
  }
  if (e2wk.used) {
    const CommandFileRoot command_file = zgcmrt();
    const std::string name = command_file.found ? command_file.root + ".e2k" : qvtmpn(".e2k");
    e2wk.open = setup.call(opflpn, e2wk.unit, name, command_file.found ? "new" : "tmp", "unformatted");
    if (!e2wk.open) setup.internal_error("E-E2K file not opened");
  }
}

void check_memory_sharing(Setup& setup) {
  const bool simulating = setup.request.simulating;
  const bool saving_equations = setup.result.new_equations_file;
  if (zgmemwf::nzshm && simulating && saving_equations) {
    setup.refuse(
        "E-Sharing memory. Do sim or save Eq file (not both)",
        R"(\n \%\% When sharing memory, cannot save an %t\n  and do a simulation on the same run. \n %t.)",
        "Equations file", "Please choose one or the other");
  }
  if (!zgmemwf::nzshm && !zgmemwf::csshm) return;
  if (!simulating && !saving_equations) {
    setup.say(R"(\n [Memory sharing not relevant since not doing %t.])",
              "simulation or saving Equations file");
    zgmemwf::nzshm = zgmemwf::csshm = false;
  } else if (setup.result.existing_slc_file) {
    setup.refuse("E-Sharing memory not compatible with old EQ,BCV files",
                 R"(\n \%\% Cannot share memory when use %t.)", "existing Eq and BCV files");
  }
}

struct MemoryWorkFile {
  std::string_view title, unit_description, suffix;
  bool needed;
  bool& used;
  int& unit;
  bool& open;
  std::string& name;
};

void open_memory_work_files(Setup& setup) {
  using namespace zgmemwf;
  const bool sharing = nzshm && setup.request.simulating;
  const bool summaries = sharing && may_have_several_subintervals();
  const MemoryWorkFile files[] = {
      {"FGA", "FGAWUN", ".fak", summaries, usefgawk, fgawkun, fgawkop, fgawkfil},
      {"MV", "MVWKUN", ".mvk", summaries, usemvwk, mvwkun, mvwkop, mvwkfil},
      {"SOL1", "SL1WKU", ".s1k", sharing, usesol1wk, sol1wkun, sol1wkop, sol1wkfil},
      {"MSTSOL", "MSTSLK", ".msk", sharing, usemstsolwk, mstsolwkun, mstsolwkop, mstsolwkfil},
      {"Simulation", "SIMWK", ".smk", sharing, usesimwk, simwkun, simwkop, simwkfil},
  };
  for (const MemoryWorkFile& file : files) {
    file.used = file.needed;
    file.open = false;
    if (!file.used) continue;
    file.unit = setup.call(new_unit, file.unit_description);
    file.name = concat(setup.stem, file.suffix);
    file.open = setup.open(file.unit, file.name, "new", "unformatted",
                           concat("E-Unable to open ", file.title, " work file"));
  }
}

}  // namespace

void open_step_work_files(Setup& setup) {
  RunFileNames& names = setup.result.names;
  names.ewk = setup.stem + setup.suffix("ewk");
  names.uwk = setup.stem + setup.suffix("uwk");
  names.swk = setup.stem + setup.suffix("swk");
  const QuietOpenings quiet;
  zglg1.swk_open = setup.open(zgun1.swkun, names.swk, mslave::isslave ? "old" : "new", "unformatted",
                              "E-Unable to open SWK file");
  zglg1.pwk_open = open_shared({zgun1.pwkun, setup.suffix("pwk"), mslave::thisslavepwkfile, "unformatted",
                                "E-Unable to open PWK file"},
                               names.pwk, setup);
}

void open_calculation_work_files(Setup& setup) {
  if (setup.result.method == "gragg" || setup.result.method == "midpt") open_data_work_file(setup);
  if (setup.request.simulating && (may_have_several_subintervals() || newtrptlog.after_simulation)) {
    zglg1.iwk_open = open_shared(
        {zgun1.iwkun, setup.suffix("iwk"), mslave::thisslaveiwkfile, "header", "E-Unable to open IWK file"},
        setup.result.names.iwk, setup);
  }
  if (setup.result.equations_needed) open_equation_work_files(setup);
}

void open_subtotal_work_files(Setup& setup) {
  if (setup.request.nsubto == 0) return;
  RunFileNames& names = setup.result.names;
  if (may_have_several_subintervals()) {
    zglg1.pns_open = open_shared(
        {zgun1.pnsun, ".pn0", mslave::thisslavepnsfile, "unformatted", "E-Unable to open PNS work file"},
        names.pns, setup);
  }
  zglg1.ens_open = open_shared(
      {zgun1.ensun, ".en0", mslave::thisslaveensfile, "unformatted", "E-Unable to open ENS work file"},
      names.ens, setup);
  if (mslave::isslave) {
    zglg1.sbt_open =
        setup.open(zgun1.sbtun, mslave::thisslavesbtfile, "old", "unformatted", "E-Unable to open SBT file");
  }
}

// It starts empty; the accuracy check reopens it to add a line for each subinterval.
void create_aal_file(Setup& setup) {
  reset_values(zgaal1, zgaal2);
  if (!zgrcw1.automatic_accuracy) return;
  zgaal1.name = setup.stem + ".aal";
  const int unit = setup.call(new_unit, "AA1UN");
  zgaal2.exists = setup.open(unit, zgaal1.name, "new", "formatted", "E-Could not open AAL file");
  setup.call(close_and_free, unit, "keep");
}

void settle_memory_sharing(Setup& setup) {
  check_memory_sharing(setup);
  zgmemwf::udcshm = zgmemwf::vcshm = zgmemwf::nzshm;
  zgmemwf::cndwkfil = setup.request.simulating ? setup.stem + ".cdk" : "";
  open_memory_work_files(setup);
}

void open_step_subtotals_file(Setup& setup) {
  if (!setup.request.step_subtotals_wanted || !setup.request.simulating) return;
  OptionalFile& file = setup.result.step_subtotals;
  file.unit = setup.call(new_unit, "CSTSUN");
  file.name = setup.stem + ".css";
  file.produced = setup.open(file.unit, file.name, "new", "unformatted",
                             "E-Unable to open Current Step Subtotals work file");
}

}  // namespace yarv::setup_phases
