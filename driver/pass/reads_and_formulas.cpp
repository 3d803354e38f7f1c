// The start of every pass: the sets, the reads and the formulas of the coefficients.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cplog8.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgsubt1.h"
#include "frame/common/zgun1.h"
#include "generated/formulas/formulas.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

// Versions of a data file (columns of dqinc5::afn).
constexpr int original_version = 1;
constexpr int updated_version = 2;
constexpr int postsim_version = 3;

// Where the subinterval of this number left its updated data.
int version_after_subinterval(int ksint) { return 8 + (ksint + 1) % 2; }

void copy_subtotals(Run& run) {
  const bool approximate_subtotals =
      run.approximate_run && cplog1.approx_run && cplog8.subtotals_on_approximate_run && zgsubt1.nsubtoac > 0;
  if (approximate_subtotals && zgsubt1.nsubtoac != dqinc5::nsubto) {
    internal_error(run, "E-Expect NSUBTO=NSUBTOAC here");
  }
  // No copy in an accurate run that carries the approximate run's subtotals over: PNSUN holds the state
  // before this subinterval as that run's copy left it. Mends the copy made here, which stopped a run of
  // several subintervals: ENSUN then holds the subtotals just compounded and no total yet.
  const bool carried_over =
      cplog1.accurate_run && cplog8.subtotals_on_approximate_run && zgsubt1.nsubtoac > 0;
  // Two descriptions of when the copy is made differ: the copy's own has it only in the pass that follows the
  // calculations; the main program's makes it, in the approximate run that works out the subtotals, in every
  // pass but the preliminary one. We follow the main program: that run hands over to the accurate run without
  // such a pass when an accurate run follows, and the hand-over compounds the subtotals onto what PNSUN holds. Each
  // of these copies is the same, for ENSUN changes only when the subtotals are compounded, at the hand-over or in a
  // combining pass, after this copy.
  if (run.saved.pns_open && !carried_over && (approximate_subtotals ? !zgprei.prelim : combining_pass()))
    YARV_CALL(zgceps(errmes));
}

int version_to_read(int pass) {
  if (zgpostsim1.postsim) return zgpostsim1.postsimpass1 ? postsim_version : original_version;
  if (pass > 1) return pass % 2 == 1 ? 4 : 3;
  return zgpf1.ksint == 1 ? original_version : version_after_subinterval(zgpf1.ksint - 1);
}

// The updated values of data that are not on Header Array files are all on the extra file.
void direct_reads_to_final_data() {
  using namespace dqinc5;
  const auto redirect = [](int file, int source_file, int source_version) {
    afn(file, postsim_version) = afn(source_file, source_version);
    afs(file, postsim_version) = 'k';
  };
  const int extra_file = numfl + 1;
  const int extra_version = version_after_subinterval(zgpf1.nsubint);
  for (int file = 1; file <= numfl; ++file) {
    if (!flsm(file) || !(fltyp(file) == "old" || fltyp(file) == "wuv")) continue;
    if (flfm(file) == 'h') {
      redirect(file, file, fludst(file) == 'y' ? updated_version : original_version);
    } else {
      redirect(file, extra_file, extra_version);
    }
  }
  if (extra_file <= mmnfl) redirect(extra_file, extra_file, extra_version);
}

void choose_files(Run& run) {
  PassContext& context = run.context;
  if (!combining_pass()) context.files.rdfsno = version_to_read(context.kpass);
  if (zgpostsim1.postsimpass1) direct_reads_to_final_data();
  if (zgpostsim1.postsim) {
    context.files.wrfsno = zgpostsim1.postsimpass1 ? 0 : 1;
    run.plan.displays = run.actions.displays && zgpostsim1.postsimpass3;
    run.plan.writes = run.actions.writes && zgpostsim1.postsimpass3;
  } else {
    context.files.wrfsno = first_pass_of_attempt(run) && !zgpf1.useeqf ? 1 : 0;
  }
  context.wtupd = run.plan.writes;
  context.wtalls = run.options.terminal_writes_all_steps;
}

void choose_statements(Run& run) {
  const bool fstpas = run.context.fstpas;
  const bool updated_file_pass = run.extra_pass && run.setup.udc.produced;
  const bool ordinary_pass = !zgprei.prelim && !fstpas;
  // Two descriptions disagree on how often the statement switches are worked out: the switches' own says on
  // every pass, the pass only until a regular pass has settled them. We follow the pass: between the points
  // where they are worked out again (the first pass of a complementarity run, the post-simulation passes, the
  // extra pass with a UDC file) nothing they depend on changes, so each pass would get the same ones. (The
  // columns wanted of a Newton variable could change from pass to pass, but this model has none.)
  if (ordinary_pass ? run.doig_settled && !zgpostsim1.postsim && !updated_file_pass : fstpas && zgpf1.useeqf)
    return;

  const ProgramSwitches& model = run.model.axs.switches;
  const PassRequest request{
      .axtun = zgun1.axtun,
      .displays = {run.plan.displays, model.has_displays, run.options.displays_all_steps},
      .writes = {run.plan.writes, model.has_writes, run.options.terminal_writes_all_steps},
      .assertions = run.actions.assertions,
      .equations = run.actions.equations,
      .file_pass = fstpas && (zgslc1.open || run.setup.cvl.produced || run.model.statements.shocks_need_data),
      .updated_file_pass = updated_file_pass,
      .numig0 = run.model.axs.numig,
      .nucs = run.model.nucs};
  YARV_CALL(zgrftd(request, errmes));
  if (ordinary_pass && (run.approximate_run || (!run.options.newton && !newtrptlog.after_simulation))) {
    run.doig_settled = true;
  }
}

