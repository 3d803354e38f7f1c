// The Solution file, the coefficient files (SLC, UDC, AVC, CVL), and the texts that identify the run on them.
#include <array>
#include <vector>

#include "cmdfile/setup/setup_phases.h"
#include "cmdfile/statement_access.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgun1.h"

namespace yarv::setup_phases {

namespace {

constexpr int file_name_width = 256;  // in the headers that hold file names

void write_run_circumstances(Setup& setup) {
  constexpr int piece_length = 128;
  const auto write = [&](std::string_view header, std::string_view text, std::string_view long_name) {
    setup.call(putcsha, text, zgun1.slnun, header, long_name, piece_length);
  };
  // Each text is passed as it is, not blank-padded to 2048 characters: the writer drops trailing blanks, so
  // padding would change nothing, and no text can reach that width to be cut by it. Start-up holds the
  // program's path and the folder only when they fit a file name (512 characters) and refuses a command line
  // of more than 1024 ("E-Command line too long", frame/command_line.cpp), so every text fits the writer's
  // ten pieces of 128 and its refusal of a longer one is never met here.
  const QuietHeaders quiet(setup.status);
  write("PGNM", qvbas1::programfullpathnameknown ? qvbas1::programfullpathname : "<not known>",
        "Full path name of program which wrote this file");
  write("WDIR", qvbas1::currentdirectoryknown ? qvbas1::currentdirectory : "<not known>",
        "Working directory when this file was written");
  write("CMDL", qvbas1::qvcommandline, "Command line when this file was written");
}

std::string solution_file_name(Setup& setup) {
  if (mslave::isslave) return mslave::thisslaveoutputfile;
  if (const std::optional<std::string> name = file_name_value("solution file =", setup.status)) return *name;
  const CommandFileRoot command_file = zgcmrt();
  if (!command_file.found) setup.refuse_unnamed_file("Solution", "same name as Command file");
  return std::string(command_file.root);
}

void open_solution_file(std::string_view time_stamp, Setup& setup) {
  const std::string suffix = setup.suffix("sln");
  std::string& name = setup.result.names.solution;
  // "res": created as "new" is, but it takes its name only at the good end of the run, so a failed run
  // leaves the Solution file of an earlier run in place (frame/result_files.h).
  name = setup.open_with_suffix(zgun1.slnun, solution_file_name(setup), suffix, "res",
                                "E-Unable to open Solution file");
  if (!setup.ok()) return;
  // Marked open before its name is reported, so that a failure of the report still finds the file to close.
  zglg1.solution_open = true;
  setup.stem = name.substr(0, name.size() - suffix.size());
  setup.call(qviefn, 0, zgun1.slnun, "Solution file is");
  write_identity_headers(zgun1.slnun, {"sl4", "Solution", qvbas1::programslfilewritetype, time_stamp}, setup);
  write_run_circumstances(setup);
}

void open_masters_slc_file(Setup& setup) {
  OptionalFile& slc = setup.result.slc;
  slc.name = mslave::thisslaveslcinfofile;
  zgslc1.unit = slc.unit = setup.call(new_unit, "SLCUN");
  // The master wrote this file for the servant before starting it: a file that cannot be opened was removed
  // while the runs went on, which is reported as the loss of a file of the run, not as a program error.
  if (!setup.call(opflpn, slc.unit, slc.name, "old", "header")) {
    setup.fail_through(refuse_lost_run_file, slc.name, false, "E-Could not open existing SlaveSLCFile");
  }
}

void choose_coefficient_files(Setup& setup) {
  SimulationSetup& result = setup.result;
  if (setup.request.simulating) {
    yes_no_inverted("slc file", zgslc2.unwanted, "Will produce SLC file", "Will not produce SLC file",
                    setup.status);
    if (setup.request.overrides.udc_file) {
      result.udc.produced = true;
      setup.say("[Will produce UDC file (command line).]");
    } else {
      yes_no("udc file", result.udc.produced, "Will produce UDC file", "Will not produce UDC file",
             setup.status);
    }
    yes_no("avc file", result.avc.produced, "Will produce AVC file", "Will not produce AVC file",
           setup.status);
    // The AVC file takes its values from the SLC and the UDC files at the end of the run: without either, the
    // run would fail only after the whole simulation.
    if (result.avc.produced && (!result.udc.produced || zgslc2.unwanted)) {
      setup.refuse("E-AVC/SLC/UDC problem", R"(\n \%\% Can only write AVC file if producing both %t.\n)",
                   "SLC and UDC files");
    }
  }

  const std::optional<std::string> cvl_name = word_value("CVL file =", setup.status);
  if (cvl_name && setup.request.simulating) {
    setup.say(R"(\n Ignoring request to write CVL file since %t.\n)", "are doing simulation");
  } else if (cvl_name) {
    result.cvl = {true, 0, icceq2(*cvl_name, "yes") ? "<cmf>" : *cvl_name};
  }
}

// A run that writes an Equations file without simulating writes no SLC file; a later run that starts from
// that Equations file takes its base data from the SLC file of the same name. So, unless a CVL file (which
// has the SLC file's layout) is asked for, the coefficient values are written there.
bool leave_base_data(Setup& setup) {
  SimulationSetup& result = setup.result;
  if (setup.request.simulating || !result.new_equations_file || result.cvl.produced || !setup.ok()) return false;
  result.cvl = {true, 0, qvomsf(result.names.equations, setup.suffix("eq")) + ".slc", true};
  return setup.ok();
}

void write_stamp_and_format(const OptionalFile& file, std::string_view time_stamp, std::string_view long_name,
                            Setup& setup) {
  if (!file.produced) return;
  setup.call(wrtmdt, file.unit, "unformatted", time_stamp, "XXTD", long_name);
  // Coefficient files are always written with descriptions: a write type "4b" here would tell a reader to
  // find none and so misread the file.
  write_format_headers(file.unit, "ha", setup);
}

void write_creation_and_history(int unit, Setup& setup) {
  const std::string& program = setup.request.program_identification;
  setup.call(wrcref, unit, program, "header");
  setup.call(zgwhs, unit, "slc", program, setup.result.mstsl, setup.result.method);
}

// The CVL file, or the SLC file of a new Equations file (`base_data`), whose name is then complete.
void open_cvl_file(std::string_view time_stamp, bool base_data, Setup& setup) {
  OptionalFile& cvl = setup.result.cvl;
  zgslc1.unit = cvl.unit = setup.call(new_unit, "CVLUN");
  if (base_data) {
    setup.say(R"(\n (Will write the coefficient values to the SLC file of the Equations file))");
  } else {
    setup.say(R"(\n (Will write CVL file))");
    const CommandFileRoot root = zgcmrt();
    setup.call(qvreps, "cmf", root.found, root.root, cvl.name);
    cvl.name = qvomsf(cvl.name, ".cvl") + ".cvl";
  }
  // "res": created as "new" is, but named only at the good end of the run (frame/result_files.h).
  setup.open(cvl.unit, cvl.name, "res", "header", "E-Unable to open CVL file");
  write_stamp_and_format(cvl, time_stamp, "when CVL file created", setup);
  write_creation_and_history(cvl.unit, setup);
}

// The UDC or the AVC file.
void open_values_file(OptionalFile& file, std::string_view kind, Setup& setup) {
  if (!file.produced) return;
  file.unit = setup.call(new_unit, concat(kind, "UN"));
  file.name = concat(setup.stem, ".", lower_case(kind));
  // "res": created as "new" is, but named only at the good end of the run (frame/result_files.h).
  setup.open(file.unit, file.name, "res", "unformatted", concat("E-Unable to open ", kind, " file"));
  setup.call(wrcref, file.unit, setup.request.program_identification, "header");
}

void open_simulation_coefficient_files(std::string_view time_stamp, Setup& setup) {
  SimulationSetup& result = setup.result;
  zgslc1.unit = result.slc.unit = setup.call(new_unit, "SLCUN");
  result.slc.name = setup.stem + ".slc";
  if (result.existing_slc_file && icceq2(result.names.old_slc, result.slc.name)) {
    setup.refuse("E-Old/new SLC name clash",
                 R"(\n \%\% You are using an old SLC file which has the same name)"
                 R"(\n   as the one you are about to create. Please change \n%t)",
                 "          one of these names.");
  }
  // An SLC file that the user does not want is deleted during the run, so it is a plain new file; a wanted one
  // is a result ("res"): created as "new" is, but named only at the good end of the run (frame/result_files.h).
  zgslc1.open =
      setup.open(zgslc1.unit, result.slc.name, zgslc2.unwanted ? "new" : "res", "unformatted",
                 "E-Unable to open new SLC file");
  write_creation_and_history(zgslc1.unit, setup);
  open_values_file(result.udc, "UDC", setup);
  open_values_file(result.avc, "AVC", setup);
  write_stamp_and_format(result.slc, time_stamp, "when SL4 and SLC files created", setup);
  write_stamp_and_format(result.udc, time_stamp, "when SL4 and UDC files created", setup);
  write_stamp_and_format(result.avc, time_stamp, "when SL4 and AVC files created", setup);
}

// In the routines below the first of the units is that of the main result file, which alone gets whole texts.
void copy_model_texts(const std::vector<int>& units, Setup& setup) {
  const auto in_table_file = [&](std::string_view header) { return setup.call(psfils, zgun1.axtun, header); };
  if (in_table_file("ZBFL")) setup.call(qvtrhd, zgun1.axtun, "ZBFL", units[0]);
  if (setup.request.simulating && in_table_file("STFL")) setup.call(qvtrhd, zgun1.axtun, "STFL", units[0]);

  const TimeStamp compiled = setup.call(rdtmdt, zgun1.axtun, "unformatted", "DTXT");
  if (!compiled.found) setup.internal_error("E-Time/date stamp not found on AXT/DXT file");
  for (const int unit : units) {
    setup.call(wrtmdt, unit, "unformatted", compiled.stamp, "XXTT", "when Zuvel created MIN,AXT/DXT files");
  }

  if (!in_table_file("TSFN")) return;
  std::array<FixedText<file_name_width>, 2> names;
  const std::string long_name = setup.call(getcvc, zgun1.axtun, "TSFN", names, 1, 2, file_name_width);
  for (const int unit : units) setup.call(putcv, unit, "TSFN", names, 1, 2, file_name_width, long_name);
}

void copy_command_file(const std::vector<int>& units, Setup& setup) {
  const int text_unit = setup.call(new_unit, "XCMFUN");
  if (setup.call(opflpn, text_unit, qvbas1::cmdfil, "old", "formatted")) {
    // The CVL file, like every coefficient file, is written with descriptions whatever the write type. The
    // write type of result files is "ha" or "4b" and nothing else (it is set once at start-up), so there is no
    // other write type for which the text would not be copied.
    const std::string action = setup.request.simulating ? "tto" + qvbas1::programslfilewritetype : "ttoha";
    setup.call(qvdt4b, TextTransfer{action, text_unit, units[0], "CMDF"});
    setup.call(clseq, text_unit, "keep");
  }
  setup.call(free_unit, text_unit);
  for (const int unit : units) {
    setup.call(put_string, unit, "CMFN", qvbas1::cmdfil, file_name_width, "Name of the Command file");
  }
}

void copy_texts(Setup& setup) {
  const SimulationSetup& result = setup.result;
  std::vector<int> units;
  if (setup.request.simulating) units.push_back(zgun1.slnun);
  for (const OptionalFile* file : {&result.slc, &result.cvl, &result.udc, &result.avc}) {
    if (file->produced) units.push_back(file->unit);
  }
  if (units.empty()) return;
  // Two descriptions of the Solution file disagree on these texts (ZBFL, STFL, XXTT, TSFN, CMDF and CMFN): its
  // layout leaves them out, the set-up that opens it copies them there after its identity headers. The set-up's
  // is followed: they tell which model and which Command file the results come from.
  const QuietHeaders quiet(setup.status);
  copy_model_texts(units, setup);
  if (qvcmdf()) copy_command_file(units, setup);
}

}  // namespace

void open_solution_and_coefficient_files(Setup& setup) {
  // The same stamp on each file lets a reader tell that they belong together.
  const std::string time_stamp = qvtdc();
  if (setup.request.simulating) open_solution_file(time_stamp, setup);
  setup.result.slc.produced = setup.request.simulating;
  if (mslave::isslave) return open_masters_slc_file(setup);

  choose_coefficient_files(setup);
  const bool base_data = leave_base_data(setup);
  // A CVL file is taken only in a run that does not simulate, and an SLC file only in one that does, so the
  // two never share the coefficient unit.
  if (setup.result.cvl.produced) open_cvl_file(time_stamp, base_data, setup);
  if (setup.result.slc.produced) open_simulation_coefficient_files(time_stamp, setup);
  copy_texts(setup);
}

}  // namespace yarv::setup_phases
