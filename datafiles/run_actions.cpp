// What a run does, and the settings that it refuses.
#include <string>
#include <vector>

#include "datafiles/run_actions.h"
#include "frame/common/zglg1.h"

namespace yarv {
namespace {

void settle_output_statements(const AxsStart& model, const RunOptions& options, int numds,
                              RunActions& actions) {
  if (!options.no_displays) actions.display_count = model.display_actions + numds - model.numds;
  if (!options.no_writes) actions.write_count = model.write_actions + dqinc5::numwr - model.numwr;
  // No extra statement adds an assertion, and the model's count is both its own and the total read: the count
  // of the model's own plus those added since the model description was read is the model's count.
  if (!options.no_assertions) actions.assertion_count = model.numas;
  actions.displays = actions.display_count > 0;
  actions.writes = !options.no_writes && (actions.write_count > 0 || dqinc5::numtr > 0);
  actions.assertions = actions.assertion_count > 0;
}

// The lines and the texts of their messages are strings: a lack of memory for one is the allocation failure
// of zbcdpd, which lists them. The digits of a count are qvpitc's, whose lack of memory is its own failure.
std::vector<std::string> describe_actions(const AxsStart& model, const RunActions& actions, bool equations_file,
                                          Status& status) {
  std::vector<std::string> lines;
  if (equations_file) {
    const bool condensed = dqinc1::numeq != model.equations_before_condensation;
    lines.push_back(concat("create the Equations file", condensed ? " (for the condensed system)" : ""));
  }
  const auto add = [&](std::string_view verb, int count, std::string_view statements) {
    if (count > 0) lines.push_back(concat(verb, " ", qvpitc(count, status), " ", statements));
  };
  add("produce", actions.display_count, "DISPLAYs");
  add("carry out", actions.write_count, "WRITEs");
  add("check", actions.assertion_count, "ASSERTIONs");
  add("carry out", dqinc5::numtr, "TRANSFERs");
  if (dqinc1::pgdsim) lines.emplace_back("carry out multi-step simulations");
  return lines;
}

void name_clashing_file(const Routine& routine, int file, int version) {
  if (file <= dqinc5::numfl) {
    const std::string_view first = dqinc5::fltyp(file) == "new" ? "output" : "original";
    routine.say(R"(\n \%\% The name of the %t file with logical name '%t')",
                version == 1   ? first
                : version == 2 ? "updated"
                               : "intermediate",
                dqinc5::fllnam(file));
  } else if (file > dqinc5::numfl + 2) {
    routine.internal_error("E-Unexpected LFNO");
  } else if (version == 1) {
    routine.internal_error("E-Unexpected FSNO");
  } else {
    routine.say(R"(\n \%\% The name of the %t file)",
                version == 2 ? "updated terminal or formula initial" : "intermediate extra");
  }
}

void settle_actions(const AxsStart& model, const RunOptions& options, int numds, bool complementarities,
                    const Routine& routine, RunActions& actions) {
  settle_output_statements(model, options, numds, actions);
  actions.equations = model.switches.linear_system && !options.no_equations;
  // Mends a run that was asked to simulate and silently did not: with "NEQ = yes ;" there are no equations
  // to solve, and the run says so instead of ending as if the simulation had been done.
  if (dqinc1::pgdsim && model.switches.linear_system && options.no_equations && !options.no_simulation) {
    routine.say(R"(\n \%\%WARNING. No simulation is done: "NEQ = yes ;" leaves no equations to solve.)");
    routine.say(R"(   [Say "simulation = no ;", or remove "NEQ = yes ;".])");
    if (routine.failed()) return;
    count_warning();
  }
  dqinc1::pgdsim = dqinc1::pgdsim && actions.equations && !options.no_simulation;
  actions.equations_without_simulation = actions.equations && !dqinc1::pgdsim;
  actions.updates = model.switches.has_updates && actions.equations && !options.no_simulation;
  actions.final_updates = actions.updates && !options.no_updates;
  actions.echo_all = dqinc1::pgdsim ? options.echo == 'y' : options.echo != 'n';
  if (dqinc1::pgdsim && complementarities && !actions.final_updates) {
    routine.say(
        R"(\n \%\% You must do final updates for models containing %t.\x\n   [Remove "nud = yes ;" from %t.])",
        "Complementarity statements", "your Command file if it is there");
    if (routine.failed()) return;
    routine.fail("E-Must do final updates when are complementarities");
  }
}

}  // namespace

RunActions zgpop(const AxsStart& model, const RunOptions& options, int numds, bool complementarities,
                 Status& status) {
  const Routine routine("ZGPOP", status);
  RunActions actions;
  // The texts of the messages are strings: a lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine,
                   [&] { settle_actions(model, options, numds, complementarities, routine, actions); });
  return actions;
}

