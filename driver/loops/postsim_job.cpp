// The post-simulation job: one more turn of the subinterval loop, on the updated data.
#include <algorithm>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cplog2.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgrcw1.h"

namespace yarv::driver {
namespace {

// Entries are numbered from 1, and only a lower-case 'y' counts as a mark.
bool any_marked(const Array<char>& flags, int count) {
  return std::ranges::count(flags.slice(1, count), 'y') > 0;
}

void ignore_postsim_statements(Run& run) {
  const bool can_simulate = run.model.axs.switches.simulates;
  say(run,
      concat(R"(\n %s\x\n    )",
             can_simulate ? "Are not doing a simulation" : "There are no EQUATIONs or UPDATEs",
             R"( so the postsim\x\n     statements will be ignored.)"),
      "%%WARNING. ");
  count_warning();
  errmes = can_simulate ? "W-Postsim actions will be ignored (not doing sim)"
                        : "W-Postsim actions will be ignored (no Eq etc)";
  // The run goes on with a warning: decide_on_postsim_job works out dopostsim from this flag next,
  // so clearing it drops the job and passes over refuse_impossible_job.
  psimmod1::pgdopostsim = false;
}

void refuse_impossible_job(Run& run) {
  if (!run.actions.final_updates) {
    say(run, R"(\n \%\% Cannot do postsim statements since you are %t.)", "not writing updated data");
    say(run, R"(  [Remove "nud = yes ;" from your Command file if %t.])", "it is there");
    fail(run, "E-Must do updated data for postsim statements");
  }
  if (zgpf1.useeqf && any_marked(dqinc5::stpostsim, dqinc5::numst)) {
    say(run,
        R"(\n \%\% Sorry, you cannot start from Equations %t\x\n   since there are postsim sets in the model.\n)",
        "and BCV files");
    fail(run, "E-Using Eq,SLC not allowed with postsim sets");
  }
}

// Asks for a unit, opens the file as an old one and closes it with "delete"; a file that cannot be
// opened is passed over without a message.
void delete_temporary_initial_data(Run& run) {
  const std::string& name = run.data_files.ufinam;
  int unit = 0;
  bool opened = false;
  YARV_CALL(qvunit("new", unit, errmes));
  YARV_CALL(opened = opflpn(unit, name, "old", "header", errmes));
  if (opened) {
    YARV_CALL(clseq(unit, "delete", errmes));
    formula_initial_data::created = false;  // so the way out of a later failure does not look for it
    say(run, R"( [Deleted temporary SUIFIL "%t".])", name);
  }
  // The unit goes back also when there was no file to delete: nothing else holds it.
  YARV_CALL(qvunit("end", unit, errmes));
}

}  // namespace

void decide_on_postsim_job(Run& run) {
  using namespace psimmod1;
  pgdopostsim = any_marked(dqinc5::igpostsim, dqinc5::numig);
  if (pgdopostsim && !simulating()) ignore_postsim_statements(run);
  // Either closure flag turns the job off but leaves pgdopostsim true, so the two flags can differ
  // from here on.
  dopostsim = pgdopostsim && !zgclospluszeros.on && !zganalpolclosure.on;
  if (dopostsim) refuse_impossible_job(run);
  if (run.command_line.no_postsim) {
    run.options.no_postsim = true;
    say(run, "[Postsim processing suppressed (from command line)]");
  }
  if (run.options.no_postsim) dopostsim = false;
  // count_postsim_passes reads these: with the third set, the job has 3 passes.
  dopostsimpass1 = dopostsimpass2 = dopostsimpass3 = dopostsim;
}

// The job borrows the subinterval loop: after 4 subintervals, begin_subinterval raises KSINT to 5
// and the fraction done is (5 - 1) / 4 = 1.
Phase begin_postsim_job(Run& run) {
  if (!psimmod1::dopostsimpass1) return Phase::closing_results;
  zgpostsim1.postsim = true;
  say(run, R"(\n ---> Starting the Post-sim Job)");
  YARV_CALL(zgmnz::allmnz2("d", 1, 1, 1, errmes));
  say(run, "[Deallocated MMNZ memory.]");
  if (newtrptlog.after_simulation) newtrptlog.final_report_pass = true;
  // begin_attempt does not choose a complementarity run for the job, so flags left by the last
  // subinterval would stay in force.
  cplog1 = {};
  // With variable steps off, test_for_another_pass compares KPASS with NPASS instead of the
  // fraction completed.
  run.approximate_run = cplog2.variable_steps = false;
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = false;
  // Must be saved before begin_attempt sets NMSTSL to 1 for the job.
  run.saved.nmstsl = zgpf1.nmstsl;
  return Phase::begin_subinterval;
}

Phase end_postsim_job(Run& run) {
  say(run, R"(\n [Finished the Post-sim Job.]\n)");
  // Takes back the step that begin_subinterval added for the job, 5 to 4 in a run of 4
  // subintervals.
  --zgpf1.ksint;
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = run.saved.automatic_accuracy;
  zgpf1.nmstsl = run.saved.nmstsl;
  if (run.data_files.ufidat && !run.data_files.ufireq && !debg(167)) delete_temporary_initial_data(run);
  return Phase::closing_results;
}

}  // namespace yarv::driver
