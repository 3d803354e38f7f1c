// The choice of the economic environment: where the closure comes from, and whether it is valid.
#include <algorithm>
#include <vector>

#include "closure/closure_and_shocks.h"
#include "closure/internal/closure_files.h"
#include "closure/internal/closure_modification.h"
#include "closure/internal/closure_statements.h"
#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/environment_choice.h"
#include "closure/pointer_lists.h"
#include "cmdfile/cmdfile.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"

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
      // More condensed variables than the tables have room for cannot be the count of the Auxiliary files
      // either; they are refused before the tables are written past their end.
      if (condensed > mmncvc) return refuse_damaged_files(routine, "E - NUMCVC incorrect");
      cvcnin(condensed) = count;
      for (int k = 1; k <= count; ++k) {
        // The tables come from the Auxiliary files: too many argument sets is their damage, refused as such
        // rather than as the program's own fault.
        if (++next_set > dcvcsn) return refuse_damaged_files(routine, "E-DCVCSN error");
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
    // A levels name beyond the room of its table is not stored: the count is then wrong and refused below.
    if (++listed <= mmnbvc) bvclvn(listed) = levels_name;
    if (vcstat(v) == 'c' && ++condensed <= mmncvc) cvclvn(condensed) = levels_name;
  }
  // The counts of condensed and backsolved variables come from the Auxiliary files with the tables: tables that
  // disagree with them are those files' damage, refused as such rather than as the program's own fault.
  if (condensed != numcvc) return refuse_damaged_files(routine, "E - NUMCVC incorrect");
  if (listed != numbvc) return refuse_damaged_files(routine, "E - NUMBVC incorrect");
}

// Every component exogenous ('x') or every one endogenous ('n'); both lists then have no entries. The closure
// status list is set to match, as every other source of the closure leaves it in step with the counts, so that
// it never holds the statuses of an earlier source (or the complementarity presets) beside these counts.
void set_all(char status_character) {
  using namespace dqinc1;
  for (int v = 1; v <= numcvc; ++v) {
    excmp(v) = status_character == 'x' ? cvcncp(v) : 0;
    endcmp(v) = cvcncp(v) - excmp(v);
  }
  dqinc5::texlst = dqinc5::tndlst = 0;
  for (std::int64_t p = 1; p <= total_components(); ++p) dqinc5::sbset1(p) = status_character;
}

// The exogenous components chosen variable by variable, among all components, through the menu with its one
// way of choosing; the rest are endogenous.
bool choose_exogenous_at_terminal(const Routine& routine) {
  using namespace dqinc1;
  Status& status = routine.status();
  const std::int64_t total = total_components();
  const std::span<char> status_list = dqinc5::sbset1.slice(1, total);
  // Two lists of a place for every component: without the memory for them it is this routine's allocation
  // failure.
  std::vector<char> every;
  std::vector<char> chosen;
  if (!make_work_vector(routine, every, total, 'y') || !make_work_vector(routine, chosen, total, 'n'))
    return false;
  if (!chss({.from = " ", .to = "exogenous", .letters = "s", .allowed = every, .arguments_known = false}, chosen,
            status)) {
    routine.trace();
    return false;
  }
  std::transform(chosen.begin(), chosen.end(), status_list.begin(), [](char c) { return c == 'y' ? 'x' : 'n'; });
  std::int64_t position = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const auto own =
        status_list.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(cvcncp(v)));
    excmp(v) = static_cast<int>(std::count(own.begin(), own.end(), 'x'));
    endcmp(v) = cvcncp(v) - excmp(v);
    position += cvcncp(v);
  }
  ssctl('x', status_list, 1, numcvc, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc),
        dqinc5::exlst.slice(1, dqinc5::exlst.size()), "MMLIST", dqinc5::texlst, status);
  if (!status.failed())
    ssctl('n', status_list, 1, numcvc, cvcncp.slice(1, numcvc), endcmp.slice(1, numcvc),
          dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", dqinc5::tndlst, status);
  return !routine.failed();
}

// Asks whether the user really gives up; false sends the user back to the start.
bool give_up(const Routine& routine) {
  if (!qvrec()) return true;
  routine.say(R"(\nAre you sure?   [Y/n])");
  return routine.failed() || ansck(" yn", routine.status()) != 'n';
}

