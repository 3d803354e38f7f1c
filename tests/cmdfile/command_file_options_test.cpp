/*
 * Feeds short Command-file texts to zgopcf and checks what comes out: the settings, the text on
 * the terminal, the status and, for the LOG statements, the files on disk. Settings end up partly
 * in a RunOptions object and partly in global blocks such as zgpf1, zgchel, mslave and qvbas1, so
 * tests read both places. A test that needs a starting value writes it after constructing the run
 * and before the call, usually choosing one that the routine would change if it reached that step.
 * Since zgopcf takes the statements in its own order and stops at the first refusal, many tests
 * use such values to show how far it came.
 */
#include <functional>
#include <utility>

#include "frame/common/cplog5.h"
#include "frame/common/cplog6.h"
#include "frame/common/cplog7.h"
#include "frame/common/cplog8.h"
#include "frame/common/mslave.h"
#include "frame/common/newtl.h"
#include "frame/common/newtr.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/orsng.h"
#include "frame/common/sh0x.h"
#include "frame/common/zg48or.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgchel.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "frame/common/zgincf.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmkow.h"
#include "frame/common/zgpf1.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

// Joins a run with the options and context given to zgopcf, so that a test can preset them before
// apply() and read them afterwards. Tests that go through many texts in a loop and keep one
// RunOptions outside it use the plain CommandRun instead.
struct OptionsRun : CommandRun {
  using CommandRun::CommandRun;
  // Returns nothing: the outcome is in the inherited status, in options and in the global blocks.
  // What a test presets must therefore be in place before this call.
  void apply() { zgopcf(options, context, status); }

  RunOptions options;
  // Stands for what is known before the Command file is read. A test can change it before apply(),
  // as the one on servants does with context.servants.
  OptionContext context{"program", true, {}};
};

TEST(CommandFileOptions, WithoutStatementsNothingIsSaidAndTheMenusChoicesStand) {
  OptionsRun run("");
  // With no "assertions" statement, the treatment of failures is derived from this flag, which is
  // why doasch is expected to be 'n' below although the file is empty.
  run.options.no_assertions = true;
  zgpf1.reuse_pivots = false;
  run.apply();
  EXPECT_EQ(run.terminal(), "");
  EXPECT_FALSE(zgpf1.reuse_pivots);
  EXPECT_EQ(zgbas1::doasch, 'n');
  EXPECT_EQ(zgchel.elements, 'f');
}

// Runs every phrase with "yes" and with "no". A setting that the statement did not reach would
// keep one value and fail one of the two runs.
TEST(CommandFileOptions, YesAndNoReachTheRightSwitchInTheRightSense) {
  // Declared before the table because the table's references bind to its members. It has to stay
  // the same object for the whole test.
  RunOptions o;
  const struct {
    std::string phrase;
    // A reference, not a copy: the check after each run sees the value that zgopcf has just left,
    // whether it lives in o or in a global block.
    const bool& setting;
    // The value of the setting after "yes"; after "no" it must be the opposite. It is false where
    // the phrase is a negative of its setting, as "nir" is for iterative_refinement.
    bool after_yes;
  } cases[] = {
      {"nir", zgpf1.iterative_refinement, false},
      {"cpu", zgpf1.report_cpu, true},
      {"nrp", zgpf1.reuse_pivots, false},
      {"nwe", zgpf1.warn_equations, false},
      {"iz1", o.keep_zeros_step1, false},
      {"kz2", o.keep_zeros_later_steps, true},
      {"dws", o.terminal_writes_all_steps, true},
      {"neq", o.no_equations, true},
      {"nds", o.no_displays, true},
      {"nwr", o.no_writes, true},
      {"nud", o.no_updates, true},
      {"nas", o.no_assertions, true},
      {"assertions", o.no_assertions, false},
      {"simulation", o.no_simulation, false},
      {"dpn", zgdspl.new_page_each, false},
      {"d1c", zgdspl.vectors_as_rows, false},
      {"doi", zgdspl.omit_identical, true},
      {"nel", o.no_element_labels, true},
      {"m28", o.use_ma48, false},
      {"nwt", o.newton, true},
      {"sui", o.save_updated_initial_data, true},
      {"statements to shock variable with none exogenous are ok", sh0x.none_exogenous_ok, true},
      {"levels results", o.levels_results, true},
      {"randomize", o.randomize, true},
      {"auto_shocks", o.auto_shocks, true},
      {"structurally singular solve modified equations", orsng.allowed, true},
      {"initialize coefficients", zgincf.initialise, true},
      {"share_memory", zgmemwf::csshm, true},
      {"markowitz pivots in ma48", zgmkow.markowitz, true},
      {"ma48 use_original", zg48or.use_original, true},
      {"lu decompose transpose", o.transpose, true},
      {"postsim", o.no_postsim, false},
      {"whs", qvbas1::writesparseha, true},
      {"esh", qvbas1::echosparseheaderreadswrites, true},
      {"complementarity do_approx_run", cplog8.subtotals_on_approximate_run, true},
      {"complementarity report_state_changes", o.complementarity.report_state_changes, true},
      {"complementarity redo_steps", cplog5.redo_steps, true},
      {"complementarity do_acc_run", cplog7.no_accurate_run, false},
  };
  for (const auto& [phrase, setting, after_yes] : cases) {
    for (const bool yes : {true, false}) {
      CommandRun run(phrase + (yes ? " = yes ;" : " = no ;"));
      // Assigns defaults into the same object, so the references in the table stay bound and
      // nothing is carried over from the run before.
      o = {};
      zgopcf(o, {}, run.status);
      EXPECT_EQ(run.status.text(), "") << phrase;
      // The expected value is true when the answer and after_yes agree. For "nir", after_yes is
      // false: "yes" gives true == false, so false is expected, and "no" gives false == false, so
      // true. For "cpu" the two results are the other way round.
      EXPECT_EQ(setting, yes == after_yes) << phrase << " = " << yes;
    }
  }
}

