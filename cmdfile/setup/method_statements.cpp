// The solution method, its Newton corrections, the step numbers and the subintervals.
#include <algorithm>
#include <array>
#include <functional>

#include "cmdfile/setup/setup_phases.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/newtc.h"
#include "frame/common/newti.h"
#include "frame/common/newtl.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"

namespace yarv::setup_phases {

namespace {

// The first letter of the method's name, from the command line as from the statement. A value whose first
// letter is none of the methods' is refused, as the reader of the command line refuses it: taken for
// Johansen's method, a mistyped name would give the results of one Euler step in place of the method meant.
char read_method_letter(Setup& setup) {
  const std::optional<std::string>& given = setup.request.overrides.method;
  if (!given) return letter_value("method =", "jemgpn", setup.status).value_or('g');
  setup.say(R"([Method is "%t" (command line)])", *given);
  if (const char letter = method_letter_of(*given); letter != ' ') return letter;
  setup.refuse(R"(E-Unexpected value after "-meth=" on command line)",
               R"(\n \%\% Unknown method "%t" on the command line.)"
               R"(\n   Expect johansen, euler, midpoint, gragg or newton.)",
               *given);
  return ' ';
}

void use_johansen(Setup& setup) {
  setup.result.mstsl = {1};
  setup.say(R"(\n (Using Johansen's method.))");
  if (zgrcw1.automatic_accuracy) {
    setup.refuse("E-Johansen and auto accuracy inconsistent", R"( \%\% Automatic accuracy cannot be used %s)",
                 "with Johansen's method");
  }
  // The steps, the subintervals and the Newton statements are not read: the one calculation of one step is
  // the method itself.
}

void read_newton_shock(Setup& setup) {
  const std::optional<std::string> value = word_value("newton shock =", setup.status);
  if (!value) return;
  const char answer = lower_case(*value)[0];
  if (!setup.result.newton) {
    setup.refuse("E - wrong method for newton shock command",
                 R"(\n \%\% For Command file statement "newton shock =..."\x     method must be newton.)");
  } else if (answer == 'y') {
    newtc.mode = 'c';
    setup.say("   (Newton correction added to shocks for each euler step.)");
  } else if (answer == 'n') {
    newtc.mode = 'u';
    setup.say("   (Usual shocks for each euler step.)");
  } else {
    setup.refuse("E-Newton shock not = yes/no", R"(\n \%\% Expect yes or no after "newton shock =" )");
  }
}

void read_corrections_per_step(Setup& setup) {
  // Two descriptions disagree here: the reader of a statement's integer takes digits only, so it would refuse
  // a negative count as no integer, while this statement refuses a negative count as such. We read the sign,
  // so that the refusal names what is wrong with the count.
  const std::optional<int> value = signed_integer_value("newton steps-per-euler =", setup.status);
  if (!value) {
    if (setup.result.newton)
      setup.say("   (Using default Newton steps-per-euler of %i.)", newti.steps_per_euler);
  } else if (!setup.result.newton) {
    setup.refuse("E - wrong method for newton step-per-euler command",
                 R"(\n \%\% For Command file statement %s     method must be newton.)",
                 R"("newton steps-per-euler =...")");
  } else {
    newti.steps_per_euler = *value;
    if (*value < 0) {
      setup.refuse("E-Unexpected Newton steps-per-euler", R"(\n \%\% Newton steps-per-euler must > or = 0.)");
    } else {
      setup.say("   (Newton steps-per-euler set at %i.)", *value);
    }
  }
}

void read_corrections_at_end(Setup& setup) {
  // Read with its sign as well: a negative number is accepted here while its sum with the corrections after
  // each step stays zero or more, and the reader of unsigned integers would refuse every negative number.
  const std::optional<int> value = signed_integer_value("newton extra-steps-at-end =", setup.status);
  if (!value) {
    if (setup.result.newton) {
      setup.say("   (Using default Newton extra-steps-at-end of %i.)", newti.extra_steps_at_end);
    }
  } else if (!setup.result.newton) {
    setup.refuse(
        R"(E - wrong method for "newton extra-steps-at-end" command)",
        R"(\n \%\% For CMF statement "newton extra-steps-at-end =..."\x     method must be newton.)");
  } else {
    newti.extra_steps_at_end = *value;
    if (*value < -newti.steps_per_euler) {
      setup.refuse("E-Unexpected Newton extra-steps-at-end",
                   R"(\n \%\% Newton steps after final step must be > or = 0.)");
    } else {
      setup.say("   (Newton extra-steps-at-end set at %i.)", *value);
    }
  }
}

void read_newton_statements(Setup& setup) {
  read_newton_shock(setup);
  read_corrections_per_step(setup);
  read_corrections_at_end(setup);
  if (setup.result.newton && (newtl.menu_option || newtl.nwt_statement)) {
    setup.refuse("E-NWT not needed with method=newton",
                 R"(\n \%\% NWT = yes ; or NWT option can not be used %s)",
                 R"(with "method = newton" statement.)");
  }
}

// The step numbers of the calculations, from their statement to their report.
class StepNumbers {
 public:
  explicit StepNumbers(Setup& setup) : setup_(setup), steps_(setup.result.mstsl) {}