// Without a Command file: the start menu and the decision on the closure found, which the user may take,
// modify at the terminal or replace by one chosen variable by variable.
ClosureSource enini_at_terminal(bool lu_allowed, std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  ClosureSource source;
  while (true) {
    routine.say(R"(\nHow do you want to start specifying your closure ?)");
    if (qvfprt()) {
      routine.say("    From an EXISTING closure (which you %s", "may modify if you wish)?   [e]");
      routine.say("    By responding to PROMPTS about the v%s", "ariables one at a time?    [p]");
      routine.say("    By setting all components of all var%s", "iables EXOGENOUS?          [x]");
      routine.say("    By setting all components of all var%s", "iables ENDOGENOUS?         [n]");
      routine.say("    GIVE UP trying to specify a closure%s", "                            [g]");
      routine.say(R"(\nPlease enter your choice now.   )");
    } else {
      routine.say(" E(xisting) P(rompts) X(exogenous) N(endogenous)%s", " G(ive up)");
    }
    if (routine.failed()) return source;
    const char start = ansck("epxng", status);
    if (routine.failed()) return source;
    zglg1.uselu = false;
    if (start == 'g') {
      if (routine.failed()) return source;
      if (give_up(routine)) {
        source.given_up = true;
        return source;
      }
      continue;
    }
    if (start == 'p') {
      if (!choose_exogenous_at_terminal(routine)) return source;
    } else if (start == 'e') {
      routine.say(R"(Is the closure on an ENVIRONMENT file [e],\n%s)",
                  "a SOLUTION file [s], or on a LU file [l]?");
      source = {};
      source.kind = routine.failed() ? 'e' : ansck("esl", status);
      if (routine.failed()) return source;
      // The decomposition of an LU file is wanted unless the user takes only its closure.
      source.lu_wanted = source.kind == 'l';
      const bool read = read_closure_file(source, lu_allowed, status);
      if (status.failed()) return source;
      if (!read) continue;
    } else {
      set_all(start);
    }
    // The decision on the closure found; a modified closure is decided on again.
    bool start_again = false;
    while (!start_again) {
      const bool valid = ensum(status);
      if (routine.failed()) return source;
      if (valid && qvfprt()) {
        routine.say(R"(\nDo you wish to USE this closure? %s)", "     [U]   (the default)");
        routine.say(R"(\n                   or MODIFY it? %s)", "     [m]");
      } else if (valid) {
        routine.say(R"(\n U(se) M(odify) S(tart again) G(ive up) ?)");
      } else {
        routine.say(R"(\nType a CARRIAGE RETURN (or [m]) if you wish)");
        routine.say(" to modify the current exogenous/endogenous split.");
      }
      if (!valid || qvfprt()) {
        routine.say("(Alternativly, type [s] to start again");
        routine.say("                 or [g] to give up trying%s", " to specify a closure.)");
      }
      if (routine.failed()) return source;
      char answer = ansck(valid ? " musg" : " msg", status);
      if (routine.failed()) return source;
      if (answer == ' ') answer = valid ? 'u' : 'm';
      if (answer != 'u' && zglg1.uselu) {
        zglg1.uselu = false;
        clseq(zgun1.envun, "keep", status);
      }
      if (answer == 'u') {
        routine.say(R"(\n(Completed specifying a closure.))");
        routine.trace();
        return source;
      }
      if (answer == 'm') {
        // An aborted modification goes back to the start.
        const bool finished = enmod(creation, status);
        if (routine.failed()) return source;
        start_again = !finished;
        continue;
      }
      if (answer == 'g' && give_up(routine)) {
        source.given_up = true;
        return source;
      }
      start_again = true;
    }
  }
}