// Only the first letter of the answer counts, in either case.
TEST(CommandFileOptions, AYesOrNoIsKnownByItsFirstLetter) {
  const struct {
    std::string answer;
    bool refinement;
    std::string confirmation;
  } cases[] = {
      {"YES", false, "(Not doing iterative refinement of solutions.)"},
      {"y", false, "(Not doing iterative refinement of solutions.)"},
      {"yEs", false, "(Not doing iterative refinement of solutions.)"},
      {"N", true, "(Doing iterative refinement of solutions.)"},
      {"No", true, "(Doing iterative refinement of solutions.)"},
  };
  for (const auto& [answer, refinement, confirmation] : cases) {
    SCOPED_TRACE(answer);
    OptionsRun run("NIR = " + answer + " ;");
    // Starts from the opposite of the expected value, so that a statement without effect is
    // noticed: for "YES" refinement is expected false and starts true.
    zgpf1.iterative_refinement = !refinement;
    run.apply();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(zgpf1.iterative_refinement, refinement);
    // Compares the whole list of matching lines, so a confirmation given twice fails as well as a
    // wrong one.
    EXPECT_EQ(run.lines_with("iterative refinement"), std::vector<std::string>{confirmation});
  }
}

// A statement that fails stops the routine: the complementarity statements, later in the order, are not
// taken.
TEST(CommandFileOptions, ABadDisplayWidthLeavesTheComplementaritySettingsAsTheyWere) {
  // 69 is one below the lowest width allowed. The complementarity statement stands first in the
  // file, so it would have been applied if the order of the file counted.
  OptionsRun run("complementarity redo_steps = no ; display width = 69 ;");
  // The statement says "no", so true here is the value that would be lost if it were taken.
  cplog5.redo_steps = true;
  run.apply();
  run.expect_refusal("E-Unexpected input in non-recovery mode", "between 70 and 200", "ZGOPCF");
  EXPECT_TRUE(cplog5.redo_steps);
  EXPECT_THAT(run.terminal(), Not(HasSubstr("redo")));
}

// Newton's method is taken up from the NWT switch only when no earlier statement has failed, even when the
// switch was set before the call.
TEST(CommandFileOptions, AfterAnEarlierErrorTheNewtonSwitchTakesNothingUp) {
  OptionsRun run("display width = 69 ;");
  // Sets the switch directly instead of through an "nwt" statement, so that the one statement in
  // the file is the one that fails.
  newtl.nwt_statement = true;
  // Starts false so that taking up the Newton settings, had it gone on, could show here as well as
  // in ask_each_step and options.newton.
  newtrptlog.at_start = false;
  run.apply();
  run.expect_refusal("E-Unexpected input in non-recovery mode", "between 70 and 200", "ZGOPCF");
  EXPECT_FALSE(newtrptlog.at_start);
  EXPECT_FALSE(newtl.ask_each_step);
  EXPECT_FALSE(run.options.newton);
}

