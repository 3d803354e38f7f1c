// Reading the closure, the shocks and the subtotals, which happens among the statements of the first pass.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/cplog8.h"
#include "frame/common/zgclospluszeros.h"
#include "textio/textio.h"

namespace yarv::driver {
namespace {

void write_information_file(Run& run, std::string_view kind, const RequestedFile& file) {
  if (!file.wanted) return;
  int unit = 0;
  YARV_CALL(unit = zgwcli(kind, file.name, errmes));
  using namespace dqinc1;
  YARV_CALL(vncsvi("svi", unit, {numvc, vcnam, vcnind, vclb, ncp, vcstat, vcstn}, errmes));
  YARV_CALL(clseq(unit, "keep", errmes));
}

// The closure or the shocks may be read from the file that the pass has just written.
void close_new_data_file(Run& run) {
  DataFileUnits& files = run.context.files;
  if (files.lfnowr == 0) return;
  if (files.lffowr == 'h') {
    YARV_CALL(clnwhf(files.wrun, "keep", errmes));
  } else {
    YARV_CALL(clseq(files.wrun, "keep", errmes));
  }
  files.lfnowr = 0;
}

void choose_environment(Run& run) {
  YARV_TRY(zgen(run.options, run.setup, run.data_files.identification, errmes));
  if (errmes.failed() && zgclospluszeros.on) {
    errmes.clear();
    // The message quotes the statement that set the switch as the Command file has it: the statement is
    // "simulation = analyse-closure ;" (the reader refuses "closure-only"), and the skipping line of the
    // equations names it so. Mends the message that told the user of a statement not in the Command file.
    say(run,
        R"(\n \%\% Since you have %t in your Command file,\x\n   will ignore the above errors and continue to write\n%t.)",
        R"("simulation = analyse-closure ;")", " out SLC and Solution files you can load into Cordane.");
    // Mends a closure left part way: its counts had grown with each statement while its lists are made only at
    // the end, so the shocks, which read both, stopped the run with an internal error instead of going on.
    YARV_CALL(keep_closure_so_far(errmes));
  }
  check(run);
}

}  // namespace

bool read_closure(Run& run) {
  const RunOptions& options = run.options;
  run.jobs.szendn = true;
  YARV_CALL(zgpreq(errmes));
  if (options.condensation_information_file.wanted) {
    YARV_CALL(zgcnsi(options.condensation_information_file.name, errmes));
  }
  YARV_CALL(zgcvc('c', errmes));
  write_information_file(run, "svi", options.svi_file);
  if (!first_attempt(run) || !(simulating() || zgpf1.useeqf || run.model.statements.closure)) return true;

  close_new_data_file(run);
  choose_environment(run);
  if (zgpf1.stop_after_closure && !run.actions.equations_without_simulation) return false;
  write_information_file(run, "cli", options.closure_information_file);
  return simulating() || !zgpf1.useeqf;
}

// Also where the shocks wait for the model's own coefficients, none are read after a closure that was given up at
// the terminal (zgpf1.stop_after_closure): with no closure there are no exogenous components to shock.
void read_shocks(Run& run) {
  if (run.jobs.shdone || !first_attempt(run) || !shocks_wanted(run) || zgpf1.stop_after_closure) return;
  YARV_CALL(zgshk(run.jobs.szendn, run.model.nucs, run.context, run.options, errmes));
  if (dqinc5::nsubto > 0) {
    if (provisional_run() && !cplog8.subtotals_on_approximate_run)
      internal_error(run, "E-Expect NSUBTO=0 here");
    read_subtotals(run, false);
  }
  run.jobs.shdone = true;
}

void read_subtotals(Run& run, bool reread) {
  int found = dqinc5::nsubto;
  YARV_CALL(found = fquist(run.setup.names.solution, reread, errmes));
  if (found != dqinc5::nsubto) internal_error(run, "E - Inconsistent NSUBTO");
  say(run, " (Number of subtotal columns is %i.)", dqinc5::nsubto);
}

}  // namespace yarv::driver
