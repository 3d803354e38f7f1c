// The Extrapolation Accuracy file, the Display file, the RDT file and the assertion-failure file.
#include "cmdfile/setup/setup_phases.h"
#include "cmdfile/statement_access.h"
#include "frame/common/mslave.h"
#include "frame/common/niouf.h"
#include "frame/common/rdti.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgun1.h"

namespace yarv::setup_phases {

namespace {

constexpr int debug_partial_results = 1;

bool accuracy_file_wanted(Setup& setup) {
  if (!setup.result.extrapolating && !zgdebg::debg(debug_partial_results)) return false;
  if (qvcmdf()) return letter_value("extrapolation accuracy file =", "yn", setup.status) == 'y';
  setup.say(R"(\n Do you want an Extrapolation Accuracy file?  [y/N]  )");
  return setup.call(ansck, " yn") == 'y';
}

std::vector<std::string> accuracy_file_heading(Setup& setup) {
  const SimulationSetup& result = setup.result;
  std::vector<std::string> lines;
  if (result.extrapolating) {
    std::string solutions;
    for (const int steps : result.mstsl)
      solutions += concat(solutions.empty() ? "  " : ",  ", setup.call(qvpitc, steps), "-step");
    lines = {"", "  Results shown in the extrapolation part of this file are",
             concat(" ", solutions, "  and extrapolated results.")};
  }
  if (zgdebg::debg(debug_partial_results)) {
    lines.emplace_back();
    lines.push_back(result.extrapolating ? " (Partial results from each step are also shown here.)"
                                         : concat(" (Partial results from each of the ",
                                                  setup.call(qvpitc, result.mstsl[0]),
                                                  " steps are shown here.)"));
  }
  return lines;
}

void write_print_file_heading(int unit, std::string_view introduction, Setup& setup) {
  setup.call(qviefn, unit, unit, introduction);
  setup.call(wrcref, unit, setup.request.program_identification, "print");
}

bool open_named_display_file(Setup& setup) {
  const std::optional<std::string> given = file_name_value("display file =", setup.status);
  const CommandFileRoot command_file = zgcmrt();
  if (!given && !command_file.found)
    setup.refuse_unnamed_file("Display", "same root name as the Command file");
  std::string& name = setup.result.names.display;
  name = given.value_or(concat(command_file.root, ".dis"));
  // Not opened here, under the name of a data file of this run: the opener would only refuse it as an input
  // replaced. The check of the Display file's name against the data files, once they are open, names the file
  // that it clashes with; without a clash the file is opened after that check (driver/start_up/run_setup.cpp).
  if (role_as_input(name) == "a data file of this run") {
    setup.result.display_named_like_data = true;
    return true;
  }
  if (!setup.call(opsfpn, zgun1.dspun, name, "new", "formatted", zgdspi.width)) return false;
  setup.call(qviefn, 0, zgun1.dspun, "Display file is");
  return true;
}

bool open_asked_display_file(Setup& setup) {
  setup.say(R"( Name of the Display file \n%s)", " ------------------------");
  const OpenResult file =
      setup.call(opsfl, zgun1.dspun,
                 OpenRequest{.status_word = "new", .type = "formatted", .record_length = zgdspi.width});
  setup.result.names.display = file.name;
  return file.opened;
}

// Returns the name without its suffix. Another run may take a temporary name first, hence the attempts.
std::string open_rdt_file(Setup& setup) {
  constexpr int attempts = 30;
  constexpr std::string_view suffix = ".rdt";
  const std::string stem = setup.request.simulating ? setup.stem : std::string(zgcmrt().root);
  for (int attempt = 1; attempt <= attempts && setup.ok(); ++attempt) {
    const std::string name = stem.empty() ? qvtmpn(suffix) : concat(stem, suffix);
    {
      const WorkFileOpenings work;
      // A temporary name is created only while it is free ("tmp"), so that a file of another run that took
      // the name first is not replaced; the next attempt forms another name.
      rdti.open = setup.call(opflpn, rdti.unit, name, stem.empty() ? "tmp" : "new", "header");
    }
    if (rdti.open && !stem.empty()) note_work_file(name);  // deleted at the end of the run, as a work file is
    if (rdti.open) return qvomsf(name, suffix);
  }
  setup.fail("E-Unable to open RDT file");
  return {};
}

void open_assertion_file(Setup& setup) {
  zgbas1::assertfailunit = setup.call(new_unit, "ASFLUN");
  std::string ending = "-assert-arith-fail";
  if (mslave::isslave) {
    // Debug switch 145 gives the first calculation to a servant as well; its file ends in "-ms1".
    if (mslave::thisslavekmstsl < 1 || mslave::thisslavekmstsl > 3) {
      return setup.internal_error("E-Unexpected ThisSlaveKMSTSL value");
    }
    ending += "-ms" + qvaitc(mslave::thisslavekmstsl);
  }
  ending += ".har";
  zgbas1::assertfailfilename = setup.stem.substr(0, max_file_name_length - ending.size()) + ending;
  // A run that does not reach its end (the watchdog cuts a slow stop, or it is killed) leaves no such file.
  const WorkFileOpenings work;
  zgbas1::assertfailopen = setup.open(zgbas1::assertfailunit, zgbas1::assertfailfilename, "new", "header",
                                      "E-Unable to open Assert Fail file");
}

}  // namespace

void open_accuracy_file(Setup& setup) {
  zglg1.xac_open = false;
  if (!setup.ok()) return;
  // The EWK name formed here from the Solution stem replaces the one formed with the Equations file.
  setup.result.names.ewk = setup.stem + setup.suffix("ewk");
  setup.result.names.uwk = setup.stem + setup.suffix("uwk");
  if (!accuracy_file_wanted(setup)) return;
  // "res" creates the file as "new" does, but it takes its name only at the good end of the run, so a failed
  // run leaves the file of an earlier run in place (frame/result_files.h).
  zglg1.xac_open = setup.call(opflpn, zgun1.slxun, setup.stem + setup.suffix("xac"), "res", "formatted");
  if (!zglg1.xac_open) {
    if (qvcmdf()) return setup.fail("E-Could not open XAC file");
    return setup.say(" (Not creating an Extrapolation Accuracy file)");
  }
  for (const std::string& line : accuracy_file_heading(setup))
    setup.call(qvtow, 'f', zgun1.slxun, 'a', line);
  write_print_file_heading(zgun1.slxun, "This Extrapolation Accuracy file is", setup);
  setup.call(qviefn, 0, zgun1.slxun, "Extrapolation Accuracy file is");
}

void open_display_file(Setup& setup) {
  if (!setup.request.display_file_wanted || setup.result.existing_slc_file || mslave::isslave) return;
  zglg1.display_open = qvcmdf() ? open_named_display_file(setup) : open_asked_display_file(setup);
  if (setup.result.display_named_like_data) {
    zglg1.display_open = false;  // nothing is written to it before the run stops
    return;
  }
  if (!zglg1.display_open) return setup.fail("E-Display file not opened");
  zglg1.display_created = true;
  write_print_file_heading(zgun1.dspun, "This Display file is", setup);
  setup.call(qvunit, "w" + qvaitc(zgdspi.width), zgun1.dspun);
  setup.call(qvfnrp, "display file", zgun1.dspun);
  ++niouf.count;
}

void open_rdt_and_assertion_files(Setup& setup) {
  setup.stem = open_rdt_file(setup);
  open_assertion_file(setup);
}

}  // namespace yarv::setup_phases