// Each case gives a text, a part of the expected terminal output and a condition on the settings.
// An empty message is found in any output, so those cases rest on the condition alone.
TEST(CommandFileOptions, ValuesReachTheirSettings) {
  RunOptions o;
  const ComplementarityOptions& c = o.complementarity;
  // Joins the four check-on-read switches in the order sets, elements, coefficients, exact. "nfwn"
  // thus means sets 'n', elements 'f', coefficients 'w' and exact 'n', as "coef = warn" and "sets
  // = no" leave them.
  const auto checks = [] {
    return std::string{zgchel.sets, zgchel.elements, zgchel.coefficients, zgchel.exact};
  };
  // Another name for the global block, not a copy, so the conditions below read its state after
  // the run.
  const auto& reports = newtrptlog;
  const struct {
    std::string text;
    std::string message;
    // Called after zgopcf has returned. The conditions capture by reference, so they see o as it
    // is then and not as it was when the table was built.
    std::function<bool()> holds;
  } cases[] = {
      {"simulation = analyse ;", "for closure analysis",
       [&] { return zgclospluszeros.on && !o.no_simulation; }},
      {"simulation = policy ;", "Policy closure", [&] { return zganalpolclosure.on && !zgclospluszeros.on; }},
      {"eaa = no ; twc = yes ;", "column order",
       [&] { return o.echo == 'n' && o.terminal_write_order == "col"; }},
      {"assertions = warn ; nas = yes ;", "only warn",
       [&] { return !o.no_assertions && zgbas1::doasch == 'w'; }},
      {"rqf = 4 ; ssl = last ; sup = all ;", "Requiring 4",
       [&] { return o.reqf == 4 && o.ssl == 'l' && o.sup == 'a'; }},
      {"display width = 200 ; display length = 20 ; display dec = 0 ;", "width set to 200",
       [] { return zgdspi.width == 200 && zgdspi.length == 20 && zgdspi.decimals == 0; }},
      {"closure information file = <cmf>.ci ; svi file = \"a b\" ;", "",
       [&] {
         // "<cmf>" gives way to the root of the Command file's name: sim.cmf turns "<cmf>.ci" into
         // "sim.ci". The quoted name keeps its blank and loses its quotes. The information file
         // without a statement must stay unwanted.
         return o.closure_information_file.name == "sim.ci" && o.svi_file.wanted &&
                o.svi_file.name == "a b" && !o.condensation_information_file.wanted;
       }},
      {"check-on-read all = yes ; check-on-read exact = yes ;", "", [&] { return checks() == "fffy"; }},
      {"check-on-read coef = warn ; check-on-read sets = no ;", "", [&] { return checks() == "nfwn"; }},
      {"duplicate headers = keep ;", "will be KEPT",
       [] {
         // The policy is not a variable that can be read directly: qvdphs with "?" fills in both
         // characters. They start blank so that a query that filled in nothing could not pass for
         // 'k'.
         char policy = ' ', occurrence = ' ';
         Status status;
         qvdphs("?", policy, occurrence, 0, status);
         return policy == 'k';
       }},
      {"set elements read style = flex ;", "flexible style", [&] { return !o.strict_element_names; }},
      {"writehav2 = if ;", "only if needed", [] { return qvbas1::writehav2char == 'y'; }},
      {"writehav2 = always ;", "always write version 2", [] { return qvbas1::writehav2char == 'a'; }},
      {"duplicate headers = ignore ;", "not even a warning  will be issued.)",
       [] {
         char policy = ' ', occurrence = ' ';
         Status status;
         qvdphs("?", policy, occurrence, 0, status);
         return policy == 'i';
       }},
      {"initialise coefficients = 1.5 ;", "coefficients to 1.5.)",
       [] { return zgincf.initialise && zgincf.value == 1.5f; }},
      {"initialise coefficients = YeS ;", "(Will initialise all coefficients to zero.)",
       [] { return zgincf.initialise && zgincf.value == 0.0f; }},
      {"arithmetic problems = warn ;", "not be fatal", [] { return !qvbas1::arithmeticproblemfatal; }},
      {"servants = 2 ;", "with 2 servants", [] { return mslave::ismaster && mslave::numberslaves == 2; }},
      {"report newton errors = final ; report newton min_error = 0.5 ;", "exceeds 0.5",
       [&] {
         // "final" asks for the report at the start and after the simulation but not after a
         // subinterval. 0.5 has an exact binary form, so comparing with == is sound.
         return reports.at_start && reports.after_simulation && !reports.after_subinterval &&
                newtr.min_error == 0.5f;
       }},
      {"report newton errors = none ; nwt = yes ;", "Do not report",
       [&] { return !reports.at_start && newtl.ask_each_step; }},
      {"share_memory = yes ; share_memory no_coeff ; share_memory ;", "but coefficients do not",
       [] {
         // The second statement takes the coefficients out of the sharing and leaves the non-zeros
         // in. No "ma48" statement is given, so "yes" and "medium" are the values that sharing
         // itself brings.
         return zgmemwf::nzshm && !zgmemwf::csshm && qvbas1::compressma48a == "yes" &&
                qvbas1::increasemmnzratema48 == "medium";
       }},
      {"share_memory no_nz = yes ; share_memory = no ;", "", [] { return !zgmemwf::nzshm; }},
      {"share_memory yes ; ma48 compress = few ; ma48 increase = slow ;", "[Sharing memory.]",
       [] { return qvbas1::compressma48a == "few" && qvbas1::increasemmnzratema48 == "slow"; }},
      {"pivots modify ma48 = above ; pivots keep adding ma48 = no ;", "only if all new entries",
       [&] { return o.pivots_modify == "above" && o.pivots_keep_adding == "no"; }},
      {"comp steps = 7 ; comp redo_step_m = 0.9 ; comp state = warn ;", "will use 7 Euler steps",
       [&] {
         // "comp" and "redo_step_m" are shortened forms that still reach their statements. 0.9 is
         // the upper end of the allowed range and is accepted; the refusal of 0.95 is tested
         // further on.
         return c.approximate_run_steps == 7 && c.redo_step_min_fraction == 0.9f && !cplog6.errors_fatal;
       }},
      {"complementarity state/bound_error = warn ; complementarity approx_as_subtot = last ;", "last subtotal",
       [&] { return !cplog6.errors_fatal && c.approximate_as_subtotal == 'l'; }},
      {"comp subtotals = Accurate ; comp approx = yes ;", "first subtotal",
       [&] { return !cplog8.subtotals_on_approximate_run && c.approximate_as_subtotal == 'f'; }},
  };
  for (const auto& [text, message, holds] : cases) {
    SCOPED_TRACE(text);
    CommandRun run(text);
    // Clears by assignment, because c and the captures refer to this very object. Without it a
    // setting left by an earlier case could make a later condition hold.
    o = {};
    zgopcf(o, {}, run.status);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_THAT(run.terminal(), HasSubstr(message));
    EXPECT_TRUE(holds());
  }
}

// The statement sets the policy and forgets the first file with duplicates, but keeps whether duplicates have
// already been found in this run, so the end-of-run warning still comes.
TEST(CommandFileOptions, DuplicateHeadersStatementKeepsWhetherDuplicatesOccurred) {
  OptionsRun run("duplicate headers = warn ;");
  // qvdphs takes both characters by reference and its first argument chooses what it does: "s"
  // stores the policy, "o" stores the occurrence and "?" gives both back.
  char policy = 'w', occurrence = ' ';
  Status status;
  qvdphs("s", policy, occurrence, 0, status);
  // Plays the part of a run that has already met duplicates before the statement is applied.
  occurrence = 'y';
  qvdphs("o", policy, occurrence, 0, status);
  ASSERT_EQ(status.text(), "");
  run.apply();
  EXPECT_EQ(run.status.text(), "");
  // Blanked before the query, so that the 'y' expected below has to come from what qvdphs kept and
  // not from this variable.
  occurrence = ' ';
  qvdphs("?", policy, occurrence, 0, status);
  EXPECT_EQ(policy, 'w');
  EXPECT_EQ(occurrence, 'y');
}

