// The work files of the simulation, the AAL file, and memory sharing.
#include <filesystem>
#include <span>
#include <system_error>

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

constexpr int kNamesTried = 5;

// How a work file that cannot be created fails: for those that the set-up always expects to create, the reason
// lies in their folder (gone, or not to be written in), which the failure names.
enum class Failure { user, program };

// Creates a work file of this run afresh, never over a file that exists: an input of the run under the name
// is refused as any output would be, and a name that another file holds gives way to one of the run's own
// (the name used is left in `name`). open(name) opens exclusively.
template <class Open>
bool create_work_file(Setup& setup, std::string& name, std::string_view suffix, std::string_view failure,
                      Open open, Failure kind = Failure::user) {
  if (const std::string_view role = role_as_input(name); !role.empty()) {
    setup.refuse("E-Output file would replace an input file",
                 R"(\n \%\% Will not create the file \b'%t'\n   since it is %t.)", name, role);
    return false;
  }
  const std::string first_name = name;
  for (int tried = 1; tried <= kNamesTried; ++tried) {
    std::error_code unused;
    const bool taken = std::filesystem::exists(std::filesystem::symlink_status(name, unused));
    if (!taken) {
      const WorkFileOpenings work;
      if (open(name)) return true;
    }
    if (!setup.ok()) return false;
    name = qvtmn2(suffix, name);
  }
  if (kind == Failure::program) {
    setup.fail_through(refuse_lost_run_file, first_name, true, failure);
  } else {
    setup.fail(failure);
  }
  return false;
}

bool create_work_file(Setup& setup, int unit, std::string& name, std::string_view suffix, std::string_view type,
                      std::string_view failure, Failure kind = Failure::user) {
  return create_work_file(
      setup, name, suffix, failure,
      [&](const std::string& candidate) { return setup.call(opflpn, unit, candidate, "tmp", type); }, kind);
}

// A work file that a master creates and a servant takes over under the name that its master gave it.
struct SharedWorkFile {
  int unit;
  std::string suffix;
  const std::string& servant_name;
  std::string_view type;
  std::string_view failure;
};

bool open_shared(const SharedWorkFile& file, std::string& name, Setup& setup) {
  if (mslave::isslave) {
    name = file.servant_name;
    return setup.open(file.unit, name, "wro", file.type, file.failure);
  }
  name = setup.stem + file.suffix;
  return create_work_file(setup, file.unit, name, file.suffix, file.type, file.failure);
}

void open_data_work_file(Setup& setup) {
  std::string& name = setup.result.names.dwk;
  const std::string suffix = setup.suffix("dwk");
  name = setup.stem + suffix;
  const QuietOpenings quiet;
  zglg1.dwk_open = create_work_file(setup, name, suffix, "E-Unable to open DWK file", [&](const std::string& candidate) {
    return setup.call(opdpfn, zgun1.dwkun, candidate, "tmp", "unformatted",
                      DirectRecordLayout{.reals = machine::mmrdr});
  });
}

void open_equation_work_files(Setup& setup) {
  std::string& ewk_name = setup.result.names.ewk;
  if (setup.request.ewk_file_wanted ||
      (zgrcw1.automatic_accuracy && !zgdebg::debg(debug_no_ewk_for_automatic_accuracy))) {
    // A run that neither simulates nor writes a new Equations file has no EWK name from either, and no file is
    // made under a blank name: it is named from the stem, as the other work files are.
    if (ewk_name.empty()) ewk_name = setup.stem + setup.suffix("ewk");
    zglg1.ewk_open = create_work_file(setup, zgun1.ewkun, ewk_name, setup.suffix("ewk"), "unformatted",
                                      "E-EWK file not opened", Failure::program);
  }
  if (e2wk.used) {
    const CommandFileRoot command_file = zgcmrt();
    std::string name = command_file.found ? concat(command_file.root, ".e2k") : qvtmpn(".e2k");
    e2wk.open = create_work_file(setup, e2wk.unit, name, ".e2k", "unformatted", "E-E2K file not opened",
                                 Failure::program);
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

void open_memory_work_file(const MemoryWorkFile& file, Setup& setup) {
  if (!file.used || !setup.ok()) return;
  file.unit = setup.call(new_unit, file.unit_description);
  file.name = concat(setup.stem, file.suffix);
  // Two descriptions disagree here: that of the opening of the work files gives these statuses without a full
  // stop ("E-Unable to open MSTSOL work file"), that of the swapping of large arrays, which uses the files,
  // with one. We follow the opening, which sets them: its other work-file statuses ("E-Unable to open PNS
  // work file") have no full stop either, so one kind of failure reads alike for every work file.
  file.open = create_work_file(setup, file.unit, file.name, file.suffix, "unformatted",
                               concat("E-Unable to open ", file.title, " work file"));
}

// Every use flag is set and every open flag cleared before the first file is opened; the name of the CND work
// file, which is not opened here, is set after the MSTSOL work file.
void open_memory_work_files(Setup& setup) {
  using namespace zgmemwf;
  const bool sharing = nzshm && setup.request.simulating;
  const bool summaries = sharing && may_have_several_subintervals();
  // Two descriptions of when the FGA and MV work files are needed disagree: one says where a subinterval has
  // several multi-step calculations, the other where the run has several subintervals or automatic accuracy. We
  // follow the second: the arrays that these files hold are filled and compared only across subintervals, and
  // the same condition gives those arrays their full length (size_simulation in the driver).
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
  }
  for (const MemoryWorkFile& file : std::span(files).first(4)) open_memory_work_file(file, setup);
  if (!setup.ok()) return;
  cndwkfil = setup.request.simulating ? setup.stem + ".cdk" : "";
  // The multi-step simulation makes it later, closes it and opens it again: noted from now until the run
  // deletes it, so that a run ended by a stop signal leaves no such file behind.
  if (!cndwkfil.empty()) note_work_file(cndwkfil, false);
  open_memory_work_file(files[4], setup);
}

}  // namespace

