// The statements on the approximate and the accurate run of a simulation with complementarities.
#include "cmdfile/options/statement_groups.h"
#include "frame/common/cplog5.h"
#include "frame/common/cplog6.h"
#include "frame/common/cplog7.h"
#include "frame/common/cplog8.h"

namespace yarv::option_statements {

namespace {

void read_approximate_steps(ComplementarityOptions& options, StepwiseRoutine& routine) {
  // Two descriptions disagree here: this statement refuses every number below 1 as fewer than one step, while
  // the reader of a statement's integer takes digits only and would refuse a negative number as no integer.
  // We read the sign, so that every number below 1 gets the one refusal that says what is wrong with it.
  const std::optional<int> steps = signed_integer_value("complementarity steps_approx_run =", routine.status);
  if (!steps) return;
  if (*steps < 1) return routine.fail("E-Must be at least 1 Euler step in approx run");
  options.approximate_run_steps = *steps;
  routine.say(R"(\n (Approximate run will use %i Euler steps.))", *steps);
}

void read_minimum_fraction(ComplementarityOptions& options, StepwiseRoutine& routine) {
  const std::optional<float> fraction =
      real_value("complementarity redo_step_min_fraction =", routine.status);
  if (!fraction) return;
  options.redo_step_min_fraction = *fraction;
  if (*fraction < 0.0f || *fraction > 0.9f) {
    return routine.refuse("E-Unexpected redo_step_min_fraction",
                          R"(\n \%\% redo_step_min_fraction value must be %t)", "between zero and 0.9.");
  }
  routine.say("(Complmentarities: redo_step_min_fraction set at %r.)", *fraction);
}

void read_subtotals_run(const ComplementarityOptions& options, StepwiseRoutine& routine) {
  const std::optional<std::string> word = word_value("complementarity subtotals", routine.status);
  if (!routine.ok()) return;
  if (!word) {
    cplog8.subtotals_on_approximate_run = options.approximate_run;
    return;
  }
  // The value is read into a word of 80 characters: what follows them is not looked at.
  constexpr std::size_t value_length = 80;
  const std::optional<std::string> value = word->substr(0, value_length);
  const std::string start = lower_case(value->substr(0, 2));
  if (start != "ap" && start != "ac") {
    return routine.refuse(unexpected_input,
                          R"(\n \%\% Invalid statement "COMPLEMENTARITY SUBTOTALS = %t")"
                          R"(\n   [Should be "APPROXIMATE" or "ACCURATE" after "=".])",
                          *value);
  }
  cplog8.subtotals_on_approximate_run = start == "ap";
  routine.say(R"(\n (Subtotals will be calculated on %t run.))", start == "ap" ? "approximate" : "accurate");
}

}  // namespace

void read_complementarity(ComplementarityOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  if (!routine.ok()) return;
  yes_no("complementarity do_approx_run", options.approximate_run, "Will do approx run for complementarities",
         "Will not do approx run for complementarities", status);
  yes_no("complementarity report_state_changes", options.report_state_changes,
         "Will report state changes for complementarities",
         "Not reporting state changes for complementarities", status);
  read_approximate_steps(options, routine);
  yes_no("complementarity redo_steps", cplog5.redo_steps,
         "Will redo steps if state changes during approx run",
         "Will not redo steps if state changes during approx run", status);
  read_minimum_fraction(options, routine);
  choose("complementarity state/bound_error =", cplog6.errors_fatal,
         {{'f', true, "(State/bound errors for complementarities will be fatal.)"},
          {'w', false, "(State/bound errors for complementarities will not be fatal.)"}},
         routine);
  yes_no_inverted("complementarity do_acc_run", cplog7.no_accurate_run,
                  "Will do accurate run for complementarities",
                  "Will not do accurate run for complementarities", status);
  read_subtotals_run(options, routine);

  constexpr std::string_view first = R"(\n (Approximate solution will be first subtotal.))";
  if (!routine.ok()) return;
  options.approximate_as_subtotal = ' ';
  choose("complementarity approx_as_subtot =", options.approximate_as_subtotal,
         {{'f', 'f', first},
          {'l', 'l', R"(\n (Approximate solution will be last subtotal.))"},
          {'y', 'f', first},
          {'n', 'n', R"(\n (Approximate solution will not be a subtotal.))"}},
         routine);
}

}  // namespace yarv::option_statements