// The closure from the Command file: its closure statements, or a closure on a file that they may modify.
ClosureSource choose_closure(bool lu_allowed, std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  // No LU decomposition is to be read until a source of the closure asks for it: a closure from the closure
  // statements alone leaves the flag clear.
  zglg1.uselu = false;
  const std::int64_t total = total_components();
  tstlei(total, dqinc5::mmncol, "E 1 110", status);
  if (routine.failed()) return {};
  std::int64_t before = 0;
  for (int v = 1; v <= numcvc; ++v) {
    colbfc(v) = static_cast<int>(before);
    before += cvcncp(v);
  }
  if (!qvcmdf()) return enini_at_terminal(lu_allowed, creation, routine);
  // The helpers report their failures under this routine's name.
  ClosureSource source = closure_source(lu_allowed, status);
  if (status.failed()) return source;
  if (source.kind != 0) {
    read_closure_file(source, lu_allowed, status);
    if (status.failed()) return source;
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
  if (routine.failed()) return source;
  enecl(status);
  routine.say(R"(\n End of Closure on Command file.\n\x\n \%\% E-Environment not ok for using.\n)");
  if (routine.failed()) return source;
  ensum(status);
  if (totrow >= total) {
    routine.say(R"(NEQUAT=%i, NCOL=%i\x\n [That is why required number of exog is shown as %i.])", totrow, total,
                total - totrow);
  }
  if (!routine.failed()) routine.fail("E - Error in batch mode");
  return source;
}

// The lines of the reports and menus, the texts of the statements and the lists of the choice are made on the
// heap: memory refused for one of them is this routine's allocation failure, with its trace line, and not an
// exception past it.
ClosureSource enini(bool lu_allowed, std::string_view creation, Status& status) {
  const Routine routine("ENINI ", status);
  ClosureSource source;
  with_work_arrays(routine, [&] { source = choose_closure(lu_allowed, creation, routine); });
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
  // The lines are made on the heap as they are written: a lack of memory for them is this routine's
  // allocation failure.
  with_work_arrays(routine, [&] {
    if (exogenous == required) {
      routine.say(
          R"(\n [ Current closure is valid, namely,\x\n   there are %i exogenous and %i endogenous.])",
          exogenous, endogenous);
      return;
    }
    routine.say(R"(\n [ Closure is not yet valid.\x\n   Current closure : %i exog, %i endog.)", exogenous,
                endogenous);
    routine.say(R"(   You require     : %i exog, %i endog.  ]\x)", required,
                static_cast<std::int64_t>(totrow));
    if (exogenous < required) {
      routine.say("   (You require %i more exogenous.)", required - exogenous);
    } else {
      routine.say("   (You require %i more endogenous.)", totrow - endogenous);
    }
  });
  routine.trace();
  return exogenous == required;
}

namespace {

// The body of fqusp, under its memory guard: the messages, the Command-file value and the record of an LU
// file take the heap.
void choose_harwell_u(const Routine& routine) {
  Status& status = routine.status();
  float u = 0.1f;
  bool given = true;
  if (zglg1.uselu) {
    // The decomposition on the LU file was made with its own U.
    FixedText<2> write_type;
    qvflwt("rd", zgun1.envun, write_type, status);
    if (routine.failed()) return;
    if (write_type.trimmed() == "4b") {
      posfil(zgun1.envun, "UVAL", status);
      if (routine.failed()) return;
      InputRecord record(zgun1.envun);
      record.skip(4);
      u = record.real();
      if (record.failed(routine)) return;
    } else {
      getrmc(zgun1.envun, "UVAL", std::span<float>(&u, 1), {1, 1}, {1, 1}, status);
      if (routine.failed()) return;
    }
    routine.say(R"(\n Value of U from old LU file is %r)", u);
  } else if (qvcmdf()) {
    const CommandValue value = cmpsc("harwell parameter =", 'r', 4, status);
    if (routine.failed()) return;
    given = value.found;
    if (given) u = value.real;
  } else {
    routine.say(R"(\n  Type in the value of the Harwell parameter %s.)", "for the sparse matrix routines");
    routine.say("  (It must be between zero and one.)");
    if (routine.failed()) return;
    u = qvinrl(status);
    if (routine.failed()) return;
  }
  if (given) {
    if (u < 0.01f || u > 1.0f) {
      u = u < 0.01f ? 0.01f : 1.0f;
      routine.say(R"( \%\%WARNING:  value of U must be between 0.01 and one.)");
      if (routine.failed()) return;
      count_warning();
      status = "W-U must be between 0.01 and one";
    }
  }
  zgpf1.harwell_u = u;
  routine.say(R"(\n (Value of Harwell parameter U to be used is  %r.))", u);
}

}  // namespace

void fqusp(Status& status) {
  const Routine routine("FQUSP", status);
  with_work_arrays(routine, [&] { choose_harwell_u(routine); });
  routine.trace();
}

}  // namespace closure_internal