// The statements on what the run does confirm themselves each on a line of its own, in the order in which they
// are taken, whatever their order in the Command file.
TEST(CommandFileOptions, WhatTheRunDoesIsConfirmedLineByLineInItsOwnOrder) {
  // The file runs nearly backwards: "servants" comes first here and is confirmed last, while
  // "simulation" comes last and is confirmed first. "ssl = all" gives no line, so its setting is
  // checked on its own at the end.
  OptionsRun run(
      "servants = 2 ; postsim = no ; arithmetic problems = warn ; initialise coefficients = 1.5E0 ; "
      "auto_shocks = no ; randomize = yes ; levels results = no ; "
      "statements to shock variable with none exogenous are ok = yes ; ssl = all ; sui = no ; rqf = 4 ; "
      "assertions = warn ; nas = yes ; eaa = no ; cpu = yes ; simulation = no ;");
  run.apply();
  EXPECT_EQ(run.status.text(), "");
  // A line of the form "\n (%t.)" shows as an empty line and the text, each behind the blank of the terminal.
  const auto confirmed = [](std::string_view text) { return concat("  \n  (", text, ".)\n"); };
  // "nas" and "assertions" both speak, one after the other, and the second has no empty line
  // before it. The coefficient value appears as written in the file, 1.5E0, not as a number
  // formatted again.
  const std::string expected =
      confirmed("Not doing a simulation") + confirmed("Reporting CPU times") +
      confirmed("Not echoing all activity") + confirmed("Doing no assertions") +
      " (Will only warn about assertion failures.)\n" + confirmed("Requiring 4 figures accuracy") +
      confirmed("Not saving updated formula(initial) data") +
      confirmed(R"("Shock <x> = select from .." ok even if <x> has none exogenous)") +
      confirmed("Will not put levels results on Solution file") + confirmed("Randomizing at the start") +
      confirmed("Will not appply any automatic shocks") + confirmed("Will initialise all coefficients to 1.5E0") +
      confirmed("Arithmetic problems will not be fatal") + confirmed("Will NOT do postsim processing") +
      confirmed("Will be a master program with 2 servants");
  // Compares the whole output, so an additional, missing or displaced line fails, not just a wrong
  // one.
  EXPECT_EQ(run.terminal(), expected);
  EXPECT_TRUE(run.options.no_simulation);
  EXPECT_EQ(run.options.ssl, 'a');
  EXPECT_TRUE(run.options.no_postsim);
}

// The complementarity statements confirm themselves in their own order, whatever their order in the file.
TEST(CommandFileOptions, ComplementarityStatementsAreConfirmedLineByLineInTheirOwnOrder) {
  // Gives the nine statements in the reverse of the order in which they are confirmed. "APprox"
  // also shows that the value may be written in either case.
  OptionsRun run(
      "complementarity approx_as_subtot = none ; complementarity subtotals = APprox ; "
      "complementarity do_acc_run = no ; complementarity state/bound_error = fatal ; "
      "complementarity redo_step_min_fraction = 0 ; complementarity redo_steps = no ; "
      "complementarity steps_approx_run = 3 ; complementarity report_state_changes = no ; "
      "complementarity do_approx_run = no ;");
  // Starts opposite to what "state/bound_error = fatal" asks for, so that the check for true below
  // depends on the statement.
  cplog6.errors_fatal = false;
  run.apply();
  EXPECT_EQ(run.status.text(), "");
  const auto confirmed = [](std::string_view text) { return concat("  \n  (", text, ".)\n"); };
  // Two of the lines are not preceded by an empty line, so they are written out instead of going
  // through confirmed(). The fraction given as 0 is shown with seven decimals, as 0.0000000.
  const std::string expected =
      confirmed("Will not do approx run for complementarities") +
      confirmed("Not reporting state changes for complementarities") +
      confirmed("Approximate run will use 3 Euler steps") +
      confirmed("Will not redo steps if state changes during approx run") +
      " (Complmentarities: redo_step_min_fraction set at 0.0000000.)\n" +
      " (State/bound errors for complementarities will be fatal.)\n" +
      confirmed("Will not do accurate run for complementarities") +
      confirmed("Subtotals will be calculated on approximate run") +
      confirmed("Approximate solution will not be a subtotal");
  EXPECT_EQ(run.terminal(), expected);
  const ComplementarityOptions& c = run.options.complementarity;
  EXPECT_FALSE(c.approximate_run);
  EXPECT_FALSE(c.report_state_changes);
  EXPECT_EQ(c.approximate_run_steps, 3);
  EXPECT_FALSE(cplog5.redo_steps);
  EXPECT_EQ(c.redo_step_min_fraction, 0.0f);
  EXPECT_TRUE(cplog6.errors_fatal);
  EXPECT_TRUE(cplog7.no_accurate_run);
  // Given, the subtotals statement wins over the approximate-run switch.
  EXPECT_TRUE(cplog8.subtotals_on_approximate_run);
  // The setting holds the first letter of the value: 'n' for "none", just as 'l' and 'f' stand for
  // the last and first subtotal in the cases above. A blank means that no choice was made.
  EXPECT_EQ(c.approximate_as_subtotal, 'n');
}

// Two defaults are derived when their statements are absent: the choice of subtotal goes back to
// blank, and subtotals are calculated on the approximate run. An explicit "do_approx_run = yes"
// changes neither.
TEST(CommandFileOptions, WithoutItsStatementTheApproximateSolutionIsNoChosenSubtotal) {
  for (const std::string text : {"", "complementarity do_approx_run = yes ;"}) {
    SCOPED_TRACE(text);
    OptionsRun run(text);
    // Both presets differ from the derived defaults, 'l' from ' ' and false from true, so leaving
    // them alone would fail the test.
    run.options.complementarity.approximate_as_subtotal = 'l';
    cplog8.subtotals_on_approximate_run = false;
    run.apply();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(run.options.complementarity.approximate_as_subtotal, ' ');
    EXPECT_TRUE(cplog8.subtotals_on_approximate_run);
  }
}

