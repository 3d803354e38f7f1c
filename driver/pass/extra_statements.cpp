// Carrying out the instructions that the extra statements of the Command file left on the EXS file.
#include <optional>
#include <string>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/zgun1.h"

namespace yarv::driver {
namespace {

const StatementPosition no_marker{"??", -4};

// False when the run ends with the closure.
bool do_jobs_due_at(Run& run, const StatementPosition& position) {
  if (!run.context.fstpas) return true;
  const StatementPosition& closure = run.jobs.closure_marker.position;
  if (model_information_wanted(run) && !run.jobs.szendn && position.code == closure.code &&
      position.number == closure.number && !read_closure(run)) {
    return false;
  }
  const StatementPosition& shocks = run.jobs.shock_marker.position;
  if (position.code == shocks.code && position.number >= shocks.number) read_shocks(run);
  return true;
}

std::string read_instruction_code(Run& run) {
  InputRecord key(zgun1.exsun);
  // The four characters before the code are a tag that nothing reads, so no copy of them is kept.
  key.skip(std::ssize(blank_tag));
  std::string code = key.text(2);
  if (!key.ok()) {
    report_failed_read(zgun1.exsun, key.status_value(), errmes);
    fail(run, std::string(errmes.text()));
  }
  return code;
}

void make_room_for_subset_mapping(Run& run) {
  if (!zgprei.prelim && !zgpostsim1.postsimpass2) return;
  SubsetIdentification subset;
  YARV_CALL(subset = zgrssi(zgun1.exsun, true, errmes));
  if (subset.complement == 'C' || subset.kind == 'n') {
    // The room is made by the run's own loop over the extra statements: its trace line is the program's.
    YARV_TRY(reserve_subset_mapping(subset.ssno, subset.litsn, Routine(trace_name, errmes)));
    if (errmes.failed()) stop_as_traced(run);
  }
}

// Returns the position reached. The context reads its statements from the EXS file.
StatementPosition carry_out_instruction(Run& run, std::string_view code) {
  PassContext& context = run.context;
  if (code == "st") {
    StatementPosition set{"st"};
    YARV_CALL(qvbsp(zgun1.exsun, 1, errmes));  // zgst reads the key record itself
    YARV_CALL(set.number = zgst(set_context(context), errmes));
    return set;
  }
  if (code == "3t") {
    ExecutedStatement statement;
    YARV_CALL(statement = zgscrs(context, errmes));
    return statement.iswr ? StatementPosition{"wr", statement.wrig} : no_marker;
  }
  if (code != "ss" && code != "tr") internal_error(run, "E-Unexpected ThisACTP on extra (EXS) file");
  if (code == "ss") make_room_for_subset_mapping(run);
  const TransferSwitches transfers{
      .dowr = run.plan.writes, .doud = run.actions.updates, .echo = dqinc1::echo1};
  YARV_CALL(zgdeac(code, set_context(context), transfers, run.model.axs.switches.lowmem, errmes));
  return no_marker;
}

}  // namespace

bool carry_out_extra_statements(Run& run) {
  const bool instructions = run.model.extra_instructions;
  if (instructions) YARV_CALL(qvrew(zgun1.exsun, errmes));
  for (StatementPosition position;;) {
    if (!do_jobs_due_at(run, position)) return false;
    // With an old Equations file the pass goes straight on to the coefficient files. Without instructions the
    // loop ends here, and the checks below are still made: they belong to the end of every first pass.
    if (zgpf1.useeqf) return true;
    if (!instructions) break;
    const std::string code = read_instruction_code(run);
    if (code == "dn") break;
    run.context.axsun = zgun1.exsun;
    position = carry_out_instruction(run, code);
    run.context.axsun = zgun1.axsun;
  }
  // The run's equations switch, not the model's, as for the closure block these checks look for
  // (model_information_wanted says why): a run that computes no equations (option NEQ, no simulation) runs
  // that block only for closure statements or a Set/Variable Information file, so SZENDN may stay clear.
  if (run.actions.equations && run.context.fstpas) {
    if (!run.jobs.szendn) internal_error(run, "E-Expect SZENDN  true");
    if (simulating() && !zgpf1.stop_after_closure && !run.jobs.shdone)
      internal_error(run, "E-Expect SHDONE true");
  }
  return true;
}

}  // namespace yarv::driver
