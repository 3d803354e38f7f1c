// The choice of the economic environment: where the closure comes from, and whether it is valid.
#include <vector>

#include "closure/closure_and_shocks.h"
#include "closure/internal/closure_files.h"
#include "closure/internal/closure_statements.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/environment_choice.h"
#include "cmdfile/cmdfile.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace closure_internal {
namespace {

// Fills the argument sets and the levels names of the condensed (and backsolved) variables.
void complete_variable_tables(const Routine& routine) {
  using namespace dqinc1;
  int condensed = 0;
  int listed = 0;
  int first_argument = 0;
  std::int64_t next_set = 0;
  for (int v = 1; v <= numvc; ++v) {
    const int count = vcnind(v);
    if (vcstat(v) == 'c') {
      ++condensed;
      if (condensed > mmncvc) return routine.internal_error("E - NUMCVC incorrect");
      cvcnin(condensed) = count;
      for (int k = 1; k <= count; ++k) {
        if (++next_set > dcvcsn) return routine.internal_error("E-DCVCSN error");
        cvcstn(next_set) = vcstn(first_argument + k);
      }
    }
    first_argument += count;
  }
  condensed = 0;
  for (int v = 1; v <= numvc; ++v) {
    if (vcstat(v) != 'c' && vcstat(v) != 'b') continue;
    FixedText<12> levels_name;
    for (int c = 1; c <= numcs; ++c) {
      if (csdif(c) == v) {
        levels_name = csnam(c);
        break;
      }
    }
    if (++listed <= mmnbvc) bvclvn(listed) = levels_name;
    if (vcstat(v) == 'c' && ++condensed <= mmncvc) cvclvn(condensed) = levels_name;
  }
  if (condensed != numcvc) return routine.internal_error("E - NUMCVC incorrect");
  if (listed != numbvc) return routine.internal_error("E - NUMBVC incorrect");
}

// The closure from the Command file: its closure statements, or a closure on a file that they may modify.
ClosureSource enini(bool lu_allowed, Status& status) {
  const Routine routine("ENINI ", status);
  using namespace dqinc1;
  const std::int64_t total = total_components();
  tstlei(total, dqinc5::mmncol, "E 1 110", status);
  if (routine.failed()) return {};
  std::int64_t before = 0;
  for (int v = 1; v <= numcvc; ++v) {
    colbfc(v) = static_cast<int>(before);
    before += cvcncp(v);
  }
  if (!qvcmdf()) {
    not_built("enini (closure chosen at the terminal)", status);
    return {};
  }
  const ClosureSource source = closure_source(lu_allowed, status);
  if (routine.failed()) return source;
  if (source.kind != 0) {
    read_closure_file(source, lu_allowed, status);
    if (routine.failed()) return source;
  }
  if (source.apply) {
    enincf(source.kind != 0, status);
    if (routine.failed()) return source;
  }
  if (ensum(status)) {
    routine.say(R"(\n(Completed specifying a closure.))");
    routine.trace();
    return source;
  }
  if (routine.failed()) return source;
  routine.say(R"(\n  Current Closure on Command file:\n%t)",
              "   [Variables are grouped according to their set arguments.]");
  routine.say(R"(   [Only variables and equations in the condensed system\n%s)",
              "     are mentioned in this report.]");
  enecl(status);
  routine.say(R"(\n End of Closure on Command file.\n)");
  routine.say(R"(\n \%\% E-Environment not ok for using.\n)");
  if (routine.failed()) return source;
  ensum(status);
  if (totrow >= total) {
    routine.say("NEQUAT=%i, NCOL=%i", totrow, total);
    routine.say(R"(\n [That is why required number of exog is shown as %i.])", total - totrow);
  }
  if (!routine.failed()) routine.fail("E - Error in batch mode");
  return source;
}

}  // namespace

bool ensum(Status& status) {
  const Routine routine("ENSUM ", status);
  using namespace dqinc1;
  const std::int64_t total = total_components();
  std::int64_t exogenous = 0;
  for (int v = 1; v <= numcvc; ++v) exogenous += excmp(v);
  const std::int64_t endogenous = total - exogenous;
  const std::int64_t required = total - totrow;
  if (exogenous == required) {
    routine.say(R"(\n [ Current closure is valid, namely,\x\n   there are %i exogenous and %i endogenous.])",
                exogenous, endogenous);
    routine.trace();
    return true;
  }
  routine.say(R"(\n [ Closure is not yet valid.\x\n   Current closure : %i exog, %i endog.)", exogenous,
              endogenous);
  routine.say(R"(   You require     : %i exog, %i endog.  ]\x)", required, static_cast<std::int64_t>(totrow));
  if (exogenous < required) {
    routine.say("   (You require %i more exogenous.)", required - exogenous);
  } else {
    routine.say("   (You require %i more endogenous.)", totrow - endogenous);
  }
  routine.trace();
  return false;
}

void fqusp(Status& status) {
  const Routine routine("FQUSP ", status);
  if (!qvcmdf()) return not_built("fqusp (Harwell parameter at the terminal)", status);
  const CommandValue value = cmpsc("harwell parameter =", 'r', 4, status);
  if (routine.failed()) return;
  float u = 0.1f;
  if (value.found) {
    u = value.real;
    if (u < 0.01f || u > 1.0f) {
      u = u < 0.01f ? 0.01f : 1.0f;
      routine.say(R"( \%\%WARNING:  value of U must be between 0.01 and one.)");
      count_warning();
    }
  }
  zgpf1.harwell_u = u;
  routine.say(R"(\n (Value of Harwell parameter U to be used is  %r.))", u);
  routine.trace();
}

}  // namespace closure_internal

void zgen(const RunOptions& options, const SimulationSetup&, Status& status) {
  const Routine routine("ZGEN  ", status);
  using namespace closure_internal;
  complete_variable_tables(routine);
  if (status.failed()) return;
  routine.say(R"(\n CHOICE OF ECONOMIC ENVIRONMENT)");
  zgcpbc(status);
  if (routine.failed()) return;
  const bool lu_allowed = zgpf1.useeqf && !options.transpose;
  const ClosureSource source = enini(lu_allowed, status);
  if (routine.failed()) return;
  if (!qvcmdf()) return not_built("fqesv (saving at the terminal)", status);
  fqesv(source, options.transpose, status);
  if (routine.failed()) return;
  if (!dqinc1::pgdsim && zgpf1.useeqf) {
    zgpf1.stop_after_closure = true;
    return;
  }
  fqusp(status);
  routine.trace();
}

}  // namespace yarv
