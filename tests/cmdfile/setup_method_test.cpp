/*
 * Runs the simulation set-up on short Command file texts, some with command-line options beside
 * them, and checks what it decides about method, step numbers, subintervals, Newton corrections,
 * accuracy and range tests. A test fills in a SetupRun, calls set_up, and then reads the status,
 * the terminal text, the returned set-up and the frame globals that the phase writes. Successful
 * method runs are folded into one line of text by a helper, so a table row can state the whole
 * outcome. Refused runs are checked for their reason and for what had or had not been set when
 * they stopped. Tests that preset a global do so before set_up, with a value that the run would
 * not give it.
 */
#include "cmdfile/statement_access.h"
#include "frame/common/newtc.h"
#include "frame/common/newti.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "tests/cmdfile/setup_run.h"
#include "tests/support/statement_marker.h"

namespace yarv::test {
namespace {

// Method, steps, subintervals and the range tests of initial and updated values.
std::string summary(const SimulationSetup& setup) {
  // The number of solutions is held twice, as a global count and as the length of the list.
  // Checking here that they agree covers each successful case that is summarised.
  EXPECT_EQ(zgpf1.nmstsl, std::ssize(setup.mstsl));
  // One step number is a single solution; two or three are extrapolated from.
  EXPECT_EQ(setup.extrapolating, setup.mstsl.size() > 1);
  // Newton's method keeps an underlying method for its steps, so both are named: "method = newton
  // ; steps = 4 ;" gives "newton/euler 4 x1 ww".
  std::string text = setup.newton ? "newton/" + setup.method : setup.method;
  for (const int steps : setup.mstsl) text += " " + qvaitc(steps);
  // The last two letters are the range tests, initial values first and updated values second. "ne"
  // therefore means no test of initial values and a test of extrapolated updated values only.
  // Without automatic accuracy they default to "ww", with it to "yb".
  return text + " x" + qvaitc(zgpf1.nsubint) + (zgrcw1.automatic_accuracy ? " auto " : " ") + zgrcw2.initial +
         zgrcw2.updated;
}

// The rows cover defaults, statements and options that replace them. Automatic accuracy alone
// supplies steps 2 4 6 and 2 subintervals, but a statement's "subint = 3" is kept.
TEST(SetupMethod, CommandFileAndCommandLineDecideTheCalculations) {
  const struct {
    std::string text;
    // The calculations option picks solutions by position from the statement's step numbers: "23"
    // on 2 4 6 leaves 4 and 6. A steps option replaces the list whole, so with "3,6,9" the
    // calculations value "1" does not cut it down to 3.
    SetupOverrides overrides;
    // The message is only a fragment that must occur somewhere on the terminal, so a row can name
    // the part of a longer line that tells its case apart.
    std::string summary, message;
  } cases[] = {
      {"method = johansen ;", {}, "euler 1 x1 ww", "(Using Johansen's method.)"},
      {"method = euler ; steps = 2 4 5 ;",
       {},
       "euler 2 4 5 x1 ww",
       "(Extrapolating from 2, 4 and 5-step solutions.)"},
      {"method = mid ; steps = 3 5 ; subint = 4 ;", {}, "midpt 3 5 x4 ww", "(Number of subintervals is 4.)"},
      {"steps = 2 4 6 ;", {}, "gragg 2 4 6 x1 ww", "(Method is gragg.)"},
      {"steps = 7 ; subint = 1 ;", {}, "gragg 7 x1 ww", "(Doing a single 7-step gragg solution.)"},
      {"steps = 0000000000000000000004 ;", {}, "gragg 4 x1 ww", "(Doing a single 4-step gragg solution.)"},
      {"method = newton ; steps = 4 ;", {}, "newton/euler 4 x1 ww", "followed by 2 newton corrections,"},
      {"automatic accuracy = yes ;", {}, "gragg 2 4 6 x2 auto yb", "(Setting 2 subintervals initially"},
      {"steps = 1 3 5 ; subint = 3 ;",
       {.automatic_accuracy = true},
       "gragg 1 3 5 x3 auto yb",
       "(command line)"},
      {"steps = 2 ; range test upd val = ext ; range test init val = no ;",
       {},
       "gragg 2 x1 ne",
       "Will not range test"},
      {"steps = 2 4 ; subint = 9 ;",
       {.subintervals = 3, .method = "MIDPOI"},
       "midpt 2 4 x3 ww",
       "[Using 3 subintervals"},
      {"method = euler ; steps = 2 ;",
       {.steps = "3,6,9", .calculations = "1"},
       "euler 3 6 9 x1 ww",
       "as 3,6,9"},
      {"steps = 2 4 6 ;", {.calculations = "23"}, "gragg 4 6 x1 ww", "[Doing 4 and 6-step solutions"},
      {"steps = 2 4 6 ;", {.calculations = "3"}, "gragg 6 x1 ww", "[Doing a single 6-step solution"},
      {"subint = 3 ;", {.method = "path"}, "path 1 x3 ww", "(Method is path.)"},
      // On the command line, as in the statement, the first letter names the method.
      {"steps = 2 4 ;", {.method = "garbag"}, "gragg 2 4 x1 ww", R"([Method is "garbag" (command line)])"},
      {"steps = 2 ;", {.method = "Eulre"}, "euler 2 x1 ww", "(Doing a single 2-step euler solution.)"},
  };
  for (const auto& [text, overrides, expected, message] : cases) {
    SCOPED_TRACE(text);
    SetupRun run(text);
    run.request.overrides = overrides;
    run.set_up();
    // A refused run may have stopped before the method or the steps were settled, so its summary
    // would say nothing useful; the case ends here with the terminal text.
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(summary(run.result), expected);
    EXPECT_THAT(run.terminal(), HasSubstr(message));
    EXPECT_EQ(qvwrn("hm"), 0);
  }
}

// Johansen's method fixes one solution of one step and one subinterval, so statements and options
// that would say otherwise are passed over without a refusal.
TEST(SetupMethod, JohansenReadsNeitherStepsNorSubintervals) {
  const SetupOverrides none{};
  const SetupOverrides command_line{.subintervals = 3, .steps = "2,4"};
  // The second pass adds the command line's own steps and subintervals, which must be passed over
  // just as the statements are.
  for (const SetupOverrides& overrides : {none, command_line}) {
    SetupRun run("method = johansen ; steps = 2 4 6 ; subintervals = 3 ; newton shock = yes ;");
    run.request.overrides = overrides;
    // Neither the 3 of the statement and the option nor the 1 that is expected, so the "x1" of the
    // summary shows that the set-up itself gave the value.
    zgpf1.nsubint = 5;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(summary(run.result), "euler 1 x1 ww");
    EXPECT_EQ(qvwrn("hm"), 0) << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("steps")));
    // The statements are still there to be taken.
    EXPECT_NE(cmgnck("steps"), 0);
    EXPECT_NE(cmgnck("subintervals"), 0);
    // With another method that is not Newton's, "newton shock" is refused as belonging to the
    // wrong method. Here it is not even read, which is why the run succeeds.
    EXPECT_NE(cmgnck("newton shock"), 0);
  }
}

