// Setting up the simulation and the files of the run, up to the start of the loops.
#include <algorithm>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cpin1.h"
#include "frame/common/cplog5.h"
#include "frame/common/cplog8.h"
#include "frame/common/delnewti.h"
#include "frame/common/delnewtl.h"
#include "frame/common/dolevl.h"
#include "frame/common/mslave.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"

namespace yarv::driver {
namespace {

void show_banner(Run& run) {
  constexpr std::string_view rule = R"(\n++++++++++++++++++++++++++++++++++++++++++++++++++)";
  say(run,
      concat(rule, R"(\x\n This program was written by the Morvane program Zuvel )",
             R"(\x\n as described in the Information file\n '%t')"),
      run.model.axs.information_file);
  say(run, R"(\n This run of the Zuvel-generated program)");
  const bool stop_if_none = !run.model.statements.closure && !run.options.svi_file.wanted;
  YARV_CALL(zbcdpd(run.model.axs, run.actions, stop_if_none, errmes));
  say(run, rule);
}

void set_up_simulation(Run& run) {
  zgdspi.page = 1;
  zgdspi.lines_used = 15;
  const SetupRequest request{.simulating = simulating(),
                             .equations_needed = run.actions.equations,
                             .display_file_wanted = run.actions.displays,
                             .can_simulate = run.model.axs.switches.simulates,
                             .svi_file_wanted = run.options.svi_file.wanted,
                             // A step that is redone takes its subtotals from this file.
                             .step_subtotals_wanted = run.approximate_run && cplog5.redo_steps &&
                                                      cplog8.subtotals_on_approximate_run &&
                                                      dqinc5::nsubto > 0,
                             .nsubto = dqinc5::nsubto,
                             .program_identification = run.data_files.identification,
                             .overrides = run.command_line.overrides,
                             .read_model_identity = rmodel};
  YARV_CALL(run.setup = zgondf(request, errmes));

  const SimulationSetup& setup = run.setup;
  run.actions.equations = setup.equations_needed;
  run.options.newton = run.options.newton || setup.newton;
  dqinc1::method = setup.method;
  dqinc1::model = setup.identity.model;
  dqinc1::vers = setup.identity.vers;
  dqinc1::modid = setup.identity.modid;
  std::ranges::copy(setup.mstsl, dqinc5::mstsl.slice(1, std::ssize(setup.mstsl)).begin());
}

// Complementarity runs and the post-simulation job change these settings for a while.
void save_user_settings(Run& run) {
  dqinc5::dmstsl = cpin1.nmstsl = zgpf1.nmstsl;
  cpch1.method = run.setup.method;
  std::ranges::copy(dqinc5::mstsl, cpin1.mstsl.begin());
  cplog4.automatic_accuracy = zgrcw1.automatic_accuracy;
  run.saved = {.automatic_accuracy = zgrcw1.automatic_accuracy,
               .pns_open = zglg1.pns_open,
               .ens_open = zglg1.ens_open};
}

void refuse_incompatible_settings(Run& run) {
  if (dqinc5::numig > run.model.axs.numig && zgpf1.useeqf) {
    say(run, R"(\n Using existing BCV file is not compatible with\n%s)",
        "  extra Zuvel-like statements on Command file.");
    fail(run, "E-BCV and extra statements not compatible");
  }
  // Known from the Command file alone, so refused here, as the other conflicting options are: before the
  // preliminary pass computes anything and before the data files are opened.
  refuse_impossible_subtotals(run);
  if (zgrcw1.automatic_accuracy) {
    const ProgramSwitches& switches = run.model.axs.switches;
    const bool low_memory = switches.lowmem || switches.switch9 || switches.switch13;
    YARV_CALL(zgcaa(run.options, low_memory, run.actions.final_updates, errmes));
  }
}

void decide_on_levels_results(Run& run) {
  if (!simulating()) {
    dolevl.wanted = run.approximate_run = false;
    return;
  }
  const auto has_levels = [](int vclev) { return vclev != 0; };
  if (std::ranges::none_of(dqinc1::vclev.slice(1, dqinc1::numvc), has_levels)) dolevl.wanted = false;
  if (!zgpf1.useeqf) return;
  dolevl.wanted = false;
  if (run.options.levels_results) {
    say(run, R"(\n Levels results will not be available since are\n%s.)",
        " starting from existing Equations and BCV files");
  }
}

void find_newton_variable(Run& run) {
  int vcno = 0;
  // Looked for only when this run builds the equations, not whenever the model has them: the Newton
  // variable's work at each pass (its errors, sized from the rows of the equation system) exists only then.
  if (run.actions.equations) YARV_CALL(vcno = gicfd("$del_Newton", dqinc1::vcnam, 1, dqinc1::numvc, errmes));
  delnewtl.present = vcno > 0;
  delnewti.vcno = delnewtl.present ? vcno : -1;
  if (delnewtl.present) return;
  // Without equations there is no Newton variable either: Newton's method is refused all the same.
  if (run.options.newton) {
    say(run,
        R"(\n \%\% The Newton variable "$del_Newton" is not %s.\x\n   Did you use option NWT when you ran Zuvel?)",
        "in the model");
    qvmanref::manreftt("qvd3.7.5", "[See section 7.5 of QVD-3.]", errmes);
    check(run);
    fail(run, "E-Newton variable not found");
  }
  newtrptlog.at_start = newtrptlog.after_subinterval = false;
  newtrptlog.after_simulation = newtrptlog.at_all_stages = false;
}

// The first post-simulation pass, which recomputes the coefficients from the updated data, has other uses
// too: the UDC file asks for it as soon as the simulation is set up, the report of Newton errors after the
// simulation once the Newton variable is known, and a servant as its master's job says.
// A run that does not simulate has no updated data for that pass to start from, and no post-simulation job:
// neither the UDC file nor the report of Newton errors after the simulation asks for it there.
void ask_for_first_postsim_pass_for_udc(Run& run) {
  if (!simulating() || !run.setup.udc.produced) return;
  // The UDC file's values are worked out from the updated data once the simulation is over: without them the
  // run would fail only then. A servant is not refused: it ends with its own calculation, before the
  // post-simulation job, and the UDC file is its master's, which runs the same Command file and is refused
  // here.
  if (!run.actions.final_updates && !mslave::isslave) {
    say(run, R"(\n \%\% Cannot write UDC file since you are %t.)", "not writing updated data");
    say(run, R"(  [Remove "nud = yes ;" from your Command file if %t.])", "it is there");
    fail(run, "E-Must do updated data for UDC file");
  }
  psimmod1::dopostsimpass1 = true;
}

void decide_on_first_postsim_pass(Run& run) {
  // Nor does a servant that does not simulate read its master's word on that pass. Only one started by hand
  // with -nosim is such a servant: a master always simulates, and never hands that option to its servants.
  if (!simulating()) return;
  if (newtrptlog.after_simulation) psimmod1::dopostsimpass1 = true;
  if (mslave::isslave) {
    YARV_CALL(zgrjsl("psp1", run.servant_job, errmes));
    psimmod1::dopostsimpass1 = run.servant_job.dopostsimpass1;
  }
}

void open_data_files(Run& run) {
  const ProgramSwitches& switches = run.model.axs.switches;
  DataFileSettings& files = run.data_files;
  files.updrun = run.actions.updates;
  files.finupd = run.actions.final_updates;
  files.wrrun = run.actions.writes;
  files.termup = switches.switch10;
  files.termrd = switches.switch11;
  files.stepfl = switches.switch12;
  files.fiupd = switches.switch15;
  files.ufireq = run.options.save_updated_initial_data;
  files.ufidat = files.ufireq || psimmod1::dopostsimpass1;
  files.read_master_command_file = [&job = run.servant_job](Status& status) { zgrjsl("cmffile", job, status); };
  // From here on the way out closes the data files and deletes the temporary copies of them, also those that
  // a failing zgoadf has opened or made. Before, from the check of the Auxiliary files' stamps on, it has
  // nothing of theirs to close or delete, and does not try.
  run.data_files_named = true;
  YARV_CALL(zgoadf(files, run.context.files, errmes));
  // A Display file named like a data file was not created: zgntds names the clash, and a name that reaches
  // the data file by another path than zgntds compares is refused by the opener.
  const bool held_back = run.setup.display_named_like_data;
  if (held_back) zglg1.display_open = true;
  YARV_TRY(zgntds(run.setup.names.display, errmes));
  if (held_back) {
    zglg1.display_open = false;
    if (!errmes.failed()) opsfpn(zgun1.dspun, run.setup.names.display, "new", "formatted", zgdspi.width, errmes);
  }
  check(run);
}

void settle_log(Run& run) {
  set_header_echo(run, false);
  // The result buffer is not tested against the variables' work start (incpar, "DSMRES"): that test is for a
  // program whose sets are fixed when it is built, and this one finds them at run time (zgtpri.runtss is set
  // at start-up in every run), and its preliminary pass allocates the buffer (allsmr).
  // Settling the LOG writes its line of the report file, once: a LOG named on the command line has been
  // settled already, and a later failure does not write the line again.
  if (!run.log_reported) YARV_CALL(qvtlg(run.options.temporary_log, run.options.keep_temporary_log, errmes));
  run.log_reported = true;
  check(run);
  set_header_echo(run, true);
}

void check_saved_solutions(Run& run) {
  RunOptions& options = run.options;
  if (zgpf1.nsubint > 1 && (options.ssl != 'n' || options.sup != 'n')) {
    say(run, R"(\n \%\% Options SSL and SUP %t\x   allowed when you have more than one subinterval.)",
        "are not");
    qvmanref::manreftt("qvd3.7.7.1", "[See section 7.7.1 of QVD-3.]", errmes);
    check(run);
    fail(run, "E-SSL/SUP incompatible with more than one subinterval");
  }
  if (zgpf1.nmstsl == 1) options.ssl = options.sup = 'n';
}

void prepare_loops(Run& run) {
  // The switch that the run builds equations stands for the model's own equations switch here and in
  // count_passes: a simulating run always builds them (zgpop clears the simulation otherwise), and a run that
  // does not simulate makes one calculation of one pass with or without them.
  const bool solving = run.actions.equations && simulating();
  run.plan = {.ncalc = solving ? zgpf1.nmstsl + 1 : 1,
              .extrapolating = solving && run.setup.extrapolating,
              .displays = run.actions.displays,
              .writes = run.actions.writes};
  zgpf1.ksint = 0;
  // Two routines disagree here: the start of the loops would clear the switch that says the report file has
  // the LOG file's line, so that a failure in the loops writes the line, while the exit path has it set by
  // every entry from the run set-up on. We follow the exit path and leave run.log_reported set: the line was
  // written when the LOG was settled (settle_log), and a second one would name the LOG twice.
  if (zgrcw1.automatic_accuracy) {
    const double length = 1.0 / zgpf1.nsubint;
    run.step.fractions = {.done = 0.0, .length = length, .end = length};
  }
  run.step.ewk.unit = zgun1.ewkun;

  PassContext& context = run.context;
  context.axsun = zgun1.axsun;
  context.dsunit = zgun1.dspun;
  context.nwflno = dqinc5::numfl;
  context.suiopt = run.data_files.ufidat;
  context.serzuv = run.options.strict_element_names;
  context.txlab = !run.options.no_element_labels;
  context.txoodf = run.options.terminal_write_order;
  context.subinterval.simin = run.setup.accuracy.minimum_subinterval_length;
  context.subinterval.simina = run.setup.accuracy.minimum_subinterval_fails;
}

}  // namespace

void set_up_run(Run& run) {
  show_banner(run);
  set_up_simulation(run);
  decide_on_postsim_job(run);
  decide_on_servants(run);
  ask_for_first_postsim_pass_for_udc(run);
  save_user_settings(run);
  if (simulating()) YARV_CALL(qvwiacs("i", errmes));
  refuse_incompatible_settings(run);
  decide_on_levels_results(run);
  find_newton_variable(run);
  decide_on_first_postsim_pass(run);
  open_data_files(run);
  YARV_CALL(zgsnz(run.options.use_ma48, errmes));
  YARV_CALL(zgirwa());
  if (run.model.axs.switches.linear_system) dqinc1::smnd.fill('y');
  dqinc1::rdtxor.fill(' ');
  settle_log(run);
  check_saved_solutions(run);
  prepare_loops(run);
}

}  // namespace yarv::driver