// A refused fraction is kept in its setting all the same.
TEST(CommandFileOptions, ARefusedRedoFractionStaysStored) {
  // One value on each side of the range: 0 and 0.9 are accepted in the tests above.
  for (const std::string value : {"-0.01", "0.95"}) {
    SCOPED_TRACE(value);
    OptionsRun run("complementarity redo_step_min_fraction = " + value + " ;");
    run.apply();
    run.expect_refusal("E-Unexpected redo_step_min_fraction",
                       "\n  %% redo_step_min_fraction value must be between zero and 0.9.\n", "ZGOPCF");
    // std::stof gives the nearest float to the same text, so an exact comparison with the stored
    // float is possible even for -0.01, which has no exact binary form.
    EXPECT_EQ(run.options.complementarity.redo_step_min_fraction, std::stof(value));
  }
}

TEST(CommandFileOptions, RefusesBadStatementsAndAppliesNoLaterOne) {
  // Only the first 80 characters of the subtotals value are shown: it ends in "w".
  const std::string long_value = std::string(79, 'x') + "w";
  // The closing quote must follow the 80th character, the "w", at once. If the value were shown
  // whole, "yz" would stand between them and this text would not be found.
  const std::string long_value_shown = "w\"";
  // Several cases lie just outside a limit: width 201, length 19 and decimals 11. Their neighbours
  // 200 and 20, and the lowest number of decimals, 0, are accepted in ValuesReachTheirSettings.
  const Refusal cases[] = {
      {"log file = a ; log only = b ;", no_recovery, "cannot both occur"},
      {"log file = no/such/directory ;", "E-Unable to open log file", "no/such/directory"},
      {"nse = no ;", "E-NSC/NSE statements no longer available", "are no longer available"},
      {"nsc = yes ; nse = yes ; nse = no ;", "E-Repeated command not allowed here", "more than one command"},
      {"nir = yes ; nir = no ;", "E-Repeated command not allowed here", "more than one command"},
      {"display width = 201 ;", no_recovery, "between 70 and 200"},
      {"display length = 19 ;", no_recovery, "at least 20"},
      {"display decimals = 11 ;", no_recovery, "between 0 and 10"},
      {"check-on-read exact = warn ;", "E-Unexpected check-on-read statement", "is not allowed"},
      {"check-on-read all = no ; check-on-read sets = no ;", "E:Check-on-read problem", "cannot have any"},
      {"initialise coef = 1 ; initialize coef = 1 ;", no_recovery, "cannot both occur"},
      {"initialise coef = abc ;", no_recovery, "\"abc\" does not represent a real number"},
      {"initialise coef = NO ;", no_recovery, "\"NO\" does not represent a real number"},
      {"share_memory yes ; share_memory = no ;", "E-Problem with share_memory statements",
       "not both allowed"},
      {"ma48 compress = slow ;", "E-Unexpected option slow in Command file statement", "word number 4"},
      {"comp steps = 0 ;", "E-Must be at least 1 Euler step in approx run", ""},
      {"comp steps = -2 ;", "E-Must be at least 1 Euler step in approx run", ""},
      {"comp redo_step_m = 0.95 ;", "E-Unexpected redo_step_min_fraction", "between zero and 0.9."},
      {"comp subtotals = all ;", no_recovery, "SUBTOTALS = all\""},
      {"comp subtotals = " + long_value + "yz ;", no_recovery, long_value_shown},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    // "servants" is put first in the file but is taken after every group refused here, the
    // complementarity statements included. If ismaster stays false, the refusal really ended the
    // routine.
    OptionsRun run("servants = 1 ; " + refusal.input);
    run.apply();
    run.expect_refusal(refusal.reason, refusal.message, "ZGOPCF");
    EXPECT_FALSE(mslave::ismaster);
  }
}

// Refuses the run at the NSE statement and then checks settings that later steps would derive even
// with no statement for them. Each preset below is a value that such a step would replace.
TEST(CommandFileOptions, AfterAnErrorTheSettingsDerivedFromLaterStatementsAreNotTouched) {
  OptionsRun run("nse = no ;");
  run.options.terminal_write_order = "abc";
  // This flag and the next one differ, because a later step copies the first into the second; a
  // copy made after the refusal would show as true.
  run.options.displays_all_steps = true;
  run.options.terminal_writes_all_steps = false;
  run.options.svi_file = {true, "given.svi"};
  // A check-on-read switch still 'y' after its statements is turned into 'f', so 'y' here shows
  // that this step was not reached.
  zgchel.sets = 'y';
  run.options.complementarity.approximate_as_subtotal = 'l';
  // Without an "assertions" statement NAS would decide how assertion failures are treated.
  run.options.no_assertions = true;
  // With no_assertions set and no "assertions" statement, the routine would make this 'n' if it
  // went on.
  zgbas1::doasch = 'w';
  run.apply();
  EXPECT_EQ(run.status.text(), "E-NSC/NSE statements no longer available");
  EXPECT_EQ(zgbas1::doasch, 'w');
  EXPECT_TRUE(run.options.no_assertions);
  EXPECT_EQ(run.options.terminal_write_order, "abc");
  EXPECT_FALSE(run.options.terminal_writes_all_steps);
  EXPECT_TRUE(run.options.svi_file.wanted);
  EXPECT_EQ(run.options.svi_file.name, "given.svi");
  EXPECT_EQ(zgchel.sets, 'y');
  EXPECT_EQ(run.options.complementarity.approximate_as_subtotal, 'l');
}

