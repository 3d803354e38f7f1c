// The statements on what the run does.
#include "cmdfile/options/statement_groups.h"
#include "frame/common/mslave.h"
#include "frame/common/sh0x.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgincf.h"
#include "frame/common/zgpf1.h"
#include "manref/manref.h"

namespace yarv::option_statements {

namespace {

// Only the presence of either statement counts, not the value given to it: "NSC = no ;" ends in
// the same error as "NSC = yes ;". With neither present, or with an error already held, nothing is
// written.
void refuse_withdrawn_statements(StepwiseRoutine& routine) {
  // Both are looked up, so that a second NSE statement is refused as a repetition even after an NSC one.
  const bool nsc = word_value("nsc =", routine.status).has_value();
  const bool nse = word_value("nse =", routine.status).has_value();
  if (!routine.ok() || (!nsc && !nse)) return;
  routine.say(R"(\n \%\% The statements "NSC = yes|no ;" and %t\n  are no longer available.)",
              R"("NSE = yes|no ;")");
  // The manual reference is printed only while the message above it has gone out without an error;
  // the failure below is raised in either case.
  if (routine.ok()) qvmanref::manreftt("qvd3.14.4", "[See section 14.4 of QVD-3.]", routine.status);
  routine.fail("E-NSC/NSE statements no longer available");
}

// Both ways of asking for servants, the command line and the statement, come through here, so the
// number in use and the maximum start out equal.
void become_master(int servants) {
  mslave::ismaster = true;
  mslave::numberslaves = mslave::maxnumberslaves = servants;
}

}  // namespace

// The letter starts as a blank, which matches none of the tests below, so without a statement the
// option and both closure flags keep the values they had.
void read_simulation_choice(RunOptions& options, StepwiseRoutine& routine) {
  char choice = ' ';
  choose("simulation", choice,
         {{'y', 'y', R"(\n (Doing a simulation.))"},
          {'n', 'n', R"(\n (Not doing a simulation.))"},
          {'a', 'a', R"(\n (Creating SLC and SL4 files for closure analysis.))"},
          {'p', 'p', R"(\n (Creating SLC and SL4 files for analysis of Policy closure.))"}},
         routine);
  // Only "y" and "n" decide this option. With "a" or "p" it keeps its earlier value, and the
  // closure flag set below is what records the choice.
  if (choice == 'y' || choice == 'n') options.no_simulation = choice == 'n';
  if (choice == 'a') zgclospluszeros.on = true;
  if (choice == 'p') zganalpolclosure.on = true;
}

void read_reporting(RunOptions& options, StepwiseRoutine& routine) {
  yes_no("CPU", zgpf1.report_cpu, "Reporting CPU times", "Not reporting CPU times", routine.status);
  refuse_withdrawn_statements(routine);
  choose("EAA", options.echo,
         {{'y', 'y', R"(\n (Echoing all activity.))"}, {'n', 'n', R"(\n (Not echoing all activity.))"}},
         routine);
}

// The "assertions" statement is read after NAS because it overrides it: NAS supplies the starting
// letter, and a letter chosen by the later statement replaces it. With "NAS = yes ;" and
// "assertions = warn ;" the letter goes from n to w, and no_assertions ends up false.
void read_omitted_actions(RunOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  yes_no("NEQ", options.no_equations, "Doing no equations", "Doing equations", status);
  yes_no("NDS", options.no_displays, "Doing no displays", "Doing displays", status);
  yes_no("NWR", options.no_writes, "Doing no writes", "Doing writes", status);
  yes_no("NUD", options.no_updates, "Not doing the final updates", "Doing the final updates", status);
  yes_no("NAS", options.no_assertions, "Doing no assertions", "Doing assertions", status);
  if (!routine.ok()) return;
  // Without the statement NAS decides; a refused one leaves both as they were.
  char treatment = options.no_assertions ? 'n' : 'y';
  choose("assertions =", treatment,
         {{'y', 'y', "(Assertion failures will be treated as fatal.)"},
          {'w', 'w', "(Will only warn about assertion failures.)"},
          {'n', 'n', "(Will ignore any assertion failures.)"}},
         routine);
  if (!routine.ok()) return;
  // Both settings are written from the one letter, so they cannot disagree: doasch is n exactly
  // when no_assertions is true. Code that changes one must change the other.
  zgbas1::doasch = treatment;
  options.no_assertions = treatment == 'n';
}

void read_result_choices(RunOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  // An empty result, as when there is no statement, falls back on the present setting.
  options.ssl = letter_value("SSL", "aln", status).value_or(options.ssl);
  options.sup = letter_value("SUP", "aln", status).value_or(options.sup);
  yes_no("Statements to shock variable with none exogenous are ok", sh0x.none_exogenous_ok,
         R"("Shock <x> = select from .." ok even if <x> has none exogenous)",
         R"("Shock <x> = select from .." not ok if <x> has none exogenous)", status);
  yes_no("levels results", options.levels_results, "Will put levels results on Solution file",
         "Will not put levels results on Solution file", status);
}

// Either spelling of the keyword is accepted, but not both in one run. Both are looked up before
// anything is decided, so that the clash can be seen.
void read_coefficient_initialisation(StepwiseRoutine& routine) {
  const auto with_s = word_value("initialise coefficients", routine.status);
  const auto with_z = word_value("initialize coefficients", routine.status);
  if (!routine.ok() || (!with_s && !with_z)) return;
  // The value is read into a word of 80 characters: what follows them is not looked at.
  constexpr std::size_t value_length = 80;
  const std::string value((with_s ? *with_s : *with_z).substr(0, value_length));
  // The clash is tested first, then the two words, and only what is left is tried as a number.
  if (with_s && with_z) {
    routine.refuse(unexpected_input,
                   R"(\n "INITIALISE COEFFICIENTS =" and\n "INITIALIZE COEFFICIENTS =" cannot both occur.)");
  } else if (icceq2(value, "yes")) {
    zgincf = {true, 0.0f};
    routine.say(R"(\n (Will initialise all coefficients to zero.))");
  } else if (same_text(value, "no")) {  // "no" in lower case only; "yes" in either
    zgincf = {false, 0.0f};
    routine.say(R"(\n (Will not initialise coefficients.))");
  } else if (const std::optional<float> number = qvchtr(value)) {
    // A number both turns initialisation on and gives the starting value: "2.5" stores true and
    // 2.5. The message repeats the text as it was typed, not the converted number.
    zgincf = {true, *number};
    routine.say(R"(\n (Will initialise all coefficients to %t.))", value);
  } else {
    routine.refuse(unexpected_input,
                   R"(\n Problem interpreting "INITIALISE COEFFICIENTS =" statement)"
                   R"(\n  since "%t" does not represent a real number.)",
                   value);
  }
}

// A process that is itself a slave leaves these settings alone. Otherwise a number of servants
// from the command line wins, and the statement is then not even looked up.
void read_servants(const OptionContext& context, StepwiseRoutine& routine) {
  if (mslave::isslave || !routine.ok()) return;
  if (context.servants) {
    become_master(*context.servants);
    return routine.say("[Will be master with %i servants (from command line)]", *context.servants);
  }
  // One description of the statement also takes "y" for one servant. Only n, 1 and 2 are taken here: the
  // statement's prototype allows no, 1 and 2 alone, so the check of the Command file has already refused any
  // other value.
  const std::optional<char> choice = letter_value("servants", "n12", routine.status);
  // Without a statement the optional is empty, so neither branch runs and the master settings stay
  // as they were.
  if (choice == 'n') {
    mslave::ismaster = false;
    routine.say(R"(\n (Will not be a master program.))");
  } else if (choice) {
    // The letter is a digit here, since "n" was dealt with above: '2' less '0' gives 2 servants.
    become_master(*choice - '0');
    routine.say(R"(\n (Will be a master program with %i servants.))", mslave::numberslaves);
  }
}

}  // namespace yarv::option_statements