void find_markers(Run& run) {
  if (!run.actions.equations && !run.model.statements.closure) return;
  YARV_CALL(run.jobs.closure_marker = zglssw(run.model.axs.numig, false));
  // Two routines' descriptions disagree on the flag of the second search: always set, or set only when a
  // shock needs the data (levels or coefficient values). We follow the pass, which passes that switch. The
  // run is the same either way: the flag changes the position only when no extra statement writes a new file,
  // and then the shocks are read in this pass before the extra statements, at whatever position.
  YARV_CALL(run.jobs.shock_marker = zglssw(run.model.axs.numig, run.model.statements.shocks_need_data));
}

// The closure and the shocks wait for the last extra write to a new file, since they may read that file.
bool closure_due(const Run& run) {
  return run.context.fstpas && model_information_wanted(run) && run.jobs.closure_marker.none_added &&
         !run.jobs.szendn;
}

void read_shocks_if_due(Run& run) {
  if (run.context.fstpas && run.jobs.shock_marker.none_added) read_shocks(run);
}

void run_statement_groups(Run& run) {
  PassContext& context = run.context;
  YARV_CALL(m00001(context, errmes));
  YARV_CALL(m00002(context, errmes));
  YARV_CALL(m00003(context, errmes));
  YARV_CALL(m00004(context, errmes));
  YARV_CALL(m00005(context, errmes));
  read_shocks_if_due(run);  // those that need the values of the model's own coefficients
  YARV_CALL(m00006(context, errmes));
  YARV_CALL(m00007(context, errmes));
  YARV_CALL(m00008(context, errmes));
  YARV_CALL(m00009(context, errmes));
  YARV_CALL(m00010(context, errmes));
}

}  // namespace

Phase reads_and_formulas(Run& run) {
  const PassContext& context = run.context;
  // Two routines disagree on the order here: the extrapolation pass would show its opening line before the
  // subtotal numbers are read back, while this phase reads them first, on every pass that reads them. We
  // follow the phase, so that one step serves the complementarity runs and the combining passes alike;
  // zgceps writes nothing, so the lines come out the same, and only a failure to read the numbers comes
  // before the line.
  copy_subtotals(run);
  if (dqinc1::isextp) {
    say(run, R"(\n ---> Beginning the extrapolation.)");
    stamp_time(run, "EXTRAPOLATION");
  }
  choose_files(run);
  set_header_echo(run, dqinc1::echo1);

  // The first step of a later calculation, or of a redone subinterval, has been set up before. Like the
  // combining passes, which are first passes too, it computes no coefficients; so it has none to put on a
  // file or to test, closes no data files and builds no equations. Nor does it place the Auxiliary Statement
  // file or look for the statement markers: it carries out no statement here, and the closure and the shocks
  // were read in the run's first attempt.
  const bool later_calculation = context.kpass == 1 && zgpf1.kmstsl > 1;
  const bool step_set_up =
      later_calculation || (context.kpass == 1 && run.step.reuse_first_step && !method_is("path"));
  const bool from_old_run = zgpf1.useeqf && (zgprei.prelim || first_pass_of_run(run));
  dqinc1::docbc = !step_set_up && !from_old_run;
  if (step_set_up) {
    // The zero-divide values are cleared all the same in a later calculation, as on any pass that has its
    // turn at the formulas: the backsolves and updates of its step divide with them. A redone first step goes
    // straight on to its solve.
    if (later_calculation) dqinc1::zdzval = dqinc1::ndzval = 0.0f;
    return Phase::solve_step;
  }
  if (from_old_run && !zgprei.sized) {
    take_sets_from_old_run(run);
    return Phase::size_simulation;
  }
  if (from_old_run) {
    take_coefficients_from_old_run(run);
  } else {
    // The echo setting and FSTPAS are not made again for these reads and formulas: the echo was set from ECHO1
    // just above and FSTPAS at the start of the pass, and nothing since has changed ECHO1 or the pass counters.
    choose_statements(run);
  }

  YARV_CALL(posfil(zgun1.axsun, "BCBC", errmes));
  // No clock of their own is started for the reads and formulas: their time is reported from the start of the
  // pass (after_formulas says why).
  dqinc1::zdzval = dqinc1::ndzval = 0.0f;
  if (context.fstpas) find_markers(run);
  if (closure_due(run) && !read_closure(run)) return Phase::final_reports;
  // From an earlier run the coefficients are all known now, and no formula follows after which a shock that
  // needs them could be read: waiting for one would end the first pass without its shocks, as an internal
  // error instead of the shock statement's own message.
  if (from_old_run || !run.model.statements.shocks_need_data) read_shocks_if_due(run);
  // A pass that takes its coefficients from an earlier run does not give back the update arrays below: a run
  // that reuses an old Equations file never shares memory (the set-up refuses the two together), so it keeps
  // them for the whole run.
  if (from_old_run) return Phase::after_formulas;

  run_statement_groups(run);
  if (!carry_out_extra_statements(run)) return Phase::final_reports;
  // Under memory sharing the update arrays exist only around the updates, so they are given back after the
  // formulas of every pass: also of a pass that leaves out the extra statements because the Command file has
  // none. The updates of the pass allocate them again, so keeping them would only hold their memory through
  // the equations and the solve, which is what sharing avoids.
  if (zgmemwf::udcshm) YARV_CALL(yarv_u4::ssdauc());
  return Phase::after_formulas;
}

}  // namespace yarv::driver