// With memory shared, an absent "ma48 compress" or "ma48 increase_mmnz" statement gives its own setting; after a
// refusal earlier in the group neither is given.
TEST(CommandFileOptions, ARefusalAmongTheMa48StatementsLeavesTheSharingSettingsAsTheyWere) {
  // Gives the two settings expected after the refusal. "no" and "veryfast" are the values from
  // before the call; where sharing supplies its own they become "yes" and "medium".
  const struct {
    std::string input;
    std::string reason, compression, growth;
  } cases[] = {
      {"Markowitz pivots in MA48 = yes ; Markowitz pivots in MA48 = no ;", "E-Repeated command not allowed here",
       "no", "veryfast"},
      {"ma48 use_original = yes ; ma48 use_original = no ;", "E-Repeated command not allowed here", "no",
       "veryfast"},
      {"ma48 compress = slow ;", "E-Unexpected option slow in Command file statement", "no", "veryfast"},
      {"ma48 increase_mmnz = slow ; ma48 increase_mmnz = fast ;", "E-Repeated command not allowed here", "yes",
       "veryfast"},
  };
  // In the last case "compress" has been dealt with before the repeated "increase_mmnz" is
  // refused. Its sharing value "yes" is therefore already in place, while the growth is still
  // "veryfast".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    OptionsRun run("share_memory yes ; " + c.input);
    run.apply();
    EXPECT_EQ(run.status.text(), c.reason);
    // The sharing itself was taken before the refusal and is not undone by it.
    EXPECT_TRUE(zgmemwf::nzshm);
    EXPECT_EQ(qvbas1::compressma48a, c.compression);
    EXPECT_EQ(qvbas1::increasemmnzratema48, c.growth);
  }
}