void open_step_work_files(Setup& setup) {
  if (!setup.ok()) return;
  RunFileNames& names = setup.result.names;
  names.swk = setup.stem + setup.suffix("swk");
  // Neither opening is echoed; a failure, which ends the run, leaves the echo off.
  qvsefo(false);
  if (mslave::isslave) {
    zglg1.swk_open = setup.open(zgun1.swkun, names.swk, "old", "unformatted", "E-Unable to open SWK file");
  } else {
    zglg1.swk_open = create_work_file(setup, zgun1.swkun, names.swk, setup.suffix("swk"), "unformatted",
                                      "E-Unable to open SWK file");
  }
  qvsefo(false);
  zglg1.pwk_open = open_shared({zgun1.pwkun, setup.suffix("pwk"), mslave::thisslavepwkfile, "unformatted",
                                "E-Unable to open PWK file"},
                               names.pwk, setup);
  if (setup.ok()) qvsefo(true);
  // The LU's work file, made and removed each time the store grows, is named after the run, as its other
  // work files are, so that two runs in one folder never meet on it; a servant has its own in its directory.
  // It is listed on the run's lock file now, so that it goes if the run is killed while it is there.
  if (!mslave::isslave && setup.ok()) {
    qvbas1::zgmnzworkfile = setup.stem + ".w5k";
    note_run_file(qvbas1::zgmnzworkfile, RunFileKind::work);
  }
}

void open_calculation_work_files(Setup& setup) {
  if (!setup.ok()) return;
  if (setup.result.method == "gragg" || setup.result.method == "midpt") open_data_work_file(setup);
  if (setup.request.simulating && (may_have_several_subintervals() || newtrptlog.after_simulation)) {
    zglg1.iwk_open = open_shared(
        {zgun1.iwkun, setup.suffix("iwk"), mslave::thisslaveiwkfile, "header", "E-Unable to open IWK file"},
        setup.result.names.iwk, setup);
  }
  if (setup.result.equations_needed) open_equation_work_files(setup);
}

// Two descriptions of zglg1 number the open flags of these files differently: one gives SBT, PNS and ENS
// words 26, 27 and 28, the others, which read the flags, word 26 to the EXS work file of the extra statements and
// words 27, 28 and 29 to SBT, PNS and ENS, the same words as their units in zgun1. We follow the readers: the
// flags are named fields of the block, so each is set where the simulation looks for it.
void open_subtotal_work_files(Setup& setup) {
  if (setup.request.nsubto == 0 || !setup.ok()) return;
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
  if (!setup.ok()) return;
  reset_values(zgaal1, zgaal2);
  if (!zgrcw1.automatic_accuracy || !setup.request.simulating) return;
  zgaal1.name = setup.stem + ".aal";
  const int unit = setup.call(new_unit, "AA1UN");
  // Set once the file is made, not before: it tells the accuracy check that there is a file to reopen.
  zgaal2.exists = setup.open(unit, zgaal1.name, "new", "formatted", "E-Could not open AAL file");
  setup.call(close_and_free, unit, "keep");
}

void settle_memory_sharing(Setup& setup) {
  if (!setup.ok()) return;
  check_memory_sharing(setup);
  if (!setup.ok()) return;
  zgmemwf::udcshm = zgmemwf::vcshm = zgmemwf::nzshm;
  open_memory_work_files(setup);
}

void open_step_subtotals_file(Setup& setup) {
  if (!setup.request.step_subtotals_wanted || !setup.request.simulating || !setup.ok()) return;
  OptionalFile& file = setup.result.step_subtotals;
  file.unit = setup.call(new_unit, "CSTSUN");
  file.name = setup.stem + ".css";
  file.produced = create_work_file(setup, file.unit, file.name, ".css", "unformatted",
                                   "E-Unable to open Current Step Subtotals work file");
}

}  // namespace yarv::setup_phases