void keep_closure_so_far(Status& status) {
  using namespace dqinc1;
  const std::int64_t total = closure_internal::total_components();
  const bool listed = total <= dqinc5::sbset1.size();
  const std::span<char> status_list = dqinc5::sbset1.slice(1, listed ? total : 0);
  std::int64_t position = 0;
  for (int v = 1; v <= numcvc; ++v) {
    excmp(v) = endcmp(v) = 0;
    if (!listed) continue;
    const auto own =
        status_list.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(cvcncp(v)));
    excmp(v) = static_cast<int>(std::count(own.begin(), own.end(), 'x'));
    endcmp(v) = static_cast<int>(std::count(own.begin(), own.end(), 'n'));
    position += cvcncp(v);
  }
  dqinc5::texlst = dqinc5::tndlst = 0;
  if (!listed) return;
  // The lists are built from the counts just taken, so only their capacity can fail, which ssctl reports.
  ssctl('x', status_list, 1, numcvc, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc),
        dqinc5::exlst.slice(1, dqinc5::exlst.size()), "MMLIST", dqinc5::texlst, status);
  if (!status.failed())
    ssctl('n', status_list, 1, numcvc, cvcncp.slice(1, numcvc), endcmp.slice(1, numcvc),
          dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", dqinc5::tndlst, status);
}

namespace {

void choose_environment(const RunOptions& options, std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  using namespace closure_internal;
  // The default suffixes of Solution, Environment and LU files are looked up where a name of such a file is
  // settled, not here first: the table holds all three, so the lookup cannot fail, and nothing is to be had
  // from it before a file is named.
  complete_variable_tables(routine);
  if (status.failed()) return;
  routine.say(R"(\n CHOICE OF ECONOMIC ENVIRONMENT)");
  if (routine.failed()) return;
  zgcpbc(status);
  if (routine.failed()) return;
  const bool lu_allowed = zgpf1.useeqf && !options.transpose;
  // No work lists of MMCOMP places are taken here for the whole choice: each way of choosing that works on
  // component lists (the choice by prompts, the closure statements, the modification at the terminal) makes
  // the lists it needs itself, of the length it needs, so that a closure taken whole from a file needs none.
  const ClosureSource source = enini(lu_allowed, creation, status);
  if (routine.failed()) return;
  // An LU file made by the other sparse package than the run's is refused as soon as the closure has taken it,
  // with the advice of the first step, so that the shocks and the equations are not built only to be thrown
  // away when that step finds it out.
  if (zglg1.uselu && dqinc1::pgdsim) check_lu_file_package(options.use_ma48, status);
  if (routine.failed()) return;
  if (source.given_up) {
    zgpf1.stop_after_closure = true;
    return;
  }
  // A closure saved while it was modified at the terminal has taken the unit already; that unit is kept, so
  // that it is not lost under a second one taken for the same use.
  if (zgun1.saveun == 0) zgun1.saveun = new_unit("SAVEUN", status);
  if (routine.failed()) return;
  fqesv(source, options.transpose, creation, status);
  if (routine.failed()) return;
  if (!dqinc1::pgdsim && zgpf1.useeqf) {
    zgpf1.stop_after_closure = true;
    return;
  }
  fqusp(status);
}

}  // namespace

// The main program is the one caller of zgen and of enini, and they take no caller code: there is no code to
// refuse ("E-Unexpected CALLER: ").
// The lines of its reports are made on the heap: memory refused for one of them is this routine's allocation
// failure, with its trace line, and not an exception past it.
void zgen(const RunOptions& options, const SimulationSetup&, std::string_view creation, Status& status) {
  const Routine routine("ZGEN  ", status);
  with_work_arrays(routine, [&] { choose_environment(options, creation, routine); });
  routine.trace();
}

}  // namespace yarv