// A statement refused inside a group leaves the settings that the group derives after it as they were: the copy
// of DWS, the TWC setting made "row", the flags and names of the later information files, and the check-on-read
// switches made f from y.
TEST(CommandFileOptions, ARefusalInsideAGroupLeavesItsLaterSettingsAsTheyWere) {
  // The rows follow the order in which the group is worked through, each refused a little later
  // than the one before or at a later check. The first row has no derived value yet, the second
  // has the copy of DWS, the third also has "row", the fourth has lost the SVI name and the last
  // two have lost the condensation name too.
  const struct {
    std::string input;
    bool copy_of_dws;
    std::string order, svi, condensation, checks;
  } cases[] = {
      {"dws = yes ; dws = no ;", false, "abc", "given.svi", "given.cnd", "yyy"},
      {"twc = yes ; twc = no ;", true, "abc", "given.svi", "given.cnd", "yyy"},
      {"closure information file = a ; closure information file = b ; svi file = c ;", true, "row", "given.svi",
       "given.cnd", "yyy"},
      {"svi file = a ; svi file = b ;", true, "row", "", "given.cnd", "yyy"},
      {"check-on-read elements = no ; check-on-read elements = warn ;", true, "row", "", "", "yyy"},
      {"check-on-read coefficients = no ; check-on-read coefficients = warn ;", true, "row", "", "", "yyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    OptionsRun run(c.input);
    // The two step flags start different, so that the copy of DWS is visible:
    // terminal_writes_all_steps becomes true once that step has been passed.
    run.options.displays_all_steps = true;
    run.options.terminal_writes_all_steps = false;
    run.options.terminal_write_order = "abc";
    run.options.svi_file = {true, "given.svi"};
    run.options.condensation_information_file = {true, "given.cnd"};
    zgchel.sets = zgchel.elements = zgchel.coefficients = 'y';
    run.apply();
    EXPECT_EQ(run.status.text(), "E-Repeated command not allowed here");
    EXPECT_EQ(run.options.terminal_writes_all_steps, c.copy_of_dws);
    EXPECT_EQ(run.options.terminal_write_order, c.order);
    EXPECT_EQ(run.options.svi_file.name, c.svi);
    // An information file that has been dealt with and has no accepted statement ends with no name
    // and not wanted; one not yet reached keeps its preset name and flag. Whether the expected
    // name is empty therefore tells which flag to expect.
    EXPECT_EQ(run.options.svi_file.wanted, !c.svi.empty());
    EXPECT_EQ(run.options.condensation_information_file.name, c.condensation);
    EXPECT_EQ(run.options.condensation_information_file.wanted, !c.condensation.empty());
    // Stays "yyy" in both check-on-read rows, since the change from 'y' to 'f' comes after the
    // last of these statements and a refusal at elements or coefficients ends the group before it.
    EXPECT_EQ(std::string({zgchel.sets, zgchel.elements, zgchel.coefficients}), c.checks);
  }
}

TEST(CommandFileOptions, ARefusedAssertionsStatementLeavesTheTreatmentOfFailuresAsItWas) {
  // Both starting values matter: with the flag true, a missing "assertions" statement would give
  // 'n'. A refused one must not be treated as missing.
  for (const bool no_assertions : {false, true}) {
    SCOPED_TRACE(no_assertions ? "after NAS" : "without NAS");
    OptionsRun run("assertions = warn ; assertions = no ;");
    run.options.no_assertions = no_assertions;
    zgbas1::doasch = 'w';
    run.apply();
    EXPECT_EQ(run.status.text(), "E-Repeated command not allowed here");
    EXPECT_EQ(zgbas1::doasch, 'w');
    EXPECT_EQ(run.options.no_assertions, no_assertions);
  }
}

TEST(CommandFileOptions, AnalysingAClosureLeavesTheSimulationSwitchAsItWas) {
  for (const std::string value : {"analyse-closure", "policy-closure-analyse"}) {
    // Starts from both values of the switch, because with just one of them a routine that always
    // set that value would pass.
    for (const bool no_simulation : {false, true}) {
      SCOPED_TRACE(value + (no_simulation ? " after NSM" : ""));
      OptionsRun run("simulation = " + value + " ;");
      run.options.no_simulation = no_simulation;
      run.apply();
      EXPECT_EQ(run.status.text(), "");
      EXPECT_EQ(run.options.no_simulation, no_simulation);
      // The first letter of the value says which switch to expect: "analyse-closure" turns on
      // zgclospluszeros, "policy-closure-analyse" turns on zganalpolclosure, and the other one
      // stays off.
      EXPECT_EQ(zgclospluszeros.on, value[0] == 'a');
      EXPECT_EQ(zganalpolclosure.on, value[0] == 'p');
    }
  }
}

TEST(CommandFileOptions, TheCommandLineDecidesOnServantsBeforeTheStatement) {
  OptionsRun run("servants = no ;");
  // Stands for a servant count given on the command line. It wins over "servants = no", so the
  // program still becomes a master, with 1 servant.
  run.context.servants = 1;
  run.apply();
  EXPECT_TRUE(mslave::ismaster);
  EXPECT_EQ(mslave::numberslaves, 1);
}

// A letter turns on the stages it stands for and clears none, except "none", which clears the lot.
// "final" thus leaves after_subinterval true here because it was true before.
TEST(CommandFileOptions, ANewtonReportLetterLeavesTheStagesItDoesNotNameAsTheyWere) {
  const struct {
    std::string letter;
    bool subinterval, simulation, all_stages;
  } cases[] = {
      {"initial", true, false, true}, {"final", true, true, true}, {"subint", true, true, true},
      {"all", true, true, true},      {"none", false, false, false},
  };
  for (const auto& [letter, subinterval, simulation, all_stages] : cases) {
    SCOPED_TRACE(letter);
    OptionsRun run("report newton errors = " + letter + " ;");
    // Mixes true and false so that both a stage turned on and one left alone can be seen.
    // "initial" changes at_start alone, giving true, true, false, true; "subint" also turns on
    // after_simulation.
    newtrptlog = {.at_start = false, .after_subinterval = true, .after_simulation = false, .at_all_stages = true};
    run.apply();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(newtrptlog.at_start, letter != "none");
    EXPECT_EQ(newtrptlog.after_subinterval, subinterval);
    EXPECT_EQ(newtrptlog.after_simulation, simulation);
    EXPECT_EQ(newtrptlog.at_all_stages, all_stages);
  }
}

TEST(CommandFileOptions, TheInitialValueOfCoefficientsIsReadFromItsFirstEightyCharacters) {
  // "2.5" and 77 zeros make exactly 80 characters, so the "x" added in the statement is the 81st.
  // Were it read, the value would not be a number and the statement would be refused.
  const std::string eighty = "2.5" + std::string(77, '0');
  OptionsRun run("initialise coefficients = " + eighty + "x ;");
  run.apply();
  EXPECT_EQ(run.status.text(), "");
  // The long value is broken over lines; the blanks are left out of the comparison.
  const auto unbroken = [](std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
  };
  // With the blanks gone the words run together. The ".)" straight after the zeros shows that the
  // "x" is left out of the message as well as of the value.
  EXPECT_THAT(unbroken(run.terminal()), HasSubstr("coefficientsto" + eighty + ".)"));
  EXPECT_TRUE(zgincf.initialise);
  EXPECT_EQ(zgincf.value, 2.5f);

  const std::string word = "abc" + std::string(77, 'd');
  // The word is 80 characters long, so "TAIL" falls outside what is read. The message must close
  // its quote straight after the last "d".
  OptionsRun refused("initialize coefficients = " + word + "TAIL ;");
  refused.apply();
  refused.expect_refusal(no_recovery, "does not represent a real number", "ZGOPCF");
  EXPECT_THAT(unbroken(refused.terminal()), HasSubstr("since\"" + word + "\"doesnot"));
}

// Lets a temporary LOG collect a line, applies a statement that names the real LOG, and checks
// that the new file has both the earlier and the later output. "YES" gives the root of the Command
// file with ".log", so sim.log.
TEST(LogStatements, TheLogFileTakesOverTheTemporaryLog) {
  const std::tuple<std::string, std::string, char> cases[] = {
      {"log file = YES ;", "sim.log", 'b'}, {"log only = \"<cmf> 1.lg\" ;", "sim 1.lg", 'l'}};
  for (const auto& [statement, name, mode] : cases) {
    OptionsRun run(statement + " nir = yes ;");
    qvtlog("program", run.status);
    // Written while the temporary LOG is still open, so it can be in the final file only if the
    // contents were copied over.
    qvto("said before", run.status);
    run.apply();
    EXPECT_EQ(qvlog().mode, mode);
    // The comparison gives 1 or 0: with "log file" the confirmation also goes to the terminal,
    // with "log only" it goes to the LOG alone.
    EXPECT_EQ(run.lines_with("iterative refinement").size(), mode == 'b');
    EXPECT_FALSE(run.options.temporary_log);
    // Closed before the file is read, so that output still held in a buffer is on disk. The
    // listing after it also shows that no temporary file is left behind.
    clseq(qvlog().unit, "keep", run.status);
    EXPECT_THAT(list_directory(), ::testing::UnorderedElementsAre("sim.cmf", name));
    EXPECT_THAT(read_file(name),
                ::testing::ContainsRegex("log file was created.*said before.*iterative refinement"));
  }
}

// A servant's LOG overrules the statement on both points: the mode is 'b' although the file says
// "log only", and the name is its own. "yes" is taken as a plain file name here and not turned
// into sim.log.
TEST(LogStatements, AServantWritesItsOwnLogAndIsNoMaster) {
  OptionsRun run("log only = x ; servants = 2 ;");
  run.options.temporary_log = false;
  mslave::isslave = true;
  mslave::thisslavelogfile = "yes";
  run.apply();
  EXPECT_EQ(qvlog().mode, 'b');
  EXPECT_EQ(file_name_of(qvlog().unit), "yes");
  EXPECT_FALSE(mslave::ismaster);
}

TEST(LogStatements, YesNeedsTheRootOfTheCommandFile) {
  // The Command file is called sim.txt, so it has no ".cmf" to take off and "yes" cannot be turned
  // into a name. The refusal comes before any LOG file is created, and logfil still holds the word
  // as given.
  OptionsRun run("log only = yes ;", "sim.txt");
  run.apply();
  run.expect_refusal("E-\"Log=yes\" problem", "\"log only = yes ;\" statement not allowed", "ZGOPCF");
  EXPECT_THAT(list_directory(), ElementsAre("sim.txt"));
  EXPECT_EQ(qvbas1::logfil, "yes");
}

// The statement was found, so the file is asked for, under its name as the replacement left it.
TEST(CommandFileOptions, AnInformationFileNamedAfterACommandFileWithoutItsSuffixIsRefusedByTheReplacement) {
  // Holds pointers to members, so that one loop can check the three information files of whichever
  // options object the current run has.
  const std::pair<std::string, RequestedFile RunOptions::*> cases[] = {
      {"closure information file", &RunOptions::closure_information_file},
      {"SVI file", &RunOptions::svi_file},
      {"condensation information file", &RunOptions::condensation_information_file}};
  for (const auto& [phrase, file] : cases) {
    SCOPED_TRACE(phrase);
    OptionsRun run(phrase + " = \"<cmf>.inf\" ;", "sim.txt");
    run.apply();
    run.expect_refusal("E-<cmf> replacement not allowed here", "does not end with \".cmf\"", "QVREPS");
    // The routine that failed is traced first and its caller after it, so the refusal comes from
    // the replacement and passes up through zgopcf.
    EXPECT_THAT(run.lines_with("ERROR RETURN FROM ROUTINE"),
                ElementsAre("(ERROR RETURN FROM ROUTINE: QVREPS)", "(ERROR RETURN FROM ROUTINE: ZGOPCF)"));
    EXPECT_TRUE((run.options.*file).wanted);
    EXPECT_EQ((run.options.*file).name, "<cmf>.inf");
  }
}

TEST(LogStatements, ASecondLogFileIsRefused) {
  OptionsRun run("log file = other ;");
  qvtlog("program", run.status);
  // Marks the LOG just opened as a lasting one. With the flag true the same statement would take
  // it over, as in TheLogFileTakesOverTheTemporaryLog.
  run.options.temporary_log = false;
  run.apply();
  run.expect_refusal("E-Log command invalid", "already open", "ZGOPCF");
}

// The name of "log file" is the LOG file's name as soon as it is read, that of "log only" once it is chosen:
// a refusal after that leaves it, and a servant's own name replaces either.
TEST(LogStatements, TheLogFileNameIsTakenAsTheStatementsAreRead) {
  // The first two rows differ only in the order of the statements and both leave "a", since "log
  // file" is named on reading and "log only" not before the conflict is ruled out. The last row
  // shows the servant's name put in before the already open LOG is refused.
  const struct {
    std::string statements;
    bool temporary_log, servant;
    std::string_view reason, name;
  } cases[] = {
      {"log file = a ; log only = b ;", true, false, no_recovery, "a"},
      {"log only = b ; log file = a ;", true, false, no_recovery, "a"},
      {"log only = b ;", false, false, "E-Log command invalid", "b"},
      {"log file = a ;", false, false, "E-Log command invalid", "a"},
      {"log file = a ;", false, true, "E-Log command invalid", "servant.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    OptionsRun run(c.statements);
    qvtlog("program", run.status);
    // Set after the temporary LOG is opened and before the statements are applied, so that a name
    // not taken from a statement would be recognised.
    qvbas1::logfil = "from the command line";
    run.options.temporary_log = c.temporary_log;
    mslave::isslave = c.servant;
    mslave::thisslavelogfile = "servant.log";
    run.apply();
    run.expect_refusal(c.reason, "", "ZGOPCF");
    EXPECT_EQ(qvbas1::logfil, c.name);
    // The flag is a global that outlives the run, so it is put back before anything else can be
    // run as a servant by mistake.
    mslave::isslave = false;
  }
}

// A refused LOG statement ends the group in a servant too: its own LOG file is neither named nor announced.
TEST(LogStatements, AServantsRefusedLogStatementEndsTheGroup) {
  // The repeated statement is refused before either name is taken, so logfil keeps the name from
  // the command line and not "a", "b" or the servant's own.
  OptionsRun run("log file = a ; log file = b ;");
  qvbas1::logfil = "from the command line";
  mslave::isslave = true;
  mslave::thisslavelogfile = "servant.log";
  run.apply();
  run.expect_refusal("E-Repeated command not allowed here", "more than one command", "ZGOPCF");
  EXPECT_EQ(qvbas1::logfil, "from the command line");
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Writing output")));
  mslave::isslave = false;
}

// A temporary LOG that could not be copied into the new file is still the LOG.
TEST(LogStatements, ATemporaryLogThatCannotBeCopiedStaysTheLog) {
  OptionsRun run("log file = new.log ;");
  run.options.temporary_log = true;  // but no temporary LOG is open: the copy fails
  run.apply();
  EXPECT_EQ(run.status.text(), "E-Unexpected TLOGCH");
  // The flag is cleared once the copy has succeeded, not before. Clearing it earlier would leave
  // the run treating the LOG as a lasting one when the change had failed.
  EXPECT_TRUE(run.options.temporary_log);
}

}  // namespace
}  // namespace yarv::test