// A run that does not extrapolate is given one subinterval once its work files up to the E2K file are open; a
// refusal before then leaves the number as it was.
TEST(SetupMethod, ARefusalBeforeTheWorkFilesLeavesTheSubintervalsAsTheyWere) {
  // The empty statement lets the run through, and the preset 5 becomes 1. The BCV statement is
  // refused before the files are open, and the 5 remains.
  const std::pair<std::string, int> cases[] = {{"", 1}, {"BCV file = x ;", 5}};
  for (const auto& [statement, subintervals] : cases) {
    SCOPED_TRACE(statement);
    SetupRun run("method = johansen ; " + statement);
    zgpf1.nsubint = 5;
    run.set_up();
    EXPECT_EQ(run.status.text(), statement.empty() ? "" : "E-BCV files no longer produced") << run.terminal();
    EXPECT_EQ(zgpf1.nsubint, subintervals);
  }
}

// A refusal ends the phase where it is: no later statement is taken, and neither the step numbers nor the
// subintervals are given by a statement, the command line or a default after it.
TEST(SetupMethod, ARefusalTakesNothingAfterIt) {
  // Each row stops at a different check, and what was settled by then is compared with what was
  // not.
  const struct {
    std::string text;
    SetupOverrides overrides;
    std::string_view reason;
    // The list is filled before the numbers are checked together, so {4, 2} is still there after
    // its order is refused. With "3,5" on the command line but no "steps =" statement it stays
    // empty: the option does not stand in for the missing statement.
    std::vector<int> steps;   // the step numbers taken before the refusal
    std::string_view unread;  // a statement that is still there to be taken, if any
  } cases[] = {
      {"automatic accuracy = yes ; steps = 2 4 5 ;", {}, "E-Step numbers inconsistent", {2, 4, 5}, ""},
      {"steps = 4 2 ; subintervals = 3 ;", {.subintervals = 3}, "E-Step numbers not in increasing order", {4, 2},
       "subintervals"},
      {"newton shock = yes ; steps = 2 4 ;", {}, "E - wrong method for newton shock command", {}, "steps"},
      {"subintervals = 3 ;", {.steps = "3,5"}, "E-Number of steps not specified", {}, "subintervals"},
      {"automatic accuracy = yes ; steps = 2 4 ; steps = 6 ;", {}, "E-Unexpected number of steps specified",
       {2, 4}, "steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetupRun run(c.text);
    run.request.overrides = c.overrides;
    // A number that no row asks for. The second row gives 3 both by statement and by option, so a
    // 5 at the end shows that neither was applied.
    zgpf1.nsubint = 5;
    run.set_up();
    run.expect_refusal(c.reason, "", "ZGONDF");
    EXPECT_EQ(zgpf1.nsubint, 5);
    EXPECT_EQ(run.result.mstsl, c.steps);
    if (!c.unread.empty()) {
      // A nonzero result means that the statement can still be taken. In the last row the first
      // "steps =" statement has been used, and it is the second, "steps = 6", that is found.
      EXPECT_NE(cmgnck(c.unread), 0);
    }
  }
}

// A list that cannot be read, being empty or holding a word, is refused without a display of the
// statement. A list that was read but is too long, out of order or given twice is displayed.
TEST(SetupMethod, OnlyTheLaterErrorsOfTheStepsStatementShowIt) {
  const std::pair<std::string, bool> cases[] = {
      {"steps = 2 x ;", false}, {"steps = ;", false}, {"steps = 2 4 6 8 ;", true}, {"steps = 4 2 ;", true},
      {"steps = 2 4 ; steps = 6 ;", true}};
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    SetupRun run(text);
    run.set_up();
    // Without this, a row that expects no display would also pass on a run that was not refused at
    // all.
    ASSERT_TRUE(run.status.failed());
    // The display must come exactly once. With two "steps =" statements it is still number 1, the
    // first of them, that is shown.
    EXPECT_EQ(run.lines_with("Semantic error in Command file statement number 1").size(), shown ? 1u : 0u)
        << run.terminal();
  }
}

