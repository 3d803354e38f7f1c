// The command dialogue that modifies a closure at the terminal.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// All endogenous; modify (the default for an invalid closure); the commands; abort, and give up.
std::string dialogue(std::string_view commands) { return concat("n\n\n", commands, "\na\ng\n"); }

// Each text is on the terminal, in this order, after the one before it.
::testing::AssertionResult shown_in_order(const std::string& terminal,
                                          const std::vector<std::string_view>& shown) {
  std::size_t at = 0;
  for (const std::string_view text : shown) {
    const std::size_t found = terminal.find(text, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "not shown after the text before it: " << text << "\n"
                                           << terminal.substr(at);
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(ClosureModification, AQuestionMarkAloneListsTheCommands) {
  TerminalRun run(dialogue("?"));
  run.read_closure();
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  EXPECT_LT(terminal.find("The commands are:"), terminal.find("COMMAND           MEANING"));
  EXPECT_THAT(terminal, HasSubstr("sns <list>        Set eNdogenous Some components of the variables in the list."));
  EXPECT_THAT(terminal, HasSubstr("a                 Abort (Give up this attempt to specify closure)."));
  // The list comes in its order, and no detailed help is given.
  EXPECT_LT(terminal.find("sw <v1> <v2>"), terminal.find("wx <list>"));
  EXPECT_LT(terminal.find("save              SAVE"), terminal.find("f                 Finish."));
  EXPECT_THAT(terminal, Not(HasSubstr("Rules for use:")));
  EXPECT_THAT(terminal, HasSubstr("(Giving up attempt to specify closure.)"));
}

TEST(ClosureModification, AQuestionMarkWithNamesGivesTheirDetailedHelpInOrder) {
  struct Case {
    std::string_view line;
    std::vector<std::string_view> shown, not_shown;
  };
  const Case cases[] = {
      {"?sw", {"To SWAP two variables.", "---------------------", "(for 'SWap two variables')"}, {"The commands are:"}},
      {"? SXS", {"To set SOME components of a variable exdogenous.", "The ACTUAL components."}, {"To SWAP"}},
      {"? save wn", {"Command: save  (for 'SAVE a closure')", "(for 'Which variables are eNdogenous')"}, {}},
      {"?  bogus f", {"There is no command called 'bogus'.", "Command: f    (for 'Finish')"}, {}},
      {"? ?", {}, {"There is no command", "The commands are:"}},
      {"? swap", {"There is no command called 'swap'."}, {"To SWAP"}},
      {"? saveas SAVE",
       {"There is no command called 'saveas'.", "To save a closure."},
       {"There is no command called 'SAVE'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TerminalRun run(dialogue(c.line));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    EXPECT_TRUE(shown_in_order(terminal, c.shown));
    for (const std::string_view absent : c.not_shown) EXPECT_THAT(terminal, Not(HasSubstr(absent)));
  }
}


TEST(ClosureModification, SomeComponentsOfListedVariablesAreSetAsTyped) {
  // All endogenous; q 1 3-4 6 and y 1-2 exogenous by "sxs", t and w whole by "sx"; q 6 endogenous again by
  // "sns" and back by "sxs"; finish; use it; save nothing; U 0.1.
  TerminalRun run(
      "n\n\nsxs q y\n4\n1 3-4, 6\n2\n1 2\nsx t w\nsns q\n1\n6\nsxs q\n1\n6\nf\n\n\n0.1\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("Type in the NUMBER of components of 'q' you wish to set exogenous."));
  EXPECT_THAT(run.terminal(), HasSubstr("Type in the NUMBER of components of 'q' you wish to set endogenous."));
  EXPECT_THAT(run.terminal(), HasSubstr("(Finished specifying closure.)"));
  EXPECT_EQ(ClosureRun::counts(dqinc1::excmp), (std::vector<int>{0, 4, 2, 3, 1}));
  EXPECT_EQ(ClosureRun::counts(dqinc1::endcmp), (std::vector<int>{6, 2, 0, 0, 0}));
  EXPECT_EQ(run.closure_characters(), "nnnnnnxnxxnxxxxxxx");
}

TEST(ClosureModification, BracketedWordsSetComponentsByTheirArgumentsOrVariablesByTheirSets) {
  // All endogenous; q(SUB,REG) and the variables over (COM) and (REG) exogenous, and w; q("c3","r2")
  // endogenous again and back; finish; use it; save nothing; U 0.1.
  TerminalRun run("n\n\nsx q(SUB,REG) ( COM ) w\nsx (REG)\nsn q(\"c3\",\"r2\")\nsx q(\"C3\",\"r2\")\nf\n\n\n0.1\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(All components of 't' chosen to be exogenous.)"));
  EXPECT_EQ(ClosureRun::counts(dqinc1::excmp), (std::vector<int>{0, 4, 2, 3, 1}));
  EXPECT_EQ(ClosureRun::counts(dqinc1::endcmp), (std::vector<int>{6, 2, 0, 0, 0}));
  EXPECT_EQ(run.closure_characters(), "nnnnnnxnxxnxxxxxxx");
}

TEST(ClosureModification, BracketedWordsTypedWronglyFailOutsideRecoveryMode) {
  struct Case {
    std::string_view commands, shown;
  };
  const Case cases[] = {
      {"sx q(SUB,REG", "Expecting ')' to end arguments"},
      {"sx (REG,COM)", "There are no variables of the form '(REG,COM)'"},
      {"sn zz(COM)", "Unknown variable 'zz'."},
      {"sx q(COM,SUB)", "This is not a subset of the required set 'REG'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    TerminalRun run(concat("n\n\n", c.commands, "\n"));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
  }
}

TEST(ClosureModification, SomeComponentsTypedWronglyFailOutsideRecoveryMode) {
  for (const std::string_view commands : {"sxs", "sxs zz", "sns q\n2\n1 7"}) {
    SCOPED_TRACE(commands);
    TerminalRun run(concat("n\n\n", commands, "\n"));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode") << run.terminal();
  }
}

// The set commands report what they set as the marking of components does; in recovery mode a word that is
// refused leaves the others of the line to be taken.
TEST(ClosureModification, SetCommandsReportTheComponentsSetAndTakeTheNextWordInRecoveryMode) {
  struct Case {
    std::string_view commands;
    std::vector<std::string_view> shown;
  };
  const Case cases[] = {
      {"sx t\nsx t",
       {"(All components of 't' chosen to be exogenous.)", "Current closure : 3 exog",
        "(All components of 't' chosen to be exogenous.)", "(3 of these components were already exogenous.)",
        "Current closure : 3 exog"}},
      {"sx zz t", {" 'zz' is not one of the variables.\n", "(All components of 't' chosen to be exogenous.)",
                   "Current closure : 3 exog"}},
      {"sx q(SUB,REG)\nsx q(\"c1\",REG) w",
       {"(The following components of 'q' have been chosen to be exogenous :\n  1, 3-4, 6\n",
        "(The following components of 'q' have been chosen to be exogenous :\n  1, 4\n",
        "(2 of these components were already exogenous.)",
        "Some components of 'q' have been specified more than once.",
        "(All components of 'w' chosen to be exogenous.)", "Current closure : 5 exog"}},
      {"sx (REG) (COM,COM)", {"(All components of 'y' chosen to be exogenous.)",
                              "There are no variables of the form '(COM,COM)'", "Current closure : 2 exog"}},
      {"sxs zz y\n1\n2", {" 'zz' is not one of the variables.\n",
                          "Type in the NUMBER of components of 'y' you wish to set exogenous.",
                          "(The following components of 'y' have been chosen to be exogenous :\n  2\n",
                          "Current closure : 1 exog"}},
      {"sns q\n2\n3 5", {"(The following components of 'q' have been chosen to be endogenous :\n  3, 5\n",
                         "(2 of these components were already endogenous.)", "Current closure : 0 exog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    // All endogenous, modified; the commands; abort, and give up, each confirmed.
    TerminalRun run(concat("n\n\n", c.commands, "\na\ny\ng\ny\n"));
    qvsrec(true);
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_TRUE(shown_in_order(run.terminal(), c.shown));
  }
}

// Outside recovery mode a refused word ends the dialogue, the error passing up once through each routine.
TEST(ClosureModification, RefusedWordsEndTheDialogueThroughTheRoutineThatRefusedThem) {
  struct Case {
    std::string_view commands, error, shown, routine, refusing = {};  // refusing: the routine inside it
  };
  const Case cases[] = {
      {"sx zz", "E-Unexpected input in non-recovery mode", " 'zz' is not one of the variables.\n", "CHASL",
       "CAI1V2"},
      {"sxs zz", "E-Unexpected input in non-recovery mode", " 'zz' is not one of the variables.\n", "CHASL",
       "CAI1V2"},
      {"sn", "E-Unexpected input in non-recovery mode", "No variables specified. (No change made.)", "CHASL"},
      {"sn q(\"c1\",REG)", "E-Unexpected input in non-recovery mode",
       "Some components of 'q' have been specified more than once.", "CHASL"},
      {"wx y zz", "E - Error in non-recovery mode", "There is no variable called 'zz'.", "ENWXN "},
      {"f", "E - Error in non-recovery mode", "you must use the 'a' command", "ENMOD "},
      {"save", "E - Error in non-recovery mode", " and will NOT be saved to an Environment file.)", "ENMOD "},
      {"zz", "E - Error in non-recovery mode", "This is not one of the expected commands.", "ENMOD "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    TerminalRun run(concat("n\n\n", c.commands, "\n"));
    run.read_closure();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(c.shown));
    const auto count = [&](std::string_view name) {
      const std::string line = concat("(ERROR RETURN FROM ROUTINE: ", name, ")");
      int n = 0;
      for (std::size_t at = terminal.find(line); at != std::string::npos; at = terminal.find(line, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(c.routine), 1) << terminal;
    if (!c.refusing.empty()) {
      EXPECT_EQ(count(c.refusing), 1) << terminal;
      EXPECT_LT(terminal.find(concat("ROUTINE: ", c.refusing, ")")),
                terminal.find(concat("ROUTINE: ", c.routine, ")")));
    }
    EXPECT_EQ(count("ENINI "), 1) << terminal;
    if (c.routine != "ENMOD ") {
      EXPECT_EQ(count("ENMOD "), 1) << terminal;
    }
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The components that "wx" lists are written compactly in lines of 78 characters: fifteen numbers of three
// digits fill a line, as a sixteenth and its separator would need 79.
TEST(ClosureModification, WhichComponentsAreListedInLinesOf78Characters) {
  std::string commands;
  for (int first = 101; first < 200; first += 20) {
    commands += "sxs v\n10\n";
    for (int c = first; c < first + 20; c += 2) commands += concat(std::to_string(c), " ");
    commands += "\n";
  }
  TerminalRun run(concat("n\n\n", commands, "wx v\na\ng\n"), 200);
  run.read_closure();
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  const std::string header = "The following component(s) of 'v' are exogenous.\n";
  const std::size_t at = terminal.find(header);
  ASSERT_NE(at, std::string::npos) << terminal;
  // Each line of the list shows as two blanks and its text.
  std::vector<std::string> texts;
  for (std::size_t start = at + header.size(); start < terminal.size();) {
    const std::size_t end = terminal.find('\n', start);
    const std::string line = terminal.substr(start, end - start);
    if (line.find_first_not_of(' ') == std::string::npos) break;
    texts.push_back(line.substr(2));
    start = end + 1;
  }
  std::string joined;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    EXPECT_LE(texts[k].size(), 78U) << texts[k];
    // A full line: a further number of three digits, its blank and the position left free would not fit.
    if (k + 1 < texts.size()) {
      EXPECT_GE(texts[k].size() + 1 + 3 + 1, 79U) << texts[k];
    }
    joined += concat(joined.empty() ? "" : " ", texts[k]);
  }
  std::string expected;
  for (int c = 101; c < 200; c += 2) expected += concat(expected.empty() ? "" : ", ", std::to_string(c));
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(texts.size(), 4U);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// In recovery mode refused swaps, an invalid finish or save and an abort answered "n" leave the dialogue going;
// each save writes a whole Environment file of the closure of the moment.
TEST(ClosureModification, InRecoveryModeTheDialogueGoesOnAndEachSaveKeepsItsClosure) {
  TerminalRun run(
      "n\n\nsx p t w\nsave\nfirst\nsw p q\nsave\nsecond\nsw q q\nsw p\nsw zz p\nsns q\n1\n2\nsw q p\nf\nsave\n"
      "a\nn\na\ny\ng\ny\n");
  qvsrec(true);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_TRUE(shown_in_order(
      run.terminal(),
      {"(Environment saved.)", "All 6 component(s) of variable 'p' set endogenous.",
       "All 6 component(s) of variable 'q' set exogenous.", "(Environment saved.)",
       "Both variables are all exogenous.", "(No change made.)", "Only one variable specified.",
       "(No change made.)", "There is no variable called 'zz'.", "(No change made.)",
       "Components of 'q' are a mixture of exogenous/endogenous.", "(No change made.)",
       "(Because your current closure is invalid,", "(Your current closure cannot be used,",
       "Do you still wish to abort?", "(Continuing to modify your current closure.)",
       "Do you still wish to abort?", "(Giving up attempt to specify closure.)",
       "How do you want to start specifying your closure ?"}));
  EXPECT_TRUE(zgpf1.stop_after_closure);
  // The two files hold the closures before and after the swap.
  const std::string files[] = {read_file("first.en4"), read_file("second.en4")};
  for (const auto& [name, exogenous, bytes] :
       {std::tuple{"first", std::vector<int>{6, 0, 0, 3, 1}, files[0]},
        std::tuple{"second", std::vector<int>{0, 6, 0, 3, 1}, files[1]}}) {
    SCOPED_TRACE(name);
    TerminalRun again(concat("e\ne\n", name, "\n\n\n0.1\n"));
    write_file(concat(name, ".en4"), bytes);
    again.read_closure();
    ASSERT_EQ(again.status.text(), "") << again.terminal();
    EXPECT_EQ(ClosureRun::counts(dqinc1::excmp), exogenous);
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// A command is known by the first four characters of its word, in either case: a longer word that begins with
// "save" saves, while "swap" and "wxyz" are no commands at all.
TEST(ClosureModification, ACommandIsKnownByTheFirstFourCharactersOfItsWord) {
  TerminalRun run("n\n\nSX p t w\nSAVEAS\nthird\nswap p q\nwxyz\nf\ng\ny\n");
  qvsrec(true);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(shown_in_order(run.terminal(),
                             {"(All components of 'p' chosen to be exogenous.)", "(Environment saved.)",
                              "This is not one of the expected commands.", "(Enter '?' for a list of legal commands)",
                              "This is not one of the expected commands.", "(Enter '?' for a list of legal commands)",
                              "(Finished specifying closure.)"}));
  EXPECT_FALSE(read_file("third.en4").empty());
  EXPECT_EQ(ClosureRun::counts(dqinc1::excmp), (std::vector<int>{6, 0, 0, 3, 1}));
}

// A line of a command that cannot be written ends the dialogue, the error passing up through the routine that
// wrote it and each of its callers once, in order.
TEST(ClosureModification, ALineThatCannotBeWrittenNamesTheRoutinesOfTheCommand) {
  const struct {
    std::string_view commands, failing;
    std::vector<std::string_view> routines;  // innermost first
    std::string_view not_shown = {};
  } cases[] = {
      {"sw", "No variables specified.", {"ENSWP ", "ENMOD ", "ENINI "}},
      {"sx p t w\nsw p q", "All 6 component(s) of variable 'p' set endogenous.",
       {"ENCHV ", "ENSWP ", "ENMOD ", "ENINI "}, "variable 'q' set"},
      {"sx p\nsw p p", "Both variables are all exogenous.", {"ENSWP ", "ENMOD ", "ENINI "}},
      {"?", "The commands are:", {"ENHLP ", "ENMOD ", "ENINI "}, "COMMAND"},
      {"? f sw", "To SWAP two variables.", {"ENHLP ", "ENMOD ", "ENINI "}, "(for 'SWap two variables')"},
      {"wx", "None of the 6 component(s) of 'p' are exogenous.", {"ENDEC ", "ENWXN ", "ENMOD ", "ENINI "},
       "component(s) of 'q'"},
      {"sx p\nwx t p", "All of the 6 component(s) of 'p' are exogenous.",
       {"ENDEC ", "ENWXN ", "ENMOD ", "ENINI "}},
      {"sx w\nwx", "All of the 1 component(s) of 'w' are exogenous.",
       {"ENDEC ", "ENWXN ", "ENMOD ", "ENINI "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    const std::string commands(c.commands);
    const FailedReading reading =
        read_with_log_full_at<TerminalRun>([&] { return std::make_unique<TerminalRun>(dialogue(commands)); },
                                           &TerminalRun::read_closure, c.failing);
    const std::string& shown = reading.terminal;
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW") << shown;
    std::size_t at = 0;
    for (const std::string_view routine : c.routines) {
      const std::string line = concat("(ERROR RETURN FROM ROUTINE: ", routine, ")");
      EXPECT_EQ(occurrences(shown, line), 1) << line << "\n" << shown;
      const std::size_t found = shown.find(line);
      EXPECT_TRUE(found != std::string::npos && found >= at) << line << "\n" << shown;
      if (found != std::string::npos) at = found;
    }
    if (!c.not_shown.empty()) {
      EXPECT_THAT(shown.substr(shown.find("Next command")), Not(HasSubstr(c.not_shown)));
    }
    EXPECT_THAT(shown, Not(HasSubstr("Giving up attempt")));
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// "wx" and "wn" alone report every variable in order; with a list, each variable under its name as typed.
TEST(ClosureModification, WhichComponentsReportsEachVariableAsAllSomeOrNone) {
  struct Case {
    std::string_view commands;
    std::vector<std::string_view> shown;
  };
  const Case cases[] = {
      {"sx p\nsxs q\n2\n1 3\nwx",
       {"All of the 6 component(s) of 'p' are exogenous.\n",
        "The following component(s) of 'q' are exogenous.\n  1, 3\n",
        "None of the 2 component(s) of 'y' are exogenous.\n", "None of the 3 component(s) of 't' are exogenous.\n",
        "None of the 1 component(s) of 'w' are exogenous.\n"}},
      {"sxs q\n2\n1 3\nwn W Q",
       {"All of the 1 component(s) of 'W' are endogenous.\n",
        "The following component(s) of 'Q' are endogenous.\n  2, 4 - 6\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    TerminalRun run(dialogue(c.commands));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_TRUE(shown_in_order(run.terminal(), c.shown));
  }
}

// A variable without components has none of its 0 components of either kind, and a swap with it changes
// nothing.
TEST(ClosureModification, AVariableWithoutComponentsIsReportedAsHavingNoneOfThem) {
  const struct {
    std::string_view commands;
    std::vector<std::string_view> shown;
  } cases[] = {
      {"wx",
       {"None of the 1 component(s) of 'w' are exogenous.\n",
        "None of the 0 component(s) of 'z' are exogenous.\n"}},
      {"sx p\nwn Z", {"None of the 0 component(s) of 'Z' are endogenous.\n"}},
      {"sw z w", {"'z' does not have the same number of components as 'w'.", "(No change made.)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    TerminalRun run(dialogue(c.commands));
    using namespace dqinc1;
    vcnam(++numvc) = "z";
    vclb(numvc) = "Variable z";
    vcstat(numvc) = 'c';
    vcnind(numvc) = 0;
    vcstnp(numvc) = nvcstn + 1;
    ncp(numvc) = 0;
    cvcnam(++numcvc) = "z";
    cvcncp(numcvc) = 0;
    cvctp(numcvc) = 'p';
    ++numbvc;
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_TRUE(shown_in_order(run.terminal(), c.shown));
  }
}

// Outside recovery mode an abort asks nothing: the closure is given up at once.
TEST(ClosureModification, AnAbortOutsideRecoveryModeGivesUpWithoutAsking) {
  TerminalRun run("n\n\nsx p\na\n");
  run.read_closure();
  const std::string terminal = run.terminal();
  EXPECT_TRUE(shown_in_order(terminal, {"WARNING - If you abort you will have lost all the changes you made",
                                        "and will have to specify the closure from the start.",
                                        "(Aborting in non-recovery mode)\n",
                                        "(Giving up attempt to specify closure.)"}));
  EXPECT_THAT(terminal, Not(HasSubstr("Do you still wish to abort?")));
}

}  // namespace
}  // namespace yarv::test
