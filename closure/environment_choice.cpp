// The choice of the economic environment: where the closure comes from, and whether it is valid.
#include <vector>

#include "closure/closure_and_shocks.h"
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

// Refuses closure statements beside a statement that takes the whole closure from a file.
bool cmusck(std::string_view phrase, const Routine& routine) {
  bool found = false;
  for (int statement = 1; statement <= qvcm::ncm && !found; ++statement) {
    if (statement_taken(statement)) continue;
    const std::string_view text = statement_text(statement);
    const std::string_view word = text.substr(0, text.find(' '));
    found = icceq2(word, "exogenous") || icceq2(word, "endogenous") || icceq2(word, "swap");
  }
  if (!found) return false;
  routine.say(R"( \%\% Error in command file syntax )");
  routine.say(R"( '%t' cannot be used with statements: \x\n  'exogenous...' 'endogenous...' 'swap...')", phrase);
  routine.say(R"( To modify a existing closure, the statement is :\n \x 'modify closure from .....')");
  return true;
}

bool has_statement(std::string_view phrase) {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement)) continue;
    const std::string_view text = statement_text(statement);
    if (text.size() >= phrase.size() && iccheq(text.substr(0, phrase.size()), phrase)) return true;
  }
  return false;
}

// The closure from the Command file: refused when it must come from a file, which is not built yet.
void enini(Status& status) {
  const Routine routine("ENINI ", status);
  using namespace dqinc1;
  const std::int64_t total = total_components();
  tstlei(total, dqinc5::mmncol, "E 1 110", status);
  if (routine.failed()) return;
  std::int64_t before = 0;
  for (int v = 1; v <= numcvc; ++v) {
    colbfc(v) = static_cast<int>(before);
    before += cvcncp(v);
  }
  if (!qvcmdf()) return not_built("enini (closure chosen at the terminal)", status);
  for (const std::string_view phrase : {"use lu file", "use environment file", "take closure from", "modify closure from"}) {
    if (!has_statement(phrase)) continue;
    if (phrase != "modify closure from" && cmusck(phrase, routine)) return routine.fail("E-Error in command file input");
    return not_built(concat("enini (", phrase, ")"), status);
  }
  enincf(false, status);
  if (routine.failed()) return;
  if (ensum(status)) {
    routine.say(R"(\n(Completed specifying a closure.))");
    return routine.trace();
  }
  if (routine.failed()) return;
  routine.say(R"(\n  Current Closure on Command file:\n%t)", "   [Variables are grouped according to their set arguments.]");
  routine.say(R"(   [Only variables and equations in the condensed system\n%s)", "     are mentioned in this report.]");
  enecl(status);
  routine.say(R"(\n End of Closure on Command file.\n)");
  routine.say(R"(\n \%\% E-Environment not ok for using.\n)");
  if (routine.failed()) return;
  ensum(status);
  if (totrow >= total) {
    routine.say("NEQUAT=%i, NCOL=%i", totrow, total);
    routine.say(R"(\n [That is why required number of exog is shown as %i.])", total - totrow);
  }
  if (!routine.failed()) routine.fail("E - Error in batch mode");
}

// "save Environment file" and "save LU file" need the Environment file, which is not built yet.
void fqesv(Status& status) {
  if (!qvcmdf()) return not_built("fqesv (saving at the terminal)", status);
  for (const std::string_view phrase : {"save environment file", "save lu file"}) {
    if (has_statement(phrase)) return not_built(concat("fqesv (", phrase, ")"), status);
  }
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
    routine.say(R"(\n [ Current closure is valid, namely,\x\n   there are %i exogenous and %i endogenous.])", exogenous,
                endogenous);
    routine.trace();
    return true;
  }
  routine.say(R"(\n [ Closure is not yet valid.\x\n   Current closure : %i exog, %i endog.)", exogenous, endogenous);
  routine.say(R"(   You require     : %i exog, %i endog.  ]\x)", required, static_cast<std::int64_t>(totrow));
  if (exogenous < required) {
    routine.say("   (You require %i more exogenous.)", required - exogenous);
  } else {
    routine.say("   (You require %i more endogenous.)", totrow - endogenous);
  }
  routine.trace();
  return false;
}

void zgcpbc(Status& status) {
  const Routine routine("ZGCPBC", status);
  if (dqcomp::numcp > 0) return not_built("zgcpbc (complementarity variables)", status);
  const std::int64_t total = total_components();
  tstlei(total, dqinc5::sbset1.size(), "E 1 110", status);
  if (routine.failed()) return;
  for (std::int64_t p = 1; p <= total; ++p) dqinc5::sbset1(p) = 'u';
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

void zgen(const RunOptions&, const SimulationSetup&, Status& status) {
  const Routine routine("ZGEN  ", status);
  using namespace closure_internal;
  complete_variable_tables(routine);
  if (status.failed()) return;
  routine.say(R"(\n CHOICE OF ECONOMIC ENVIRONMENT)");
  zgcpbc(status);
  if (routine.failed()) return;
  enini(status);
  if (routine.failed()) return;
  fqesv(status);
  if (routine.failed()) return;
  if (!dqinc1::pgdsim && zgpf1.useeqf) {
    zgpf1.stop_after_closure = true;
    return;
  }
  fqusp(status);
  routine.trace();
}

}  // namespace yarv