void zgmels() {
  for (char& code : dqinc5::stelst.slice(1, dqinc5::numst)) {
    if (code != element_code::kNone) code = element_code::kKnown;
  }
}

void zbcdpd(const AxsStart& model, const RunActions& actions, bool stop_if_none, Status& status) {
  const Routine routine("ZBCDPD", status);
  const bool equations_file = actions.equations && model.equations_file_count > 0;
  if (equations_file && !model.switches.creates_equations_file)
    return routine.internal_error("E-SKPSMD problem");
  with_work_arrays(routine, [&] {
    const std::vector<std::string> lines = describe_actions(model, actions, equations_file, status);
    for (const std::string& line : lines) routine.say("     o can %t", line);
    if (lines.empty()) routine.say("     o can carry out no actions (as yet)");
    if (routine.failed() || !lines.empty() || !stop_if_none) return;
    routine.say(R"(\n \%\% Stopping because are no actions to carry out.)");
    if (routine.failed()) return;
    routine.fail("E-No actions to carry out");
  });
}

void zgcaa(const RunOptions& options, bool low_memory, bool final_updates, Status& status) {
  const Routine routine("ZGCAA", status);
  // The texts of the message are strings: a lack of memory for one is this routine's allocation failure.
  const auto refuse = [&](std::string_view link, std::string_view what, std::string_view reason) {
    with_work_arrays(routine, [&] {
      routine.say(concat(R"(\n \%\% Automatic accuracy cannot be used )", link, "%s"), what);
      if (!routine.failed()) routine.fail(reason);
    });
  };
  if (options.newton) return refuse("with ", "Newton's method.", "E-Aut acc and Newton incompatible");
  if (low_memory) {
    return refuse(R"(with \n)", " low memory options LMC,ECS,SCS,UCS.",
                  "E-Aut acc and low memory options incompatible");
  }
  if (final_updates && (options.sup != 'n' || options.ssl != 'n')) {
    return refuse("when ", "SUP or SSL are selected.", "E-Aut acc and SUP,SSL incompatible");
  }
  if (!final_updates) refuse("when ", "not doing final updates.", "E-Aut acc and NUD incompatible");
}

void zgntds(std::string_view display_file, Status& status) {
  const Routine routine("ZGNTDS", status);
  if (!zglg1.display_open) return;
  // Names are compared as the file system tells them apart: exactly on Linux, whose file names are
  // case-sensitive; a system that ignores case in file names would ignore it here too.
  const bool case_sensitive = qvbnf1("case-sensitive file names", status) != 0;
  if (routine.failed()) return;
  for (int file = 1; file <= dqinc5::mmnfl; ++file) {
    for (int version = 1; version <= dqinc5::kFileVersions; ++version) {
      const std::string_view name = dqinc5::afn(file, version);
      if (is_blank(name)) continue;
      if (is_blank(display_file)) return routine.internal_error("E-FLEN/LDSPF problem");
      if (case_sensitive ? !same_text(name, display_file) : !icceq2(name, display_file)) continue;
      // The texts of the message are strings: a lack of memory for one is this routine's allocation failure.
      return with_work_arrays(routine, [&] {
        name_clashing_file(routine, file, version);
        if (routine.failed()) return;
        routine.say(R"(  must be different from the name \b'%t'\b of the Display file.)", display_file);
        routine.say(" You must change one of these names and rerun this.");
        if (routine.failed()) return;
        routine.fail("E-Display file is same as for another file");
      });
    }
  }
}

}  // namespace yarv