  void read_statement() {
    statement_ = cmgnck(phrase);
    if (statement_ == 0) return use_default();
    // Each word is converted whole: cut to a fixed width, a long word of leading zeros would lose its digits
    // and become another number.
    const std::string_view text = statement_text(statement_);
    // Each word is converted before it is counted: a word after the third that is not a number is refused as
    // not a number, not as a calculation too many.
    for (const std::string_view word : values_of(statement_)) {
      const std::optional<int> number = qvctip(word);
      if (!number) {
        return setup_.refuse("E-integer steps expected",
                             R"( \%\% Integer number of steps expected but not found.)");
      }
      if (steps_.size() == max_calculations) {
        // The first number too many is marked, under its first character.
        return refuse_at(static_cast<int>(word.data() - text.data()) + 1, "E-Too many solutions requested",
                         R"( \%\% At most %i separate solutions are allowed.)", max_calculations);
      }
      steps_.push_back(*number);
    }
    if (steps_.empty()) setup_.refuse("E-No step numbers", R"( \%\% No step numbers present.)");
  }

  void apply_command_line() {
    const SetupOverrides& overrides = setup_.request.overrides;
    if (overrides.steps) {
      replace_steps(trimmed(*overrides.steps));
    } else if (overrides.calculations) {
      keep_calculations(trimmed(*overrides.calculations));
    }
  }

  void check_count() {
    if (zgrcw1.automatic_accuracy && steps_.size() != max_calculations) {
      refuse("E-Unexpected number of steps specified",
             R"( \%\% Three different step numbers are required if \n%s)",
             "  you specify step numbers and automatic accuracy.");
    }
    if (setup_.ok() && cmgnck(phrase) != 0) {
      refuse("E-Two 'STEPS =' statements", R"(\n \%\% Only one "steps = ... ;" statement is allowed %s)",
             "in a Command file.");
    }
  }

  void check_numbers() {
    const std::string& method = setup_.result.method;
    const auto parity_differs = [](int a, int b) { return a % 2 != b % 2; };
    if (setup_.result.newton && steps_.size() > 1) {
      refuse("E-Newton's method and nmstsl > 1", R"( \%\% For Newton's method, only one number %s not %i.)",
             " after steps is allowed,", steps_.size());
    } else if (std::ranges::adjacent_find(steps_, std::greater_equal()) != steps_.end()) {
      refuse("E-Step numbers not in increasing order",
             R"( \%\% Numbers of steps must be in increasing order.)");
    } else if ((method == "gragg" || method == "midpt") &&
               std::ranges::adjacent_find(steps_, parity_differs) != steps_.end()) {
      refuse("E-Step numbers inconsistent", R"( \%\% For this method, all step numbers %s)",
             "must be even or all must be odd.");
    } else if (steps_.size() == 1 && steps_[0] < 1) {
      // A calculation of no steps, or of a negative number of them, would solve nothing: its shocks are
      // applied in that many steps.
      refuse("E-Number of steps must be at least 1", R"( \%\% The number of steps must be at least 1.)");
    } else if (method == "gragg" && steps_.back() == machine::max_int) {
      // Gragg's method makes one pass more than it has steps, and the passes must be counted.
      refuse("E-Too many steps", R"( \%\% For this method, the number of steps must be below %i.)",
             machine::max_int);
    }
  }