// An extra count below zero is allowed within limits: -1 is taken here, while -3 is refused.
TEST(SetupMethod, NewtonStatements) {
  SetupRun run("method = newton ; steps = 3 ; newton shock = no ; newton steps = 1 ; newton extra = -1 ;");
  run.set_up();
  EXPECT_EQ(run.status.text(), "");
  // The letter that "newton shock = no" leaves in the mode.
  EXPECT_EQ(newtc.mode, 'u');
  EXPECT_EQ(newti.steps_per_euler, 1);
  EXPECT_EQ(newti.extra_steps_at_end, -1);
  // Both counts are reported in one message, which is broken only where the line is full.
  EXPECT_THAT(run.terminal(), HasSubstr("  (Each euler step followed by 1 newton corrections,  with -1\n"
                                        "  extra newton corrections after the last step.)\n"));
}

// A count of Newton corrections is taken before it is checked: a refused one is left in its place.
TEST(SetupMethod, ARefusedCountOfNewtonCorrectionsIsTakenAsGiven) {
  const struct {
    std::string statement;
    std::string_view reason;
    // The values left after the refusal. Corrections per step are read first, so when -1 is
    // refused there the count for the end has not been reached and keeps its preset 7. In the
    // second row 1 has passed its check and -3 is stored before it fails.
    int per_step, at_end;
  } cases[] = {
      {"newton steps = -1 ;", "E-Unexpected Newton steps-per-euler", -1, 7},
      {"newton steps = 1 ; newton extra = -3 ;", "E-Unexpected Newton extra-steps-at-end", 1, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    SetupRun run("method = newton ; steps = 2 ; " + c.statement);
    // Set ahead of the run so that an untouched count can be told from one that was read.
    newti.extra_steps_at_end = 7;
    run.set_up();
    run.expect_refusal(c.reason, "", "ZGONDF");
    EXPECT_EQ(newti.steps_per_euler, c.per_step);
    EXPECT_EQ(newti.extra_steps_at_end, c.at_end);
  }
}

// The same statements are used for all three rows and only the options differ, so a change in a
// setting comes from the options alone.
TEST(SetupAccuracy, StatementsCountOnlyWithAutomaticAccuracyAndYieldToTheCommandLine) {
  const std::string statements =
      "steps = 2 4 6 ; scale equations = yes ; accuracy figures = 6 ; accuracy percent = 100 ; accuracy crit "
      "= BOTH ;"
      "minimum subint length = 0 ; minimum subint fails = Continue ;";
  using Settings = std::tuple<int, float, char, float, char>;
  // The values stand in the order figures, percent, criterion, minimum length, action when that
  // length fails. Without automatic accuracy the defaults hold, although the statements ask for 6
  // figures and 100 percent. In the last row the options give 1 and 0 in their place, while the
  // length and the action, for which it has no option, still come from the statements.
  const std::pair<SetupOverrides, Settings> cases[] = {
      {{}, {4, 80.0f, 'd', 0.000001f, 's'}},
      {{.automatic_accuracy = true}, {6, 100.0f, 'b', 0.0f, 'c'}},
      {{.automatic_accuracy = true,
        .accuracy_percent = 0.0f,
        .accuracy_figures = 1,
        .accuracy_criterion = "solution"},
       {1, 0.0f, 's', 0.0f, 'c'}},
  };
  for (const auto& [overrides, expected] : cases) {
    SetupRun run(statements);
    run.request.overrides = overrides;
    run.set_up();
    const AccuracySettings& a = run.result.accuracy;
    // The tuples compare floats exactly, so the default length has to be the very float 0.000001f
    // and not merely close to it.
    EXPECT_EQ(Settings(a.figures, a.percent, a.criterion, a.minimum_subinterval_length,
                       a.minimum_subinterval_fails),
              expected);
    // Scaling does not depend on automatic accuracy: its statement counts in the first row too.
    EXPECT_TRUE(run.result.scale_equations);
  }
}

// A refusal ends the set-up where it is: a setting that the command line or a default would give later is not
// given, and a range test not yet reached keeps the letter it starts with.
TEST(SetupAccuracy, ARefusalLeavesTheLaterSettingsAsTheyStart) {
  const struct {
    std::string statements;
    SetupOverrides overrides;
    std::string_view reason;
    // The automatic accuracy option is applied after the scaling statements. A repeated scaling
    // statement therefore stops the first row with this still false, although the option asks for
    // it.
    bool automatic;
    // Figures are settled before percent, so refusing 7 figures leaves the starting 80 and the
    // option's 50 is not used.
    float percent;
    char updated;
  } cases[] = {
      {"steps = 2 4 6 ; scale equations = yes ; scale equations = no ;", {.automatic_accuracy = true},
       "E-Repeated command not allowed here", false, 80.0f, 'b'},
      {"steps = 2 4 6 ; automatic accuracy = yes ; accuracy figures = 7 ;", {.accuracy_percent = 50.0f},
       "E-Unexpected Accuracy figures", true, 80.0f, 'b'},
      // The range test of updated values, taken before the steps, has its letter.
      {"steps = 4 4 ;", {}, "E-Step numbers not in increasing order", false, 80.0f, 'w'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    SetupRun run(c.statements);
    run.request.overrides = c.overrides;
    run.set_up();
    EXPECT_EQ(run.status.text(), c.reason) << run.terminal();
    EXPECT_EQ(zgrcw1.automatic_accuracy, c.automatic);
    EXPECT_EQ(run.result.accuracy.percent, c.percent);
    // In none of these rows is the test of initial values reached, so it keeps its starting letter
    // even where the test of updated values already has its own.
    EXPECT_EQ(zgrcw2.initial, 'y');
    EXPECT_EQ(zgrcw2.updated, c.updated);
  }
}

// Each setting is confirmed in its own words, in the order in which the settings are taken; without automatic
// accuracy its statements are not read at all.
// Without automatic accuracy both range tests default to warnings before their statements are read, so a
// refused value leaves the warning letter.
TEST(SetupAccuracy, WithoutAutomaticAccuracyTheRangeTestsDefaultToWarningsBeforeTheirStatements) {
  const struct {
    std::string statements;
    std::string_view reason;
    // Updated values are dealt with first. When their statement is refused, the initial letter is
    // still the starting 'y'; when the initial statement is refused, both letters have become 'w'.
    char initial, updated;
  } cases[] = {
      {"range test updated values = yes ;", "E-Unexpected range test upd values", 'y', 'w'},
      {"steps = 2 ; range test initial values = both ;", "E-Unexpected range test initial values", 'w', 'w'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    SetupRun run(c.statements);
    run.set_up();
    EXPECT_EQ(run.status.text(), c.reason) << run.terminal();
    EXPECT_EQ(zgrcw2.initial, c.initial);
    EXPECT_EQ(zgrcw2.updated, c.updated);
  }
}

// Together the rows go through the accepted words of each setting, its default wording, and the
// bracketed lines that announce an option before the setting is confirmed.
TEST(SetupAccuracy, EverySettingIsConfirmedInItsOwnWords) {
  const std::string automatic = "steps = 2 4 6 ; automatic accuracy = yes ; ";
  const struct {
    std::string text;
    SetupOverrides overrides;
    // These must appear in this order, but other lines may stand between them, so a row lists only
    // those it is about.
    std::vector<std::string> lines;
  } cases[] = {
      {automatic,
       {},
       {"(Automatic accuracy testing will be done.)", "(Using default accuracy figures value of 4.)",
        "(Using default accuracy percent value of 80.000000.)", "(Using default accuracy criterion DATA.)",
        "(Using default minimum subinterval length of 1.00000000E-06.)",
        "(Will STOP - the default - if minimum subinterval length fails.)",
        "(Will range test both updated and extrapolated values.)", "(Will range test initial values.)"}},
      {automatic + "scale equations = yes ; accuracy figures = 6 ; accuracy percent = 0 ; "
                   "accuracy criterion = BOTH ; minimum subinterval length = 0 ; "
                   "minimum subinterval fails = continue ; range test updated values = updated ; "
                   "range test initial values = no ;",
       {},
       {"(The equations will be scaled before solving.)", "(Automatic accuracy testing will be done.)",
        "(Accuracy figures set at 6.)", "(Accuracy percent set at 0.0000000.)",
        "(Accuracy criterion is both DATA and the SOLUTION.)",
        "(Minimum subinterval length set at 0.0000000.)",
        "(Will CONTINUE if minimum subinterval length fails.)", "(Will only range test updated values.)",
        "(Will not range test initial values.)"}},
      {automatic + "scale equations = no ; accuracy figures = 1 ; accuracy percent = 100 ; "
                   "accuracy criterion = solution ; minimum subinterval fails = stop ; "
                   "range test updated values = extrapolated ; range test initial values = warn ;",
       {},
       {"(The equations will not be scaled before solving.)", "(Accuracy figures set at 1.)",
        "(Accuracy percent set at 100.00000.)", "(Accuracy criterion is the SOLUTION.)",
        "(Will STOP if minimum subinterval length fails.)",
        "(Will only range test extrapolated updated values.)",
        "(Range test of initial values will produce warnings.)"}},
      {automatic +
           "accuracy criterion = data ; range test updated values = no ; range test initial values = yes ;",
       {},
       {"(Accuracy criterion is DATA.)", "(Will range test neither updated nor extrapolated values.)",
        "(Will range test initial values.)"}},
      // The word "warn" is confirmed without a blank before its last words; the default is confirmed with
      // one.
      {automatic + "range test updated values = warn ;",
       {},
       {"(Range test of updated or extrapolated values willproduce warnings.)"}},
      {"steps = 2 4 6 ; automatic accuracy = no ; accuracy figures = 7 ; accuracy criterion = none ;",
       {},
       {"(Automatic accuracy testing will not be done.)",
        "(Range test of updated or extrapolated values will produce warnings.)",
        "(Range test of initial values will produce warnings.)"}},
      {"steps = 2 4 6 ; accuracy figures = 2 ; accuracy percent = 10 ; accuracy criterion = data ;",
       {.automatic_accuracy = true,
        .accuracy_percent = 50.0f,
        .accuracy_figures = 3,
        .accuracy_criterion = "SOLUTION"},
       {"[Doing automatic accuracy (command line)]", "[Automatic accuracy figures set to 3 (command line).]",
        "(Accuracy figures set at 3.)", "[Automatic accuracy percent set to 50.000000 (command line).]",
        "(Accuracy percent set at 50.000000.)",
        "[Automatic accuracy criterion set to SOLUTION (command line).]",
        "(Accuracy criterion is the SOLUTION.)"}},
  };
  for (const auto& [text, overrides, lines] : cases) {
    SCOPED_TRACE(text);
    SetupRun run(text);
    run.request.overrides = overrides;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    std::size_t after = 0;
    for (const std::string& line : lines) {
      // The leading blank and the newline make the match run to the end of its line, so a message
      // with more text after it does not pass.
      const std::size_t at = terminal.find(" " + line + "\n", after);
      // The case has to stop when a line is missing, since adding to npos would wrap round and
      // start the next search at a meaningless place.
      ASSERT_NE(at, std::string::npos) << line << " after position " << after << " of\n" << terminal;
      // The match begins at the blank, so this is the position of the line's last character: a
      // match at 10 of a 20-character line gives 30. The next search thus cannot find the same
      // line again or an earlier one.
      after = at + line.size();
    }
    if (!zgrcw1.automatic_accuracy) {
      // The first letter is left off so that both "Accuracy figures" and "accuracy figures" are
      // caught. One row gives 7 figures, which would be refused if the statement were read.
      EXPECT_THAT(terminal, Not(HasSubstr("ccuracy figures"))) << terminal;
    }
  }
}

// Shared by the tables of bad statements and bad options. The input serves both as the Command
// file text and as the trace that names the failing row.
void expect_refused_before_any_file(const Refusal& refusal, const SetupOverrides& overrides) {
  SCOPED_TRACE(refusal.input);
  SetupRun run(refusal.input);
  run.request.overrides = overrides;
  run.set_up();
  run.expect_refusal(refusal.reason, refusal.message, "ZGONDF");
  // The refusal has to come while the run still has no files to its name, so that a bad statement
  // leaves nothing behind.
  EXPECT_EQ(run.files(), "");
}

TEST(SetupMethod, RefusesBadStatements) {
  // Turns on the reading of the accuracy statements. No "steps =" is needed after it, because
  // automatic accuracy supplies 2 4 6 itself.
  const std::string automatic = "automatic accuracy = yes ; ";
  // One step number only, since Newton's method refuses two; with it the run gets as far as the
  // Newton statement under test.
  const std::string newton = "method = newton ; steps = 2 ; ";
  // Where a row has two errors, the one met first decides. In "2 4 6 x" the word is met as the
  // fourth item and an integer is expected, but in "2 4 6 8 x" the fourth number already makes the
  // list too long. Mixed odd and even steps are refused for gragg and midpoint, while euler
  // accepts 2 4 5.
  const Refusal cases[] = {
      {"", "E-Number of steps not specified", "\"steps = ... ;\""},
      {"steps = ;", "E-No step numbers", "No step numbers present."},
      {"steps = 2 x ;", "E-integer steps expected", "Integer number of steps expected"},
      {"steps = -2 ;", "E-integer steps expected", "Integer number of steps expected"},
      {"steps = 2 4 6 8 ;", "E-Too many solutions requested", "At most 3"},
      {"steps = 2 4 6 x ;", "E-integer steps expected", "Integer number of steps expected"},
      {"steps = 2 4 6 8 x ;", "E-Too many solutions requested", "At most 3"},
      {"steps = 0 ;", "E-Number of steps must be at least 1", "must be at least 1."},
      {"steps = 1 2147483647 ;", "E-Too many steps", "must be below 2147483647."},
      {"steps = 0 2 ;", no_recovery, "at least one."},
      {"steps = 4 4 ;", "E-Step numbers not in increasing order", "increasing order"},
      {"method = euler ; steps = 2 6 4 ;", "E-Step numbers not in increasing order", "increasing order"},
      {"steps = 2 4 5 ;", "E-Step numbers inconsistent", "must be even or all must be odd"},
      {"method = midpoint ; steps = 1 2 ;", "E-Step numbers inconsistent", "must be even or all must be odd"},
      {"steps = 2 ; steps = 4 ;", "E-Two 'STEPS =' statements", "Only one"},
      {"steps = 4 ; subint = 3 ;", "E-Subinterval/steps problem", "specified 3 subintervals"},
      {"steps = 2 4 ; subint = 0 ;", "E-Subinterval number problem", "must be at least 1."},
      {"steps = 2 4 ; subint = -1 ;", "E-Subinterval number problem", "must be at least 1."},
      {"method = newton ; steps = 2 4 ;", "E-Newton's method and nmstsl > 1", "not 2."},
      {"newton shock = yes ;", "E - wrong method for newton shock command", "method must be newton."},
      {"newton steps = 1 ;", "E - wrong method for newton step-per-euler command", "method must be newton."},
      {"newton extra = 1 ;", "E - wrong method for \"newton extra-steps-at-end\" command",
       "method must be newton."},
      {newton + "newton shock = perhaps ;", "E-Newton shock not = yes/no", "Expect yes or no"},
      {newton + "newton steps = -1 ;", "E-Unexpected Newton steps-per-euler", "must > or = 0."},
      {newton + "newton extra = -3 ;", "E-Unexpected Newton extra-steps-at-end", "after final step"},
      {newton + "nwt = yes ;", "E-NWT not needed with method=newton", "can not be used"},
      {automatic + "method = johansen ;", "E-Johansen and auto accuracy inconsistent", "cannot be used"},
      {automatic + "steps = 2 4 ;", "E-Unexpected number of steps specified", "Three different step numbers"},
      {automatic + "accuracy figures = 7 ;", "E-Unexpected Accuracy figures", "between 1 and 6"},
      {automatic + "accuracy percent = 100.5 ;", "E-Unexpected Accuracy percent", "not more than 100."},
      {automatic + "accuracy percent = -1 ;", "E-Unexpected Accuracy percent", "must be positive"},
      {automatic + "accuracy criterion = sol ;", "E-Unexpected accuracy criterion",
       "'data', 'solution' or 'both'"},
      {automatic + "minimum subint length = -1 ;", "E-Unexpected Min subinterval length",
       "must be positive."},
      {automatic + "minimum subint fails = go ;", "E-Unexpected min subint fails value",
       "'stop' or 'continue'"},
      {"range test updated values = yes ;", "E-Unexpected range test upd values", "Expect 'updated'"},
      {"steps = 2 ; range test initial values = both ;", "E-Unexpected range test initial values",
       "Expect 'yes'"},
      {"steps = 2 ; bcv file = x ;", "E-BCV files no longer produced", "Please delete that statement."},
  };
  for (const Refusal& refusal : cases) expect_refused_before_any_file(refusal, {});
}

// A refused "steps =" statement is shown with the first number too many marked, or its first number when the
// numbers are wrong together.
TEST(SetupMethod, MarksARefusedStepsStatement) {
  const struct {
    std::string_view input;
    std::string_view reason;
    // In "steps = 2 4 6 8 ;" the numbers stand at characters 9, 11, 13 and 15, so the fourth is
    // marked at 15. A fifth number does not move the mark. Errors of order or of mixed odd and
    // even point to 9, the first number.
    int character;  // of the "steps =" statement, counted from 1
  } cases[] = {
      {"steps = 2 4 6 8 ;", "E-Too many solutions requested", 15},
      {"steps = 2 4 6 8 10 ;", "E-Too many solutions requested", 15},
      {"steps = 4 4 ;", "E-Step numbers not in increasing order", 9},
      {"steps = 2 4 5 ;", "E-Step numbers inconsistent", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    SetupRun run(c.input);
    run.set_up();
    EXPECT_EQ(run.status.text(), c.reason);
    const std::string shown = run.terminal();
    EXPECT_TRUE(marked_under(shown, c.input, c.character));
    // The message is broken after "near" and goes on in an indented line, so the expected text
    // contains that break.
    EXPECT_THAT(shown, HasSubstr(concat("near\n       character number ", qvaitc(c.character), ".")));
  }
}

// The method option is judged by its first letter, so "ragg" and "xgragg" fail although "garbag"
// is accepted elsewhere. Steps must be separated by commas. Calculation numbers must rise and must
// exist: "21" falls, and "3" and "13" ask for a third solution where there are two.
TEST(SetupMethod, RefusesBadCommandLineOptions) {
  // A statement that is good by itself, so the refusal can only come from the option.
  const std::string two = "steps = 2 4 ;";
  constexpr std::string_view bad_method = "E-Unexpected value after \"-meth=\" on command line";
  constexpr std::string_view bad_steps = "E-Expect up to 3 integers after \"-steps=\" on command line";
  const std::pair<SetupOverrides, Refusal> cases[] = {
      {{.method = "ragg"}, {two, bad_method, "Unknown method \"ragg\""}},
      {{.method = "xgragg"}, {two, bad_method, "Unknown method \"xgragg\""}},
      {{.method = ""}, {two, bad_method, "Unknown method"}},
      {{.steps = "1,2,3,4"}, {two, bad_steps, ""}},
      {{.steps = "2;4"}, {two, bad_steps, ""}},
      {{.steps = "0"}, {two, "E-Number of steps must be at least 1", ""}},
      {{.steps = "4,2"}, {two, "E-Step numbers not in increasing order", ""}},
      {{.calculations = ""}, {two, "E-No values after -msc= on command line", ""}},
      {{.calculations = "21"}, {two, "E-Unexpected value after \"msc=\" on command line:21", ""}},
      {{.calculations = "3"}, {two, "E-Unexpected value after \"msc=\" on command line:3", "is only 2."}},
      {{.calculations = "13"},
       {two, "E-Unexpected value after \"msc=\" on command line:13", "calculation number 3"}},
  };
  for (const auto& [overrides, refusal] : cases) expect_refused_before_any_file(refusal, overrides);
}

}  // namespace
}  // namespace yarv::test
