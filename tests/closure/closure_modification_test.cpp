// The command dialogue that modifies a closure at the terminal.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// All endogenous; modify (the default for an invalid closure); the commands; abort, and give up.
std::string dialogue(std::string_view commands) { return concat("n\n\n", commands, "\na\ng\n"); }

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TerminalRun run(dialogue(c.line));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    std::size_t at = 0;
    for (const std::string_view shown : c.shown) {
      const std::size_t found = terminal.find(shown, at);
      EXPECT_NE(found, std::string::npos) << shown << "\n" << terminal;
      if (found != std::string::npos) at = found;
    }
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
  EXPECT_THAT(run.terminal(), HasSubstr("All 3 component(s) of variable 't'"));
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

}  // namespace
}  // namespace yarv::test