  void report() {
    if (steps_.size() == 3) {
      setup_.say(" (Extrapolating from %i, %i and %i-step solutions.)", steps_[0], steps_[1], steps_[2]);
    } else if (steps_.size() == 2) {
      setup_.say(" (Extrapolating from %i and %i-step solutions.)", steps_[0], steps_[1]);
    } else {
      setup_.say(" (Doing a single %i-step %t solution.)", steps_[0], setup_.result.method);
    }
    // One message made of two texts, with no line end between them: the line is broken only where it is full.
    if (setup_.result.newton) {
      setup_.say(R"( (Each euler step followed by %i newton corrections,\x  with %i extra newton corrections)"
                 " after the last step.)",
                 newti.steps_per_euler, newti.extra_steps_at_end);
    }
  }

 private:
  static constexpr std::string_view phrase = "steps =";

  // Shows the "steps =" statement marked, when there is one, and fails.
  template <class... Arguments>
  void refuse(std::string_view reason, std::string_view format, const Arguments&... arguments) {
    refuse_at(static_cast<int>(phrase.size()) + 2, reason, format, arguments...);
  }

  // The same with the mark at a given character of the statement.
  template <class... Arguments>
  void refuse_at(int position, std::string_view reason, std::string_view format,
                 const Arguments&... arguments) {
    if (statement_ != 0) mark_statement(statement_, position, setup_.status);
    setup_.refuse(reason, format, arguments...);
  }

  void use_default() {
    if (zgrcw1.automatic_accuracy) {
      steps_ = {2, 4, 6};
      return;
    }
    refuse(
        "E-Number of steps not specified",
        R"(\n \%\% Number of steps has not been specified.\n (Put a statement of the form\n  "steps = ... ;"\n%s)",
        " in your Command file.)");
  }

  void replace_steps(std::string_view list) {
    if (!steps_option_is_valid(list)) {
      return setup_.fail(R"(E-Expect up to 3 integers after "-steps=" on command line)");
    }
    steps_ = *qvpli(list);
    setup_.say(" [Steps set as %t (from command line).]", list);
  }

  // The digits are the positions of the calculations that are kept. A position beyond the calculations
  // defined would make a calculation of a step number that nothing gave; it is refused, with a line that
  // says why, since the status alone would not.
  void keep_calculations(std::string_view digits) {
    if (digits.empty()) return setup_.fail("E-No values after -msc= on command line");
    const std::string reason = concat(R"(E-Unexpected value after "msc=" on command line:)", digits);
    constexpr std::array choices = {"1", "2", "3", "12", "13", "23"};
    if (std::find(choices.begin(), choices.end(), digits) == choices.end()) return setup_.fail(reason);
    if (digits.back() - '0' > std::ssize(steps_)) {
      return setup_.refuse(reason,
                           R"(\n \%\% "-msc=%t" asks for calculation number %t, but the number of)"
                           R"(\n   multi-step calculations is only %i.)",
                           digits, digits.back(), steps_.size());
    }
    std::vector<int> kept;
    for (const char digit : digits) kept.push_back(steps_[digit - '1']);
    steps_ = kept;
    if (kept.size() == 1)
      return setup_.say(" [Doing a single %i-step solution (from command line).]", kept[0]);
    setup_.say(" [Doing %i and %i-step solutions (from command line).]", kept[0], kept[1]);
  }

  Setup& setup_;
  std::vector<int>& steps_;
  int statement_ = 0;
};

void read_subintervals(Setup& setup) {
  std::optional<int> number = setup.request.overrides.subintervals;
  if (number) {
    setup.say("[Using %i subintervals (command line)]", *number);
  } else {
    // Read with its sign, as the Newton counts are: this statement refuses every number below 1 with its own
    // message, while the reader of unsigned integers would refuse a negative number as no integer at all.
    number = signed_integer_value("subintervals =", setup.status);
  }
  if (!number) {
    if (!zgrcw1.automatic_accuracy) return;
    zgpf1.nsubint = 2;
    return setup.say("(Setting 2 subintervals initially, by default.)");
  }
  if (*number < 1) {
    return setup.refuse("E-Subinterval number problem",
                        R"(\n \%\% Error in "subintervals =" statement in Command file:)"
                        R"(\n  Number of subintervals must be at least 1.)");
  }
  zgpf1.nsubint = *number;
  if (setup.result.extrapolating || setup.result.method == "path") {
    setup.say(R"(\n (Number of subintervals is %i.))", *number);
  } else if (*number != 1) {
    setup.refuse("E-Subinterval/steps problem",
                 R"(\n \%\% You have specified %i subintervals but are only\n%s.)"
                 R"(\n  You must extrapolate from 2 or 3 multi-step \n%s.)",
                 *number, "    doing a single multi-step calculation",
                 "   calculations when you specify more than one subinterval");
  }
}

void read_steps(Setup& setup) {
  SimulationSetup& result = setup.result;
  const bool path = result.method == "path";
  StepNumbers steps(setup);
  // Each step is taken only while nothing has been refused: after a refusal no statement is taken, and
  // neither the step numbers nor the subintervals are set.
  if (path) {
    result.mstsl = {1};
  } else {
    read_newton_statements(setup);
    if (setup.ok()) steps.read_statement();
  }
  if (setup.ok()) steps.apply_command_line();
  if (setup.ok() && !path) steps.check_count();
  if (!setup.ok()) return;

  zgpf1.nmstsl = static_cast<int>(result.mstsl.size());
  result.extrapolating = zgpf1.nmstsl > 1;
  setup.say(result.newton ? R"(\n (Method is newton.)" : R"(\n (Method is %t.))", result.method);
  steps.check_numbers();
  if (!setup.ok()) return;
  steps.report();
  read_subintervals(setup);
  // The final check of an extrapolated run. The step numbers are never negative and increase strictly, with
  // the parity of their method, so only the first can fail it. A run with a Command file is never in recovery
  // mode, so the numbers are not asked for again.
  if (result.extrapolating && result.mstsl[0] < 1) {
    setup.refuse(unexpected_input, " Each answer must be at least one.");
  }
}

}  // namespace

void read_method_and_steps(Setup& setup) {
  const char letter = read_method_letter(setup);
  if (!setup.ok()) return;

  // Johansen's and Newton's methods are Euler's, with one step and with corrections.
  setup.result.method = letter == 'g' ? "gragg" : letter == 'm' ? "midpt" : letter == 'p' ? "path" : "euler";
  if (letter == 'j') return use_johansen(setup);
  if (letter == 'n') {
    setup.result.newton = newtl.method = true;
    newtl.ask_each_step = false;
  }
  read_steps(setup);
}

}  // namespace yarv::setup_phases

namespace yarv {

char method_letter_of(std::string_view given) {
  const std::string word = lower_case(trimmed(given));
  constexpr std::string_view letters = "jemgpn";
  return !word.empty() && letters.find(word[0]) != std::string_view::npos ? word[0] : ' ';
}

// An empty list is refused as well: it would leave the run with no calculation to make.
bool steps_option_is_valid(std::string_view list) {
  const std::optional<std::vector<int>> steps = qvpli(list);
  return steps && !steps->empty() && std::ssize(*steps) <= max_calculations;
}

}  // namespace yarv
